#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_PAGESTYLE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_PAGESTYLE_H

#include <QString>
#include <QStringList>

// One colour theme: colour texts in the notation of widget style sheets ("#RRGGBB", "#RGB" or
// "rgba(r, g, b, a)"), resource paths of icons (an icon-path base has no extension), a flag, two integers and
// two palettes of six colours indexed by a highlight's colour index (0 to 5).
//
// A new record has every text empty, the flag false, both integers 0 and both palettes empty. The reader themes
// are built once by ThemeService and live for the whole process.
// Thread-safety: read-only once built; readers on any thread need no lock.
// Ownership: users receive a PageStyle* that they must neither free nor change.
struct PageStyle
{
    // The style key; the table key
    QString key;
    // Pictures on pages are drawn in grey; link colours and CSS text colours are not used on the page
    bool greyImages = false;
    QString color03;
    // Label text of the common message dialog and of the crash notice
    QString dialogTextColor;
    // Background of the content dialog
    QString backgroundColor;
    // Button background of the common message dialog and of the crash notice
    QString accentColor;
    // Button text of the common message dialog and of the crash notice
    QString dialogButtonTextColor;
    // Selected menu item background; hovered web-view tool-bar button; widget border and hover border in the search
    // panel; mind-map tool panel background
    QString selectedColor;
    // Text of a hovered web-view tool-bar button; labels on selected panel rows
    QString selectedTextColor;
    // Background of the navigation bar
    QString naviBackgroundColor;
    QString color11;
    QString color12;
    QString color13;
    // Menu separator; bottom border of search result rows and panel headers; border of the navigation bar
    QString separatorColor;
    // Icon path
    QString tabIcon;
    // Icon path
    QString tabIconSelected;
    // Icon path
    QString fullscreenIcon;
    // Icon path
    QString fullscreenHoverIcon;
    // Icon path
    QString wordSettingIcon;
    // Icon path
    QString wordSettingHoverIcon;
    // Menu background
    QString menuBackgroundColor;
    QString color22;
    QString color23;
    QString color24;
    // Fill of search hits (highlights of type 12), drawn at alpha 180
    QString type12MarkColor;
    QString color26;
    QString color27;
    QString color28;
    QString color29;
    // Splitter background of the reading area
    QString splitterColor;
    // 0 in all four themes
    int option31 = 0;
    // 1 for the night theme, else 0
    int darkTheme = 0;
    // Background of the export message box
    QString dialogBackgroundColor;
    // Colour of the page text and of label text in the reading area
    QString textColor;
    // Bold match text in search results; text colour of links on the page
    QString searchMatchColor;
    // Menu item text; label text in panels
    QString menuTextColor;
    QString color37;
    QString color38;
    QString color39;
    QString color40;
    QString color41;
    QString color42;
    QString color43;
    // Second highlight palette, indexed by a highlight's colour index
    QStringList alternateHighlightColors;
    // Highlight palette offered in the selection menu and used for highlights
    QStringList highlightColors;
    QString color46;
    QString color47;
    // Border of the picture menu
    QString pictureMenuBorderColor;
    // Background of the picture menu
    QString pictureMenuBackgroundColor;
    // Background of the selection menu
    QString selectionMenuBackgroundColor;
    QString color51;
    QString color52;
    QString color53;
    QString color54;
    QString color55;
    // Background of the translation popup
    QString popupBackgroundColor;
    QString color57;
    QString color58;
    // Label text in the new-word panel
    QString labelTextColor;
    // Background of a hovered search result row
    QString itemHoverColor;
    // Text of a hovered sound label
    QString hoverTextColor;
    QString color62;
    QString color63;
    QString color64;
    // Background of the web-view tool bar
    QString toolbarBackgroundColor;
    // Border of the export message box
    QString dialogBorderColor;
    QString color67;
    QString color68;
    // Background of the reader window, search panel and result rows
    QString panelBackgroundColor;
    // Border of the reading settings panel
    QString panelBorderColor;
    QString color71;
    QString color72;
    QString color73;
    QString color74;
    QString color75;
    // Scroll-bar handle in the new-word panel
    QString scrollBarHandleColor;
    QString color77;
    // Default text colour of mind-map text items
    QString mindTextColor;
    QString color79;
    // Icon path base
    QString buttonIconBase;
    // Note marker icon
    QString noteMarkIcon;
    // Icon path base
    QString directoryListIconBase;
    // Icon path base
    QString noteListIconBase;
    // Icon path base
    QString bookmarkListIconBase;
    // Icon path base
    QString bookmarkAddIconBase;
    // Icon path
    QString nightIcon;
    // Icon path base
    QString comboDownIconBase;
    // Icon path base
    QString fontSizeIconBase;
    // Icon path base
    QString lineSpaceIconBase;
    // Icon path base
    QString pageIconBase;
    // Icon path base
    QString pageDoubleIconBase;

    // The highlight palette under the name the reading panels use for it.
    const QStringList& markColors() const { return highlightColors; }

    // Colours of the shelf window's "day" and "night" records only, kept in fields the reader themes leave empty.
    // Background of the shelf page's search box
    const QString& searchBoxColor() const { return color03; }
    // Background of the shelf page
    const QString& shelfBackgroundColor() const { return color37; }
    // Selected and hovered text of the left panel's menus and of the category tree
    const QString& menuSelectedTextColor() const { return color38; }
    // Background of the left panel and of the category tree
    const QString& leftPanelColor() const { return color39; }
    // The left panel's right border line
    const QString& leftPanelBorderColor() const { return color42; }
    // Background of one block of the left panel
    const QString& leftPanelBlockColor() const { return color71; }
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_PAGESTYLE_H
