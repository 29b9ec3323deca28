/*
 * Picks the interface's Latin and CJK sans families from the installed fonts, falling back to a
 * bundled face for CJK. It installs the pair as the application font and as the substitute for a
 * list of generic and Windows sans names. install() gets the pair from families(), which calls
 * latinFamily() and then cjkFamily().
 */
#include "qtreader/common/src/ui/InterfaceFont.h"

#include <QApplication>
#include <QDebug>
#include <QFont>
#include <QFontDatabase>

#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/FontLoader.h"

namespace {

// Returns the first family in the order of the wanted list that the font database holds, spelled
// as the database spells it; empty when none matches.
QString firstInstalled(const QStringList& wanted)
{
    const QStringList installed = QFontDatabase().families();
    for (const QString& family : wanted) {
        for (const QString& present : installed) {
            if (present.compare(family, Qt::CaseInsensitive) == 0) {
                return present;
            }
        }
    }
    return QString();
}

} // namespace

QString InterfaceFont::cjkFamily()
{
    const QStringList wanted = {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                                QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans CJK TC")};
    QString family = firstInstalled(wanted);
    if (family.isEmpty()) {
        // The default interface face ships with the program.
        family = loadFontFamilyFromFile(AppConfigService::defaultFontFile());
    }
    return family;
}

QString InterfaceFont::latinFamily()
{
    return firstInstalled(
        {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans"), QStringLiteral("Liberation Sans")});
}

QStringList InterfaceFont::families()
{
    QStringList chosen;
    const QString latin = latinFamily();
    if (!latin.isEmpty()) {
        chosen << latin;
    }
    const QString cjk = cjkFamily();
    if (!cjk.isEmpty()) {
        chosen << cjk;
    }
    return chosen;
}

QStringList InterfaceFont::mappedFamilies()
{
    // Sans names only: a book naming a serif face (SimSun, Times) keeps fontconfig's answer for it.
    return {QStringLiteral("sans-serif"), QStringLiteral("Sans Serif"),
            QStringLiteral("Sans"),       QStringLiteral("Microsoft YaHei"),
            QStringLiteral("微软雅黑"),   QStringLiteral("SimHei"),
            QStringLiteral("黑体"),       QStringLiteral("PingFang SC"),
            QStringLiteral("Segoe UI"),   QStringLiteral("MS Shell Dlg 2")};
}

void InterfaceFont::install()
{
    const QStringList chosen = families();
    if (chosen.isEmpty()) {
        qDebug() << "InterfaceFont::install no sans face found; the interface keeps the toolkit's font";
        return;
    }
    // A character the Latin face lacks is looked up in the CJK face before fontconfig's own fallbacks.
    if (chosen.size() > 1) {
        // Removing first keeps a repeated install() from piling up the same substitutes; the Latin
        // face then falls back to the remaining chosen faces in order.
        QFont::removeSubstitutions(chosen.first());
        QFont::insertSubstitutions(chosen.first(), chosen.mid(1));
    }
    for (const QString& name : mappedFamilies()) {
        QFont::removeSubstitutions(name);
        // Each mapped name resolves to the whole chosen list, in order.
        QFont::insertSubstitutions(name, chosen);
    }
    // Starting from the current application font keeps its size and other attributes; only the
    // families and the style hint change.
    QFont font = QApplication::font();
    font.setFamily(chosen.first());
    font.setFamilies(chosen);
    font.setStyleHint(QFont::SansSerif);
    QApplication::setFont(font);
    qDebug().noquote() << "InterfaceFont::install " + chosen.join(QStringLiteral(", "));
}
