/*
 * Tests ThemeService's table of page styles. The table is shared by all instances, stays empty
 * until initPageStyles fills it with four themes keyed "1" to "4", and is left unchanged by a
 * second fill. Lookups of unknown keys fall back to theme "2". Each theme carries its own colours
 * and icons, and a six-colour highlight palette. Because the table is process-wide, the tests
 * depend on running in the order written.
 */
#include "qtreader/common/src/service/ThemeService.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Must run first in this binary: the table is process-wide and never emptied.
TEST(ThemeServiceTest, BeforeTheFillEveryKeyGivesNull)
{
    // Before any fill, every key gives null, even keys that would fall back to theme "2" once the
    // table is filled.
    ThemeService themes;
    for (const char* key : {"1", "2", "", "day"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(themes.pageStyle(key), nullptr);
    }
}

TEST(ThemeServiceTest, FillBuildsFourThemesOnce)
{
    ThemeService themes;
    themes.initPageStyles();
    QMap<QString, PageStyle*>* table = themes.pageStyleMap();
    // QMap returns its keys in sorted order, so the list compares directly.
    ASSERT_EQ(table->keys(), QStringList({"1", "2", "3", "4"}));
    const QList<PageStyle*> first = table->values();

    ThemeService other;
    other.initPageStyles();
    // A fresh instance filled again sees the same record pointers, so the table is shared and a
    // second fill does not rebuild it.
    EXPECT_EQ(other.pageStyleMap()->values(), first);
    for (const QString& key : table->keys()) {
        // Each record's own key field matches the map key it is stored under.
        EXPECT_EQ(table->value(key)->key, key);
    }
}

TEST(ThemeServiceTest, UnknownKeysFallBackToThemeTwo)
{
    ThemeService themes;
    themes.initPageStyles();
    PageStyle* two = themes.pageStyle("2");
    ASSERT_NE(two, nullptr);
    // Matching is by exact string, so "02" and " 2" do not find theme "2" and fall back to it like
    // any other unknown key.
    for (const char* key : {"", "day", "night", "9", "02", " 2"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(themes.pageStyle(key), two);
    }
    // Shows that a known key other than "2" is not answered with the fallback.
    EXPECT_NE(themes.pageStyle("4"), two);
}

TEST(ThemeServiceTest, ThemesCarryTheirCharacter)
{
    ThemeService themes;
    themes.initPageStyles();
    // Per theme: whether images are shown in grey, the dark-theme flag, three colours, and the
    // note-mark and night icons. Only theme "4" has a night icon.
    const struct
    {
        const char* key;
        bool grey;
        int dark;
        const char* background;
        const char* text;
        const char* accent;
        const char* noteMark;
        const char* night;
    } kThemes[] = {
        {"1", true, 0, "#F8F9F9", "#111111", "#8D8D8D", ":/reader/reader/ink_note_label.png", ""},
        {"2", false, 0, "#F8F9F9", "#353535", "#85C253", ":/reader/reader/noteid.png", ""},
        {"3", false, 0, "#F1E5CB", "#342d25", "#DD8C00", ":/reader/reader/noteid.png", ""},
        {"4", false, 1, "#525252", "#d5c2ba", "#85C253", ":/reader/reader/noteid.png", ":/reader/reader/moon.png"},
    };
    for (const auto& row : kThemes) {
        SCOPED_TRACE(row.key);
        const PageStyle* style = themes.pageStyle(row.key);
        EXPECT_EQ(style->greyImages, row.grey);
        EXPECT_EQ(style->darkTheme, row.dark);
        EXPECT_EQ(style->option31, 0);
        EXPECT_EQ(style->backgroundColor, row.background);
        EXPECT_EQ(style->textColor, row.text);
        EXPECT_EQ(style->accentColor, row.accent);
        EXPECT_EQ(style->noteMarkIcon, row.noteMark);
        EXPECT_EQ(style->nightIcon, row.night);
        EXPECT_EQ(style->pageDoubleIconBase, ":/reader/reader/pageDoubleIcon");
        EXPECT_NE(style->wordSettingIcon, style->wordSettingHoverIcon);
        // Slots the reader themes leave to the shelf's records.
        for (const QString* empty :
             {&style->color03, &style->color37, &style->color42, &style->color54, &style->color71, &style->color73}) {
            EXPECT_TRUE(empty->isEmpty());
        }
    }
    EXPECT_EQ(themes.pageStyle("1")->color29, "#666666 "); // the trailing blank is kept
    EXPECT_EQ(themes.pageStyle("2")->color29, "#666666");
    EXPECT_EQ(themes.pageStyle("4")->color23, "rgba(212, 212, 212, 0.2)");
    EXPECT_EQ(themes.pageStyle("2")->dialogBorderColor, "#9c6");
    EXPECT_EQ(themes.pageStyle("3")->mindTextColor, "#DD8C00");
}

TEST(ThemeServiceTest, PalettesHaveSixColoursPerTheme)
{
    ThemeService themes;
    themes.initPageStyles();
    const QStringList grey = {"#919191", "#818181", "#717171", "#616161", "#5A5A5A", "#515151"};
    const QStringList colours = {"#85C253", "#ECE400", "#FF7E00", "#E22828", "#D81EA6", "#5679E8"};
    const struct
    {
        const char* key;
        const QStringList* marks;
        const char* alternate;
    } kPalettes[]
        = {{"1", &grey, "#000000"}, {"2", &colours, "#000000"}, {"3", &colours, "#000000"}, {"4", &colours, "#EFFFDD"}};
    for (const auto& row : kPalettes) {
        SCOPED_TRACE(row.key);
        const PageStyle* style = themes.pageStyle(row.key);
        EXPECT_EQ(style->highlightColors, *row.marks);
        // markColors() gives the same list as the highlightColors field.
        EXPECT_EQ(style->markColors(), *row.marks);
        QStringList alternates;
        // Every theme's alternate palette is one colour repeated six times: black for themes "1"
        // to "3", and "#EFFFDD" for theme "4".
        for (int i = 0; i < 6; ++i) {
            alternates << row.alternate;
        }
        EXPECT_EQ(style->alternateHighlightColors, alternates);
    }
}

TEST(ThemeServiceTest, NewRecordIsEmpty)
{
    // A default-built record has an empty key, no flags set and empty palettes.
    const PageStyle style;
    EXPECT_TRUE(style.key.isEmpty());
    EXPECT_FALSE(style.greyImages);
    EXPECT_EQ(style.option31, 0);
    EXPECT_EQ(style.darkTheme, 0);
    EXPECT_TRUE(style.highlightColors.isEmpty());
    EXPECT_TRUE(style.alternateHighlightColors.isEmpty());
}

} // namespace
