#include "qtreader/src/service/text/TextPagePair.h"

#include <memory>

#include <QObject>
#include <gtest/gtest.h>

namespace {

TEST(TextPagePairTest, StartNumberFallsBackToTheRightPage)
{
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
        pair.clear();
        if (test.leftValid) {
            pair.leftPage.startPosition.setCurrentNumber(left);
        }
        if (test.rightValid) {
            pair.rightPage.startPosition.setCurrentNumber(right);
        }
        EXPECT_EQ(pair.getStartNumber(), test.number);
    }
    const TextPagePair fresh;
    EXPECT_EQ(fresh.getStartNumber(), 0) << "a new pair starts at the zero position";
    EXPECT_EQ(fresh.leftPageIndex, PageAddress(-1, -1));
    EXPECT_EQ(fresh.rightPageIndex, PageAddress(-1, -1));
}

TEST(TextPagePairTest, TheAreaMapFindsLiveAreasOnly)
{
    TextPagePair pair;
    auto line = std::make_unique<TextLine>();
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
    stranger->init(Position(0, 1, 2), nullptr);
    pair.unregisterArea(stranger);
    EXPECT_EQ(pair.findArea(first->getCurrentNumber()).data(), first);
    pair.unregisterArea(first);
    EXPECT_TRUE(pair.findArea(first->getCurrentNumber()).isNull());
    delete stranger;

    const int64_t secondNumber = second->getCurrentNumber();
    pair.leftPage.appendLine(std::move(line));
    pair.leftPage.clear();
    EXPECT_TRUE(pair.findArea(secondNumber).isNull()) << "a deleted area reads as none";

    auto kept = std::make_unique<TextLine>();
    auto* third = new ElementArea;
    kept->textElementAreaList.emplace_back(third);
    pair.registerArea(third);
    pair.rightPage.appendLine(std::move(kept));
    pair.clear();
    EXPECT_TRUE(pair.areaMap.empty());
}

TEST(TextPagePairTest, TheAreaMapKeepsElementsPast99999ApartFromLaterParagraphs)
{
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

} // namespace
