#include "VidivuVO/ui/ShelfPageStyles.h"

#include "qtreader/common/src/service/PageStyle.h"

namespace {

PageStyle* makeStyle(bool night)
{
    auto* style = new PageStyle;
    const auto pick = [night](const char* day, const char* dark) { return QString::fromLatin1(night ? dark : day); };
    style->key = pick("day", "night");
    style->darkTheme = night ? 1 : 0;
    style->dialogTextColor = pick("#546E7A", "#E0E0E0");
    style->backgroundColor = pick("#F8F9F9", "#525252");
    style->accentColor = pick("#85C253", "#85C253");
    style->dialogButtonTextColor = pick("#FFFFFF", "#FFFFFF");
    style->color41 = pick("#D1D1D1", "#666");
    style->menuTextColor = pick("#5C5B5C", "#E0E0E0");
    style->color22 = pick("#FAFAFA", "#444444");
    style->selectedTextColor = pick("#FFFFFF", "#E0E0E0");
    style->selectedColor = pick("#85C253", "#85C253");
    style->scrollBarHandleColor = pick("rgba(00, 00, 00, 0.3)", "#666");
    style->popupBackgroundColor = pick("#FAFAFA", "#000000");
    style->panelBackgroundColor = pick("#F1F1F1", "#282828");
    // The shelf-only colours, read through PageStyle's accessors of their names.
    style->color03 = pick("rgba(00, 00, 00, 0.3)", "#666666"); // search box
    style->color37 = pick("#ffffff", "#3a3a3a"); // shelf background
    style->color38 = pick("#FAFAFA", "#E0E0E0"); // selected menu text
    style->color39 = pick("#F1F1F1", "#282828"); // left panel
    style->color42 = pick("#D1D1D1", "#282828"); // left panel border
    style->color71 = pick("#E5E5E5", "#000000"); // left panel block
    return style;
}

} // namespace

PageStyle* shelfPageStyle(const QString& name)
{
    // Never destroyed: dialogs may read them until the process ends.
    static PageStyle* const day = makeStyle(false);
    static PageStyle* const night = makeStyle(true);
    return name == QLatin1String("night") ? night : day;
}
