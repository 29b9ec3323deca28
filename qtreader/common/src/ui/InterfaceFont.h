#ifndef READCORE_QTREADER_COMMON_SRC_UI_INTERFACEFONT_H
#define READCORE_QTREADER_COMMON_SRC_UI_INTERFACEFONT_H

#include <QString>
#include <QStringList>

// The one typeface of the interface's own text (widgets, menus, tooltips, dialogs), chosen once at start-up.
//
// Without a family of its own the toolkit falls back through fontconfig string by string and size by size, and
// for Chinese text fontconfig may answer a Kai or Sung face whose embedded bitmaps are used at small sizes: one
// panel then shows two faces. The interface font is a Latin sans face followed by a CJK sans face, and every
// generic or Windows family name the interface may ask for resolves to the same pair. Book text is not touched:
// pages are measured and painted in the reader's chosen family and the book's own fonts.
//
// Thread-safety: interface thread only; needs a QApplication.
class InterfaceFont
{
public:
    InterfaceFont() = delete;

    // The CJK sans family: the first of WenQuanYi Micro Hei and the Noto Sans CJK faces that the font database
    // holds; when none is installed, the default face compiled into the resources is registered and used.
    // Empty only when even that cannot be registered.
    static QString cjkFamily();

    // The Latin sans family put before the CJK one (DejaVu Sans where present), or empty when none is found.
    static QString latinFamily();

    // The chosen families in order: the Latin face (when found), then the CJK face.
    static QStringList families();

    // Makes the chosen pair the application font (keeping its point size) and maps the generic sans names and
    // the Windows interface sans faces (Microsoft YaHei, SimHei, ...) onto it, so that a widget or SVG icon naming
    // one of them draws in the same faces. Safe to call again.
    static void install();

    // The family names install() maps onto the chosen pair.
    static QStringList mappedFamilies();
};

#endif // READCORE_QTREADER_COMMON_SRC_UI_INTERFACEFONT_H
