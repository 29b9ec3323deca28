/*
 * Builds the reader's theme records from static per-theme tables and keeps them in one
 * process-wide map. Every table is indexed by theme position 0 to 3, and position i belongs to key
 * kKeys[i]. initPageStyles walks the positions and fills a new PageStyle for each one. Each text
 * column's value for that position is copied through a member pointer, then the highlight lists
 * are added and the record is inserted under its key. pageStyle looks a key up with a fallback,
 * and pageStyleMap hands out the map itself, so both return records only after the fill.
 */
#include "qtreader/common/src/service/ThemeService.h"

#include <QStringList>

namespace {

// Sizes every per-theme array below. A further theme needs one more entry in each array and in
// every TextColumn's values, placed at the position its key has in kKeys.
const int kThemeCount = 4;

// One QString member of PageStyle together with its value for each theme. Because `field` is a
// member pointer, initPageStyles sets every listed field with one loop instead of one assignment
// per field.
struct TextColumn
{
    // Only QString members fit here; fields of other types are set one by one in initPageStyles.
    QString PageStyle::*field;
    // Converted with QString::fromLatin1, so every entry must stay within Latin-1; values[i]
    // belongs to key kKeys[i].
    const char* values[kThemeCount];
};

// Keys by position: position 0 is key "1" and position 3 is key "4", so pageStyle's fallback "2"
// is the record built from position 1.
const char* const kKeys[kThemeCount] = {"1", "2", "3", "4"};
// Only theme "1" draws pictures in grey.
const char* const kGreyImages[kThemeCount] = {"YES", "NO", "NO", "NO"};
// Copied unchanged into option31 for each theme; all four entries are equal.
const int kOption31[kThemeCount] = {0, 0, 0, 0};
// Copied into darkTheme; only position 3, which is key "4", has 1.
const int kDarkTheme[kThemeCount] = {0, 0, 0, 1};

// Six highlight colours per theme, copied in row order into highlightColors. Position 0 has its
// own row of greys, and positions 1 to 3 share one coloured row.
const char* const kHighlightColors[kThemeCount][6] = {
    {"#919191", "#818181", "#717171", "#616161", "#5A5A5A", "#515151"},
    {"#85C253", "#ECE400", "#FF7E00", "#E22828", "#D81EA6", "#5679E8"},
    {"#85C253", "#ECE400", "#FF7E00", "#E22828", "#D81EA6", "#5679E8"},
    {"#85C253", "#ECE400", "#FF7E00", "#E22828", "#D81EA6", "#5679E8"},
};

// One colour per theme, repeated six times by initPageStyles so that alternateHighlightColors has
// as many entries as highlightColors. Example: key "4" gets six copies of "#EFFFDD".
const char* const kAlternateHighlightColors[kThemeCount] = {"#000000", "#000000", "#000000", "#EFFFDD"};

// Per-field values of the four reader themes "1" to "4", in record order.
const TextColumn kTextColumns[] = {
    {&PageStyle::color03, {"", "", "", ""}},
    {&PageStyle::dialogTextColor, {"#454545", "#454545", "#454545", "#FFFFFF"}},
    {&PageStyle::backgroundColor, {"#F8F9F9", "#F8F9F9", "#F1E5CB", "#525252"}},
    {&PageStyle::accentColor, {"#8D8D8D", "#85C253", "#DD8C00", "#85C253"}},
    {&PageStyle::dialogButtonTextColor, {"#454545", "#FFFFFF", "#FFFFFF", "#FFFFFF"}},
    {&PageStyle::selectedColor, {"#666666", "#85C253", "#DD8C00", "#555"}},
    {&PageStyle::selectedTextColor, {"#FFFFFF", "#353535", "#FFFFFF", "#AAA"}},
    {&PageStyle::naviBackgroundColor, {"#FFFFFF", "#F0F0F0", "#FFF6E4", "#131313"}},
    {&PageStyle::color11, {"#848484", "#85C253", "#DD8C00", "#555555"}},
    {&PageStyle::color12, {"#666666", "#99CC66", "#DD8C00", "#99CC66"}},
    {&PageStyle::color13, {"#FFFFFF", "#FFFFFF", "#FFFFFF", "#FFFFFF"}},
    {&PageStyle::separatorColor, {"#DCDCDC", "#DCDCDC", "#EEDBB5", "#262626"}},
    {&PageStyle::tabIcon,
     {":/newreader/newreader/tab_icon_default.png", ":/newreader/newreader/tab_icon_default.png",
      ":/newreader/newreader/tab_icon_default.png", ":/newreader/newreader/tab_icon_default.png"}},
    {&PageStyle::tabIconSelected,
     {":/newreader/newreader/tab_icon_selected.png", ":/newreader/newreader/tab_icon_selected.png",
      ":/newreader/newreader/tab_icon_selected.png", ":/newreader/newreader/tab_icon_selected.png"}},
    {&PageStyle::fullscreenIcon,
     {":/newreader/newreader/parchment_tab_icon_fullscreen.png",
      ":/newreader/newreader/parchment_tab_icon_fullscreen.png",
      ":/newreader/newreader/parchment_tab_icon_fullscreen.png",
      ":/newreader/newreader/parchment_tab_icon_fullscreen.png"}},
    {&PageStyle::fullscreenHoverIcon,
     {":/newreader/newreader/parchment_tab_icon_fullscreen_hover.png",
      ":/newreader/newreader/parchment_tab_icon_fullscreen_hover.png",
      ":/newreader/newreader/parchment_tab_icon_fullscreen_hover.png",
      ":/newreader/newreader/parchment_tab_icon_fullscreen_hover.png"}},
    {&PageStyle::wordSettingIcon,
     {":/newreader/newreader/parchment_tab_icon_wordsetting.png",
      ":/newreader/newreader/parchment_tab_icon_wordsetting.png",
      ":/newreader/newreader/parchment_tab_icon_wordsetting.png",
      ":/newreader/newreader/parchment_tab_icon_wordsetting.png"}},
    {&PageStyle::wordSettingHoverIcon,
     {":/newreader/newreader/parchment_tab_icon_wordsetting_hover.png",
      ":/newreader/newreader/parchment_tab_icon_wordsetting_hover.png",
      ":/newreader/newreader/parchment_tab_icon_wordsetting_hover.png",
      ":/newreader/newreader/parchment_tab_icon_wordsetting_hover.png"}},
    {&PageStyle::menuBackgroundColor, {"#FFFFFF", "#FFFFFF", "#F2E5CE", "#474747"}},
    {&PageStyle::color22, {"#FFFFFF", "#FFFFFF", "#FFFFFF", "#E1E1E1"}},
    {&PageStyle::color23, {"#D4D4D4", "#D4D4D4", "#F8DBA5", "rgba(212, 212, 212, 0.2)"}},
    {&PageStyle::color24, {"#454545", "#454545", "#454545", "#454545"}},
    {&PageStyle::type12MarkColor, {"#CFCFCF", "#91FFC5", "#E4B155", "#7B6E00"}},
    {&PageStyle::color26, {"#A5A5A5", "#CFCFCF", "#bfae9a", "#2c2420"}},
    {&PageStyle::color27, {"#D5D5D5", "#D5D5D5", "#f5eee6", "#524540"}},
    {&PageStyle::color28, {"#111111", "#111111", "#342d25", "#d5c2ba"}},
    {&PageStyle::color29, {"#666666 ", "#666666", "#866845", "#3383A4"}},
    {&PageStyle::splitterColor, {"#FFFFFF", "#FFFFFF", "#E8D8B7", "#3B3A3B"}},
    {&PageStyle::dialogBackgroundColor, {"#F0F0F0", "#F0F0F0", "#FDF0D6", "#212121"}},
    {&PageStyle::textColor, {"#111111", "#353535", "#342d25", "#d5c2ba"}},
    {&PageStyle::searchMatchColor, {"#0096FF", "#0096FF", "#097AC8", "#0096FF"}},
    {&PageStyle::menuTextColor, {"#454545", "#454545", "#454545", "#AAA"}},
    {&PageStyle::color37, {"", "", "", ""}},
    {&PageStyle::color38, {"", "", "", ""}},
    {&PageStyle::color39, {"", "", "", ""}},
    {&PageStyle::color40, {"#666666", "#85C253", "#DD8C00", "#85C253"}},
    {&PageStyle::color41, {"#D1D1D1", "#D1D1D1", "#DD8C00", "#666"}},
    {&PageStyle::color42, {"", "", "", ""}},
    {&PageStyle::color43, {"", "", "", ""}},
    {&PageStyle::color46, {"#546e7a", "#888888", "#546e7a", "#FFFFFF"}},
    {&PageStyle::color47, {"#FFFFFF", "#FFFFFF", "#FFFFFF", "#FFFFFF"}},
    {&PageStyle::pictureMenuBorderColor, {"#A7A7A7", "#A7A7A7", "#f6b100", "#8B4513"}},
    {&PageStyle::pictureMenuBackgroundColor, {"#F9F9F9", "#F9F9F9", "#FDF0D6", "#444444"}},
    {&PageStyle::selectionMenuBackgroundColor, {"#FFFFFF", "#FFFFFF", "#FFEFCE", "#4A4A4A"}},
    {&PageStyle::color51, {"#111111", "#111111", "#999999", "#d5c2ba"}},
    {&PageStyle::color52, {"#434343", "#434343", "#434343", "#B1B1B1"}},
    {&PageStyle::color53, {"#b5b5b5", "#ededed", "#e4d6c6", "#312a27"}},
    {&PageStyle::color54, {"", "", "", ""}},
    {&PageStyle::color55, {"#FFFFFF", "#E1E1E1", "#efdab9", "#494949"}},
    {&PageStyle::popupBackgroundColor, {"#F8F8F8", "#F8F8F8", "#FDF0D6", "#444444"}},
    {&PageStyle::color57, {"#F0F0F0", "#F0F0F0", "#cfd7ec", "#3a322f"}},
    {&PageStyle::color58, {"#E1E1E1", "#E1E1E1", "#f8dcb0", "#434343"}},
    {&PageStyle::labelTextColor, {"#111111", "#454545", "#434343", "#d5c2ba"}},
    {&PageStyle::itemHoverColor, {"#898989", "#E0E0E0", "#DD8C00", "#666"}},
    {&PageStyle::hoverTextColor, {"#FFFFFF", "#111111", "#FFFFFF", "#d5c2ba"}},
    {&PageStyle::color62, {"#313131", "#313131", "#f5eee6", "#ffffff"}},
    {&PageStyle::color63, {"#E1E1E1", "#E1E1E1", "#a98965", "#5d504b"}},
    {&PageStyle::color64, {"#030303", "#030303", "#b5b5b5", "#96938e"}},
    {&PageStyle::toolbarBackgroundColor, {"#FAFAFA", "#F0F0F0", "#F2E5CE", "#474747"}},
    {&PageStyle::dialogBorderColor, {"#CFCFCF", "#9c6", "#BFAE9A", "#666"}},
    {&PageStyle::color67, {"#d7d7d7", "#d7d7d7", "#bfae9a", "#2c2420"}},
    {&PageStyle::color68, {"#ffffff", "#ffffff", "#ffffff", "#3d3430"}},
    {&PageStyle::panelBackgroundColor, {"#F0F0F0", "#FCFCFC", "#FDF0D6", "#3B3A3B"}},
    {&PageStyle::panelBorderColor, {"#D6DBD2", "#D6DBD2", "#D3BD98", "#666"}},
    {&PageStyle::color71, {"", "", "", ""}},
    {&PageStyle::color72, {"", "", "", ""}},
    {&PageStyle::color73, {"", "", "", ""}},
    {&PageStyle::color74, {"#D3805D", "#D3805D", "#D3805D", "#6F4634"}},
    {&PageStyle::color75, {"#959595", "#959595", "#959595", "#514139"}},
    {&PageStyle::scrollBarHandleColor, {"#CFCFCF", "#CFCFCF", "#BFAE9A", "#655854"}},
    {&PageStyle::color77, {"#FFFFFF", "#FFFFFF", "#FFFFFF", "#FFFFFF"}},
    {&PageStyle::mindTextColor, {"#666666", "#86C254", "#DD8C00", "#9ACC66"}},
    {&PageStyle::color79, {"#83B5FF", "#83B5FF", "#FFB173", "#ECAD9B"}},
    {&PageStyle::buttonIconBase,
     {":/reader/reader/button", ":/reader/reader/button", ":/reader/reader/button", ":/reader/reader/button"}},
    {&PageStyle::noteMarkIcon,
     {":/reader/reader/ink_note_label.png", ":/reader/reader/noteid.png", ":/reader/reader/noteid.png",
      ":/reader/reader/noteid.png"}},
    {&PageStyle::directoryListIconBase,
     {":/reader/reader/directory_list", ":/reader/reader/directory_list", ":/reader/reader/directory_list",
      ":/reader/reader/directory_list"}},
    {&PageStyle::noteListIconBase,
     {":/reader/reader/note_list", ":/reader/reader/note_list", ":/reader/reader/note_list",
      ":/reader/reader/note_list"}},
    {&PageStyle::bookmarkListIconBase,
     {":/reader/reader/bookmark_list", ":/reader/reader/bookmark_list", ":/reader/reader/bookmark_list",
      ":/reader/reader/bookmark_list"}},
    {&PageStyle::bookmarkAddIconBase,
     {":/reader/reader/bookmark_add", ":/reader/reader/bookmark_add", ":/reader/reader/bookmark_add",
      ":/reader/reader/bookmark_add"}},
    {&PageStyle::nightIcon, {"", "", "", ":/reader/reader/moon.png"}},
    {&PageStyle::comboDownIconBase,
     {":/reader/reader/compox_down", ":/reader/reader/compox_down", ":/reader/reader/compox_down",
      ":/reader/reader/compox_down"}},
    {&PageStyle::fontSizeIconBase,
     {":/reader/reader/font_size", ":/reader/reader/font_size", ":/reader/reader/font_size",
      ":/reader/reader/font_size"}},
    {&PageStyle::lineSpaceIconBase,
     {":/reader/reader/linespace", ":/reader/reader/linespace", ":/reader/reader/linespace",
      ":/reader/reader/linespace"}},
    {&PageStyle::pageIconBase,
     {":/reader/reader/page", ":/reader/reader/page", ":/reader/reader/page", ":/reader/reader/page"}},
    {&PageStyle::pageDoubleIconBase,
     {":/reader/reader/pageDoubleIcon", ":/reader/reader/pageDoubleIcon", ":/reader/reader/pageDoubleIcon",
      ":/reader/reader/pageDoubleIcon"}},
};

// Never destroyed: readers on any thread may use the records until the process ends.
QMap<QString, PageStyle*>& styleTable()
{
    // Created on the first call, and C++ runs this initialisation once even when first calls come
    // from several threads. The records it points to are allocated in initPageStyles and are never
    // freed.
    static QMap<QString, PageStyle*>* table = new QMap<QString, PageStyle*>;
    return *table;
}

} // namespace

