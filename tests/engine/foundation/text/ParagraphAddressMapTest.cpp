#include "engine/foundation/text/ParagraphAddressMap.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Pairs = std::vector<std::pair<int64_t, int64_t>>;

Pairs entriesOf(const ParagraphAddressMap& map)
{
    return Pairs(map.begin(), map.end());
}

// Whatever order paragraphs come in, the map holds what a std::map filled by emplace holds: one offset per
// paragraph (the first given), in paragraph order, and finds each of them and nothing else.
TEST(ParagraphAddressMapTest, HoldsWhatAnOrderedMapHolds)
{
    struct Case
    {
        const char* name;
        Pairs added;
    };
    const std::vector<Case> cases = {
        {"in order", {{0, 0}, {1, 10}, {2, 25}, {3, 40}}},
        {"with gaps", {{0, 0}, {5, 10}, {100000, 25}}},
        {"backwards", {{3, 40}, {2, 25}, {1, 10}, {0, 0}}},
        {"mixed", {{4, 9}, {0, 1}, {7, 3}, {2, 8}, {5, 6}}},
        {"a paragraph again keeps its first offset", {{0, 0}, {1, 10}, {1, 99}, {0, 7}, {2, 20}}},
        {"negative and large", {{-1, 5}, {int64_t(1) << 40, -2147483648LL}, {0, 0}}},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParagraphAddressMap map;
        std::map<int64_t, int64_t> expected;
        for (const auto& [paragraph, offset] : c.added) {
            EXPECT_EQ(map.emplace(paragraph, offset), expected.emplace(paragraph, offset).second);
        }
        EXPECT_EQ(entriesOf(map), Pairs(expected.begin(), expected.end()));
        EXPECT_EQ(map.size(), expected.size());
        EXPECT_EQ(map.empty(), expected.empty());
        for (int64_t paragraph = -2; paragraph < 10; ++paragraph) {
            const auto found = map.find(paragraph);
            const auto wanted = expected.find(paragraph);
            ASSERT_EQ(found == map.end(), wanted == expected.end()) << paragraph;
            if (found != map.end()) {
                EXPECT_EQ(found->second, wanted->second);
            }
        }
        if (!expected.empty()) {
            EXPECT_EQ(map.rbegin()->first, expected.rbegin()->first);
        }
    }
}

// The part before a paragraph holds the paragraphs before it, and leaves the map as it was.
TEST(ParagraphAddressMapTest, ThePartBeforeAParagraphHoldsThoseBeforeIt)
{
    const ParagraphAddressMap map {{0, 0}, {1, 10}, {2, 25}, {3, 40}};
    EXPECT_EQ(entriesOf(map.before(map.find(2))), (Pairs {{0, 0}, {1, 10}}));
    EXPECT_TRUE(map.before(map.find(0)).empty());
    EXPECT_EQ(map.before(map.end()), map);
    EXPECT_EQ(map.size(), 4u);
    EXPECT_NE(map.before(map.find(3)), map);
}

// A list given at once keeps the first offset of a paragraph given twice, as emplace does.
TEST(ParagraphAddressMapTest, AListKeepsTheFirstOffsetOfAParagraph)
{
    const ParagraphAddressMap map {{2, 20}, {0, 0}, {2, 99}};
    EXPECT_EQ(entriesOf(map), (Pairs {{0, 0}, {2, 20}}));
    ASSERT_NE(map.find(2), map.end());
    EXPECT_EQ(map.find(2)->second, 20);
    ParagraphAddressMap cleared = map;
    cleared.clear();
    EXPECT_TRUE(cleared.empty());
    EXPECT_EQ(map.size(), 2u);
}

} // namespace
