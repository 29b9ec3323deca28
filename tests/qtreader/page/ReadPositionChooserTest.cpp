/*
 * Checks chooseReadPosition, which picks the starting read position from a cloud and a local
 * position. It consults the chooser callback only when the cloud position is nonzero and differs
 * from the local one. The callback's answer wins when it gives one, and the local position holds
 * when it gives none or no callback is set. The callback receives both positions and the font
 * family unchanged.
 */
#include "qtreader/src/page/ReadPositionChooser.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The cases use multiples of this as block positions; 3 * kBlock + 7 lies seven past block 3's
// number.
constexpr qint64 kBlock = 100000000000LL; // the position number of block 1

struct ChoiceCase
{
    const char* name;
    qint64 cloud;
    qint64 local;
    // The value the fake chooser returns; std::nullopt stands for a chooser that gives no answer.
    std::optional<qint64> answer; // what the question answers, when asked
    bool asked;
    qint64 start;
};

TEST(ReadPositionChooserTest, AsksOnlyWhenTheTwoPositionsDiffer)
{
    const std::vector<ChoiceCase> cases = {
        {"no cloud position", 0, 5 * kBlock, 2 * kBlock, false, 5 * kBlock},
        {"no position at all", 0, 0, 2 * kBlock, false, 0},
        {"equal positions", 5 * kBlock, 5 * kBlock, 2 * kBlock, false, 5 * kBlock},
        {"cloud chosen", 2 * kBlock, 5 * kBlock, 2 * kBlock, true, 2 * kBlock},
        {"local chosen", 2 * kBlock, 5 * kBlock, 5 * kBlock, true, 5 * kBlock},
        {"no answer", 2 * kBlock, 5 * kBlock, std::nullopt, true, 5 * kBlock},
        {"cloud ahead, no local position", 3 * kBlock + 7, 0, 3 * kBlock + 7, true, 3 * kBlock + 7},
    };
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        // The fake chooser counts its calls and checks that the positions and the font family
        // arrive exactly as passed.
        const ReadPositionChooser chooser
            = [&](qint64 cloud, qint64 local, const QString& fontFamily, PageStyle*) -> std::optional<qint64> {
            ++asked;
            EXPECT_EQ(cloud, c.cloud);
            EXPECT_EQ(local, c.local);
            EXPECT_EQ(fontFamily, QStringLiteral("Sans"));
            return c.answer;
        };
        EXPECT_EQ(chooseReadPosition(c.cloud, c.local, chooser, QStringLiteral("Sans"), nullptr), c.start);
        // The chooser is consulted at most once per choice.
        EXPECT_EQ(asked, c.asked ? 1 : 0);
    }
}

TEST(ReadPositionChooserTest, WithoutAChooserTheLocalPositionHolds)
{
    // A default-constructed chooser holds nothing to call, so the local 5 * kBlock is kept
    // although the cloud differs.
    EXPECT_EQ(chooseReadPosition(2 * kBlock, 5 * kBlock, ReadPositionChooser(), QString(), nullptr), 5 * kBlock);
}

} // namespace
