#include "qtreader/common/src/service/Language.h"

#include <QCoreApplication>
#include <QTranslator>

namespace {

QMap<int, QString>& languageMap()
{
    static QMap<int, QString> map;
    return map;
}

} // namespace

void Language::initLanguageMap()
{
    QMap<int, QString>& map = languageMap();
    map.insert(English, QStringLiteral(":/language/language/lang_English.qm"));
    map.insert(SimplifiedChinese, QStringLiteral(":/language/language/lang_Chinses.qm"));
    map.insert(TraditionalChinese, QStringLiteral(":/language/language/lang_Taiwan.qm"));
    map.insert(Japanese, QStringLiteral(":/language/language/lang_Japanese.qm"));
}

QString Language::languageFile(int code)
{
    return languageMap().value(code);
}

int Language::systemLanguage()
{
    return languageOfLocale(QLocale());
}

int Language::languageOfLocale(const QLocale& locale)
{
    switch (locale.language()) {
    case QLocale::Chinese:
        if (locale.country() == QLocale::Taiwan || locale.country() == QLocale::HongKong) {
            return TraditionalChinese;
        }
        return SimplifiedChinese;
    case QLocale::English:
        return English;
    case QLocale::Japanese:
        return Japanese;
    default:
        return SimplifiedChinese;
    }
}

void Language::installLanguage(int code)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    // Owned by the application object so that it lives exactly as long as the translators' user.
    auto* translator = new QTranslator(app);
    static_cast<void>(translator->load(languageFile(code), QString(), QString(), QString()));
    QCoreApplication::installTranslator(translator);
}