// Holds no state of its own; every instance works on the same table from styleTable().
ThemeService::ThemeService(QObject* parent)
    : QObject(parent)
{ }

void ThemeService::initPageStyles()
{
    QMap<QString, PageStyle*>& table = styleTable();
    // A filled table is kept as it is, so records handed out earlier stay valid and a second call
    // allocates nothing.
    if (!table.isEmpty()) {
        return;
    }
    // `theme` indexes every per-theme array at once. The map sorts by key, so the insertion order
    // does not affect its iteration order.
    for (int theme = 0; theme < kThemeCount; ++theme) {
        // Never deleted; the record is owned by the table from the insert at the end of this pass.
        auto* style = new PageStyle;
        style->key = QString::fromLatin1(kKeys[theme]);
        // The comparison is exact and case-sensitive, so only the text "YES" sets greyImages.
        style->greyImages = QLatin1String(kGreyImages[theme]) == QLatin1String("YES");
        // Sets each listed field to the column's value for this theme. Example: at position 2, key
        // "3", backgroundColor becomes "#F1E5CB" and textColor becomes "#342d25".
        for (const TextColumn& column : kTextColumns) {
            style->*column.field = QString::fromLatin1(column.values[theme]);
        }
        // The non-text fields are not part of kTextColumns and are copied here from their own
        // arrays.
        style->option31 = kOption31[theme];
        style->darkTheme = kDarkTheme[theme];
        // Six copies, matching the six entries in each row of kHighlightColors.
        for (int i = 0; i < 6; ++i) {
            style->alternateHighlightColors.append(QString::fromLatin1(kAlternateHighlightColors[theme]));
        }
        // Collected in a local list and assigned whole, which keeps the six colours in row order.
        QStringList highlights;
        for (const char* colour : kHighlightColors[theme]) {
            highlights.append(QString::fromLatin1(colour));
        }
        style->highlightColors = highlights;
        // The key set at the start of this pass is the map key, so a lookup by the text in kKeys
        // finds this record.
        table.insert(style->key, style);
    }
}

// The key is taken by value so it can be replaced by the fallback.
PageStyle* ThemeService::pageStyle(QString key)
{
    const QMap<QString, PageStyle*>& table = styleTable();
    // Example: "5", "4 " and "" are not in the table and become "2", while "4" returns the record
    // built from position 3.
    if (!table.contains(key)) {
        key = QStringLiteral("2");
    }
    // Before initPageStyles the fallback key is missing too, and the default nullptr is returned.
    return table.value(key, nullptr);
}

// Returns the shared table itself, not a copy. A change made through this pointer is seen by every
// ThemeService and by pageStyle.
QMap<QString, PageStyle*>* ThemeService::pageStyleMap()
{
    return &styleTable();
}
