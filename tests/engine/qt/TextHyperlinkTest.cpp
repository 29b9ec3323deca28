#include "engine/qt/TextHyperlink.h"

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

namespace {

// The constructor takes the type first and the block and number after it, unlike the order of the attributes
// in the record stream: each value must land in its own field.
TEST(TextHyperlinkTest, HoldsTypeBlockAndNumberWithoutAParent)
{
    struct Case
    {
        int32_t type;
        int32_t block;
        int32_t number;
    };
    const Case cases[] = {{37, 4, 0}, {15, 0, 12}, {15, 7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto link = std::make_unique<TextHyperlink>(c.type, c.block, c.number);
        EXPECT_EQ(link->linkType, c.type);
        EXPECT_EQ(link->blockIndex, c.block);
        EXPECT_EQ(link->linkNumber, c.number);
        EXPECT_EQ(link->parent(), nullptr);
        QObject* object = link.get();
        EXPECT_EQ(qobject_cast<TextHyperlink*>(object), link.get());
    }
}

} // namespace
