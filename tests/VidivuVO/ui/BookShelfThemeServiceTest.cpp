/*
 * Checks that BookShelfThemeService builds exactly two PageStyle records, keyed "day" and "night",
 * once initPageStyles is called. A table pairs each shelf colour name with the PageStyle field or
 * accessor that holds it and with its expected day and night values. A second loop checks that the
 * reader's own fields stay unset. The last test calls initPageStyles twice and checks that the map
 * then holds new records while a pointer to a first record can still be read.
 */
#include "VidivuVO/ui/BookShelfThemeService.h"

#include <functional>

#include <QStringList>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/PageStyle.h"

namespace {

TEST(BookShelfThemeServiceTest, DayAndNightHoldTheShelfColoursInTheirFields)
{
    BookShelfThemeService themes;
    // The constructor builds no styles; the map fills only on initPageStyles.
    EXPECT_TRUE(themes.pageStyleMap().isEmpty());
    themes.initPageStyles();
    // Exactly these two keys, in this order.
    ASSERT_EQ(themes.pageStyleMap().keys(), QStringList({"day", "night"}));
    const PageStyle& day = *themes.pageStyleMap().value("day");
    const PageStyle& night = *themes.pageStyleMap().value("night");

    const struct
    {
        const char* colour;
        // Reads one colour from a style: some are plain fields, others member functions such as
        // searchBoxColor().
        std::function<QString(const PageStyle&)> field;
        const char* day;
        const char* night;
    } kColours[] = {
        {"styleName", [](const PageStyle& s) { return s.key; }, "day", "night"},
        {"dialogTextColor", [](const PageStyle& s) { return s.dialogTextColor; }, "#546E7A", "#E0E0E0"},
        {"dialogBackgroundColor", [](const PageStyle& s) { return s.backgroundColor; }, "#F8F9F9", "#525252"},
        {"dialogButtonColor", [](const PageStyle& s) { return s.accentColor; }, "#85C253", "#85C253"},
        {"dialogButtonTextColor", [](const PageStyle& s) { return s.dialogButtonTextColor; }, "#FFFFFF", "#FFFFFF"},
        {"treeSelectedColor", [](const PageStyle& s) { return s.color41; }, "#D1D1D1", "#666"},
        {"searchBoxColor", [](const PageStyle& s) { return s.searchBoxColor(); }, "rgba(00, 00, 00, 0.3)", "#666666"},
        {"shelfBackgroundColor", [](const PageStyle& s) { return s.shelfBackgroundColor(); }, "#ffffff", "#3a3a3a"},
        {"textColor", [](const PageStyle& s) { return s.menuTextColor; }, "#5C5B5C", "#E0E0E0"},
        {"menuSelectedTextColor", [](const PageStyle& s) { return s.menuSelectedTextColor(); }, "#FAFAFA", "#E0E0E0"},
        {"inputBackgroundColor", [](const PageStyle& s) { return s.color22; }, "#FAFAFA", "#444444"},
        {"accentTextColor", [](const PageStyle& s) { return s.selectedTextColor; }, "#FFFFFF", "#E0E0E0"},
        {"accentColor", [](const PageStyle& s) { return s.selectedColor; }, "#85C253", "#85C253"},
        {"scrollHandleColor", [](const PageStyle& s) { return s.scrollBarHandleColor; }, "rgba(00, 00, 00, 0.3)",
         "#666"},
        {"popupBackgroundColor", [](const PageStyle& s) { return s.popupBackgroundColor; }, "#FAFAFA", "#000000"},
        {"leftPanelColor", [](const PageStyle& s) { return s.leftPanelColor(); }, "#F1F1F1", "#282828"},
        {"leftPanelBorderColor", [](const PageStyle& s) { return s.leftPanelBorderColor(); }, "#D1D1D1", "#282828"},
        {"leftPanelBlockColor", [](const PageStyle& s) { return s.leftPanelBlockColor(); }, "#E5E5E5", "#000000"},
    };
    for (const auto& colour : kColours) {
        // Names the colour in a failure, since all rows share one test.
        SCOPED_TRACE(colour.colour);
        EXPECT_EQ(colour.field(day), QString::fromLatin1(colour.day));
        EXPECT_EQ(colour.field(night), QString::fromLatin1(colour.night));
    }
    // Nothing else is set: the reader's colours stay empty.
    for (const PageStyle* style : {&day, &night}) {
        SCOPED_TRACE(style->key.toStdString());
        EXPECT_TRUE(style->textColor.isEmpty());
        EXPECT_TRUE(style->panelBackgroundColor.isEmpty());
        EXPECT_TRUE(style->highlightColors.isEmpty());
        // darkTheme stays 0 even for the night style.
        EXPECT_EQ(style->darkTheme, 0);
    }
}

TEST(BookShelfThemeServiceTest, BuildingAgainReplacesTheRecordsAndKeepsTheOldOnesAlive)
{
    BookShelfThemeService themes;
    themes.initPageStyles();
    // Kept across the rebuild to show that the first record is not freed.
    PageStyle* firstNight = themes.pageStyleMap().value("night");
    themes.initPageStyles();
    ASSERT_EQ(themes.pageStyleMap().size(), 2);
    // A second call makes new records rather than refilling the old ones.
    EXPECT_NE(themes.pageStyleMap().value("night"), firstNight);
    // Whoever kept the first record can still read it.
    EXPECT_EQ(firstNight->backgroundColor, QStringLiteral("#525252"));
}

} // namespace
