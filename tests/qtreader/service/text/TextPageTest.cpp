/*
 * Checks that clearing a text page deletes the lines it owns along with their element areas,
 * empties its overlay list and row count, and turns both end positions from zero into invalid
 * positions.
 */
#include "qtreader/src/service/text/TextPage.h"

#include <memory>

#include <QPointer>
#include <gtest/gtest.h>

#include "qtreader/src/service/text/TextSearchResultStress.h"

namespace {

TEST(TextPageTest, ClearEmptiesThePageAndInvalidatesItsEnds)
{
    TextPage page;
    EXPECT_EQ(page.startPosition.getCurrentNumber(), 0);
    EXPECT_EQ(page.endPosition.getCurrentNumber(), 0);

    auto line = std::make_unique<TextLine>();
    auto* area = new ElementArea;
    line->textElementAreaList.emplace_back(area);
    // A QPointer goes null once its object is deleted, so these two show whether clear frees both
    // the line and the area the line holds.
    const QPointer<TextLine> guardedLine = line.get();
    const QPointer<ElementArea> guardedArea = area;
    page.appendLine(std::move(line));
    page.tableRowCount = 2;
    TextSearchResultStress overlay;
    page.stresses.emplace_back(&overlay);

    page.clear();
    EXPECT_TRUE(guardedLine.isNull());
    EXPECT_TRUE(guardedArea.isNull());
    EXPECT_TRUE(page.lines.empty());
    EXPECT_TRUE(page.stresses.empty());
    EXPECT_EQ(page.tableRowCount, 0);
    EXPECT_TRUE(page.startPosition.isInvalid());
    EXPECT_TRUE(page.endPosition.isInvalid());
    // The overlay lives on: the page never deletes its overlays.
}

} // namespace
