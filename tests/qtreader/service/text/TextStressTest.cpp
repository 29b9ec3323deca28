/*
 * Tests that TextStress takes ownership of a Stress record: it exposes the record's positions and
 * start number and deletes the record when it is destroyed. If the record is deleted first, the
 * overlay reads as empty, with null positions and start number 0.
 */
#include "qtreader/src/service/text/TextStress.h"

#include <memory>

#include <QPointer>
#include <gtest/gtest.h>

namespace {

int64_t number(int32_t paragraph, int32_t element)
{
    return Position(0, paragraph, element).getCurrentNumber();
}

TEST(TextStressTest, OwnsItsRecord)
{
    auto* stress = new Stress;
    const QPointer<Stress> guarded = stress;
    auto overlayOfRecord = std::make_unique<TextStress>(stress);
    EXPECT_EQ(overlayOfRecord->getStress(), guarded);
    EXPECT_EQ(overlayOfRecord->getStartPosition(), &stress->startPosition);
    // The overlay reads the record's fields on each call, so a later change to the record shows
    // through.
    stress->setStartNumber(number(4, 2));
    EXPECT_EQ(overlayOfRecord->getStartNumber(), number(4, 2));
    overlayOfRecord.reset();
    EXPECT_TRUE(guarded.isNull());
}

TEST(TextStressTest, AGoneRecordLeavesAnEmptyOverlay)
{
    auto* stress = new Stress;
    TextStress overlayOfRecord(stress);
    delete stress;
    EXPECT_TRUE(overlayOfRecord.isEmpty());
    EXPECT_EQ(overlayOfRecord.getStartPosition(), nullptr);
    EXPECT_EQ(overlayOfRecord.getEndPosition(), nullptr);
    EXPECT_EQ(overlayOfRecord.getStartNumber(), 0);
}

} // namespace
