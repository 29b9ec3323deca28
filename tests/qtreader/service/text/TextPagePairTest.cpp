/*
 * Checks TextPagePair, which holds a spread's left and right TextPage and a map from element
 * positions to the ElementAreas laid out on them. One test covers how getStartNumber picks the
 * spread's start from whichever pages have a start set. The others cover how registerArea,
 * findArea and unregisterArea keep the map: sorted in reading order, one entry per position, the
 * last registration winning, and deleted areas reading as null. Areas are made with new and put in
 * a TextLine, and each test ends by handing that line to a page, which then holds the areas.
 */
#include "qtreader/src/service/text/TextPagePair.h"

#include <memory>
#include <vector>

#include <QObject>
#include <gtest/gtest.h>

namespace {

TEST(TextPagePairTest, StartNumberFallsBackToTheRightPage)
{
    // Two different numbers, so each result shows which page it was taken from.
    const int64_t left = Position(1, 2, 3).getCurrentNumber();
    const int64_t right = Position(1, 4, 0).getCurrentNumber();
    const struct
    {
        const char* name;
        bool leftValid;
        bool rightValid;
        int64_t number;
    } cases[] = {
        {"both", true, true, left},
        {"right only", false, true, right},
        {"left only", true, false, left},
        {"none", false, false, 0},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        TextPagePair pair;
        // After clear() neither start position counts, so only the pages a case sets matter: left
        // wins over right, and with neither set the start number is 0.
        pair.clear();
        if (test.leftValid) {
            pair.leftPage.startPosition.setCurrentNumber(left);
        }
        if (test.rightValid) {
            pair.rightPage.startPosition.setCurrentNumber(right);
        }
        EXPECT_EQ(pair.getStartNumber(), test.number);
    }
    // A default-constructed pair, never cleared, also reports 0 and holds the page address (-1,
    // -1) for both pages.
    const TextPagePair fresh;
    EXPECT_EQ(fresh.getStartNumber(), 0) << "a new pair starts at the zero position";
    EXPECT_EQ(fresh.leftPageIndex, PageAddress(-1, -1));
    EXPECT_EQ(fresh.rightPageIndex, PageAddress(-1, -1));
}

TEST(TextPagePairTest, TheAreaMapFindsLiveAreasOnly)
{
    TextPagePair pair;
    auto line = std::make_unique<TextLine>();
    // The areas go into the line's list and the line later into a page, which then holds them; the
    // map only points at them.
    auto* first = new ElementArea;
    first->init(Position(0, 1, 2), nullptr);
    auto* second = new ElementArea;
    second->init(Position(0, 1, 3), nullptr);
    line->textElementAreaList = {first, second};
    pair.registerArea(first);
    pair.registerArea(second);
    EXPECT_EQ(pair.findArea(first->getCurrentNumber()).data(), first);

    // Only the area registered under a number is removed by it.
    auto* stranger = new ElementArea;
    // Same position as first, so its number matches first's entry, but that entry points at
    // another area; unregistering the stranger must leave first in place.
    stranger->init(Position(0, 1, 2), nullptr);
    pair.unregisterArea(stranger);
    EXPECT_EQ(pair.findArea(first->getCurrentNumber()).data(), first);
    pair.unregisterArea(first);
    EXPECT_TRUE(pair.findArea(first->getCurrentNumber()).isNull());
    delete stranger;

    const int64_t secondNumber = second->getCurrentNumber();
    // Clearing the left page deletes the line and its areas; findArea returns a QPointer, which
    // reads null once its area is gone.
    pair.leftPage.appendLine(std::move(line));
    pair.leftPage.clear();
    EXPECT_TRUE(pair.findArea(secondNumber).isNull()) << "a deleted area reads as none";

    auto kept = std::make_unique<TextLine>();
    auto* third = new ElementArea;
    kept->textElementAreaList.emplace_back(third);
    pair.registerArea(third);
    pair.rightPage.appendLine(std::move(kept));
    // The pair's own clear() empties the area map, whatever it still holds.
    pair.clear();
    EXPECT_TRUE(pair.areaMap.empty());
}

TEST(TextPagePairTest, TheAreaMapKeepsElementsPast99999ApartFromLaterParagraphs)
{
    // Element 100000 of paragraph 1 and element 0 of paragraph 2 are neighbours in reading order;
    // the map must keep them as two entries, found both by Position and by the number
    // getCurrentNumber gives.
    TextPagePair pair;
    auto line = std::make_unique<TextLine>();
    auto* late = new ElementArea;
    late->init(Position(0, 1, 100000), nullptr);
    auto* next = new ElementArea;
    next->init(Position(0, 2, 0), nullptr);
    line->textElementAreaList = {late, next};
    pair.registerArea(late);
    pair.registerArea(next);
    EXPECT_EQ(pair.findArea(Position(0, 1, 100000)).data(), late);
    EXPECT_EQ(pair.findArea(Position(0, 2, 0)).data(), next);
    EXPECT_EQ(pair.findArea(late->getCurrentNumber()).data(), late) << "a stored number finds its area";
    pair.leftPage.appendLine(std::move(line));
}

// The layout registers the areas of a spread mostly in reading order, but not always (a cell's words, a hyphen
// registered at the element the next page starts with, a replaced area): the map stays in reading order, a
// position has one entry, and every lookup finds the area last registered under it.
TEST(TextPagePairTest, AreasRegisteredOutOfOrderAreFoundAndKeptInReadingOrder)
{
    TextPagePair pair;
    auto line = std::make_unique<TextLine>();
    // Sorted, these read (0,0,3) < (0,1,9) < (0,2,5) < (0,2,6) < (0,2,7) < (1,0,0): a later block
    // comes before the first paragraph and paragraph 2 before paragraph 1.
    const Position order[] = {Position(0, 2, 5), Position(0, 2, 7), Position(0, 1, 9),
                              Position(0, 2, 6), Position(1, 0, 0), Position(0, 0, 3)};
    std::vector<ElementArea*> areas;
    for (const Position& position : order) {
        auto* area = new ElementArea;
        area->init(position, nullptr);
        line->textElementAreaList.emplace_back(area);
        areas.push_back(area);
        pair.registerArea(area);
    }
    // A second area at (0,2,6) takes over the entry of areas[3] rather than adding one, so the map
    // keeps six entries.
    auto* replacement = new ElementArea;
    replacement->init(Position(0, 2, 6), nullptr);
    line->textElementAreaList.emplace_back(replacement);
    pair.registerArea(replacement);

    ASSERT_EQ(pair.areaMap.size(), 6U) << "one entry per position";
    // Strict < between neighbours checks the order and that no position appears twice.
    for (std::size_t i = 1; i < pair.areaMap.size(); ++i) {
        EXPECT_TRUE(pair.areaMap[i - 1].first < pair.areaMap[i].first) << "entry " << i;
    }
    for (std::size_t i = 0; i < areas.size(); ++i) {
        const ElementArea* expected = order[i] == Position(0, 2, 6) ? replacement : areas[i];
        EXPECT_EQ(pair.findArea(order[i]).data(), expected) << "area " << i;
    }
    EXPECT_TRUE(pair.findArea(Position(0, 2, 8)).isNull()) << "a position between entries finds nothing";
    EXPECT_TRUE(pair.findArea(Position(2, 0, 0)).isNull()) << "a position past the last entry finds nothing";

    pair.unregisterArea(areas[3]); // replaced: its position stays with the replacement
    EXPECT_EQ(pair.findArea(Position(0, 2, 6)).data(), replacement);
    // Removing (0,1,9) drops its entry, 6 down to 5, and the neighbour (0,2,5) is still found.
    pair.unregisterArea(areas[2]);
    EXPECT_TRUE(pair.findArea(Position(0, 1, 9)).isNull());
    EXPECT_EQ(pair.findArea(Position(0, 2, 5)).data(), areas[0]);
    EXPECT_EQ(pair.areaMap.size(), 5U);
    pair.leftPage.appendLine(std::move(line));
}

} // namespace
