/*
 * Tests that TextSearchResultStress borrows a Stress record: it is empty with start number 0 until
 * setStress points it at one, then reads start and end through that record, and its destruction
 * leaves the record alive.
 */
#include "qtreader/src/service/text/TextSearchResultStress.h"

#include <memory>

#include <QPointer>
#include <gtest/gtest.h>

namespace {

int64_t number(int32_t paragraph, int32_t element)
{
    return Position(0, paragraph, element).getCurrentNumber();
}

TEST(TextSearchResultStressTest, BorrowsItsRecord)
{
    Stress stress;
    stress.setStartNumber(number(3, 1));
    {
        TextSearchResultStress hit;
        EXPECT_TRUE(hit.isEmpty());
        EXPECT_EQ(hit.getStartNumber(), 0);
        hit.setStress(&stress);
        EXPECT_FALSE(hit.isEmpty());
        EXPECT_EQ(hit.getStartNumber(), number(3, 1));
        EXPECT_EQ(hit.getEndPosition(), &stress.endPosition);
    }
    EXPECT_EQ(stress.getStartNumber(), number(3, 1)) << "the record outlives the overlay";
}

} // namespace
