/*
 * Tests TextSelection, which holds its own Stress record, with stressType -1 when unused, plus an
 * anchor and an end position. start copies a position and makes the selection active.
 * setEndPosition moves the end only after a start and ignores null. clear deactivates the
 * selection and resets the record but keeps the anchor.
 */
#include "qtreader/src/service/text/TextSelection.h"

#include <memory>

#include <gtest/gtest.h>

#include "qtreader/src/service/text/ElementArea.h"

namespace {

TEST(TextSelectionTest, ANewSelectionIsAnEmptyFillRecord)
{
    TextSelection selection;
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_FALSE(selection.isActive());
    ASSERT_FALSE(selection.getStress().isNull());
    EXPECT_EQ(selection.getStress()->stressType, -1);
    EXPECT_EQ(selection.getStartPosition(), nullptr);
    EXPECT_EQ(selection.getEndPosition(), nullptr);
}

TEST(TextSelectionTest, StartThenClearKeepsOnlyTheAnchor)
{
    TextSelection selection;
    const Position p(1, 2, 3);
    EXPECT_TRUE(selection.start(&p));
    EXPECT_TRUE(selection.isActive());
    ASSERT_NE(selection.getEndPosition(), nullptr);
    // start also sets the end to the start position, so a one-point selection is not empty.
    EXPECT_EQ(selection.getEndPosition()->getCurrentNumber(), p.getCurrentNumber());
    selection.getStress()->commentcontent = "note";
    selection.getStress()->stressType = 3;

    selection.clear();
    EXPECT_FALSE(selection.isActive());
    EXPECT_TRUE(selection.isEmpty());
    EXPECT_EQ(selection.getEndPosition(), nullptr);
    ASSERT_NE(selection.getAnchorPosition(), nullptr);
    EXPECT_EQ(selection.getAnchorPosition()->getCurrentNumber(), p.getCurrentNumber());
    // clear empties the comment and sets stressType back to -1.
    EXPECT_TRUE(selection.getStress()->commentcontent.empty());
    EXPECT_EQ(selection.getStress()->stressType, -1);
}

TEST(TextSelectionTest, EndsMoveOnlyOnASelectionAndOnlyToAPosition)
{
    TextSelection selection;
    const Position start(0, 1, 2);
    const Position end(0, 1, 9);
    selection.setEndPosition(&end);
    EXPECT_EQ(selection.getEndPosition(), nullptr) << "an empty selection does not move";

    selection.start(&start);
    selection.setEndPosition(&end);
    selection.setEndPosition(nullptr);
    ASSERT_NE(selection.getEndPosition(), nullptr);
    EXPECT_EQ(selection.getEndPosition()->getCurrentNumber(), end.getCurrentNumber());

    // Starting on null still activates the selection, but it stays empty.
    selection.start(nullptr);
    EXPECT_TRUE(selection.isActive());
    EXPECT_TRUE(selection.isEmpty()) << "started on nothing";
}

TEST(TextSelectionTest, PositionsOutliveTheAreasTheyWereTakenFrom)
{
    TextSelection selection;
    auto area = std::make_unique<ElementArea>();
    area->init(Position(0, 4, 5), nullptr);
    selection.start(area.get());
    area.reset(); // a new layout deletes the spread's areas
    ASSERT_NE(selection.getStartPosition(), nullptr);
    // start copied the position, so it still reads paragraph 4, element 5 after the area is
    // deleted.
    EXPECT_EQ(selection.getStartPosition()->getCurrentNumber(), Position(0, 4, 5).getCurrentNumber());
}

TEST(TextSelectionTest, BackgroundIsTheRecordsColourIndex)
{
    TextSelection selection;
    // The string is stored unchanged in the record's background.
    selection.setBackground(QStringLiteral("4"));
    EXPECT_EQ(selection.getStress()->background, "4");
}

} // namespace
