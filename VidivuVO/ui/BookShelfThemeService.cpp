#include "VidivuVO/ui/BookShelfThemeService.h"

#include <QList>

#include "qtreader/common/src/service/PageStyle.h"

namespace {

const int kThemeCount = 2;

const char* const kStyleNames[kThemeCount] = {"day", "night"};

struct ShelfColour
{
    QString PageStyle::*field;
    const char* values[kThemeCount];
};

// The values of both themes, "day" first; the colour texts go into style sheets as written.
const ShelfColour kShelfColours[] = {
    {&PageStyle::dialogTextColor, {"#546E7A", "#E0E0E0"}},
    {&PageStyle::backgroundColor, {"#F8F9F9", "#525252"}}, // dialog background
    {&PageStyle::accentColor, {"#85C253", "#85C253"}}, // dialog button
    {&PageStyle::dialogButtonTextColor, {"#FFFFFF", "#FFFFFF"}},
    {&PageStyle::color41, {"#D1D1D1", "#666"}}, // tree selection
    {&PageStyle::color03, {"rgba(00, 00, 00, 0.3)", "#666666"}}, // search box
    {&PageStyle::color37, {"#ffffff", "#3a3a3a"}}, // shelf background
    {&PageStyle::menuTextColor, {"#5C5B5C", "#E0E0E0"}}, // text
    {&PageStyle::color38, {"#FAFAFA", "#E0E0E0"}}, // selected menu text
    {&PageStyle::color22, {"#FAFAFA", "#444444"}}, // input background
    {&PageStyle::selectedTextColor, {"#FFFFFF", "#E0E0E0"}}, // text on the accent
    {&PageStyle::selectedColor, {"#85C253", "#85C253"}}, // accent
    {&PageStyle::scrollBarHandleColor, {"rgba(00, 00, 00, 0.3)", "#666"}},
    {&PageStyle::popupBackgroundColor, {"#FAFAFA", "#000000"}},
    {&PageStyle::color39, {"#F1F1F1", "#282828"}}, // left panel
    {&PageStyle::color42, {"#D1D1D1", "#282828"}}, // left panel border
    {&PageStyle::color71, {"#E5E5E5", "#000000"}}, // left panel block
};

// Every record ever built. Reachable for the whole process and never freed: whoever was handed a record may
// keep it.
QList<PageStyle*>& builtRecords()
{
    static auto* records = new QList<PageStyle*>;
    return *records;
}

} // namespace

BookShelfThemeService::BookShelfThemeService(QObject* parent)
    : QObject(parent)
{ }

void BookShelfThemeService::initPageStyles()
{
    for (int theme = 0; theme < kThemeCount; ++theme) {
        auto* style = new PageStyle;
        builtRecords().append(style);
        style->key = QString::fromLatin1(kStyleNames[theme]);
        for (const ShelfColour& colour : kShelfColours) {
            style->*colour.field = QString::fromLatin1(colour.values[theme]);
        }
        m_pageStyleMap.insert(style->key, style);
    }
}
