/*
 * Keeps the table from language code to file in a function-local static map, picks a code from a
 * locale, and installs translators. Qt's own texts get one translator, which each call replaces;
 * each call also adds one more application translator. initLanguageMap() must run before
 * installLanguage(), or languageFile() returns empty and the new translator loads nothing.
 */
#include "qtreader/common/src/service/Language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

QMap<int, QString>& languageMap()
{
    // Created on first use. Filling it again only overwrites the same four keys.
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
    // Each language other than these three falls to Simplified Chinese: a German locale gives 2.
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

QString Language::qtTranslationName(int code)
{
    switch (code) {
    case SimplifiedChinese:
        return QStringLiteral("qtbase_zh_CN");
    case TraditionalChinese:
        return QStringLiteral("qtbase_zh_TW");
    case Japanese:
        return QStringLiteral("qtbase_ja");
    default:
        return QString();
    }
}

void Language::installLanguage(int code)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) {
        return;
    }
    // Qt's own texts (the buttons of its dialogs) follow the language chosen last: one translator of them at a
    // time, none for English (Qt's source texts).
    static QPointer<QTranslator> qtTranslator;
    // The QPointer turns null once the translator has been deleted elsewhere, for example with the
    // application object, so a dead translator is never removed or deleted twice.
    if (qtTranslator != nullptr) {
        QCoreApplication::removeTranslator(qtTranslator);
        delete qtTranslator.data();
    }
    const QString qtName = qtTranslationName(code);
    if (!qtName.isEmpty()) {
        auto* qt = new QTranslator(app);
        // A failed load deletes the new translator at once and leaves no Qt translator installed.
        // English gets none either, so switching to English also drops the one installed before.
        if (qt->load(qtName, QLibraryInfo::location(QLibraryInfo::TranslationsPath))) {
            QCoreApplication::installTranslator(qt);
            qtTranslator = qt;
        } else {
            delete qt;
        }
    }
    // Owned by the application object so that it lives exactly as long as the translators' user.
    auto* translator = new QTranslator(app);
    // The resource path is absolute, so the empty directory argument leaves it as it stands.
    static_cast<void>(translator->load(languageFile(code), QString(), QString(), QString()));
    QCoreApplication::installTranslator(translator);
}
