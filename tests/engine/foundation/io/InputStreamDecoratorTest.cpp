/*
 * Checks that the decorator reads and seeks from an offset it keeps itself, even when the stream
 * beneath it has been moved. SetUp opens no stream: it writes a 20-byte file, wraps a
 * UnixFileInputStream of it, and keeps a raw pointer to that base so tests can move it behind the
 * decorator's back.
 */
#include "engine/foundation/io/InputStreamDecorator.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/foundation/io/UnixFileInputStream.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

class InputStreamDecoratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installEngineTestPlatform();
        auto base = std::make_unique<UnixFileInputStream>(m_folder.writeFile("data.bin", "abcdefghijklmnopqrst"));
        // Taken before the move, since base is empty once the decorator owns it.
        m_base = base.get();
        m_decorator = std::make_unique<InputStreamDecorator>(std::move(base));
    }

    std::string read(int count)
    {
        std::string buffer(static_cast<std::size_t>(count), '\0');
        const int got = m_decorator->read(buffer.data(), count);
        buffer.resize(static_cast<std::size_t>(got > 0 ? got : 0));
        return buffer;
    }

    TempFolder m_folder;
    InputStream* m_base = nullptr; // owned by m_decorator
    std::unique_ptr<InputStreamDecorator> m_decorator;
};

TEST_F(InputStreamDecoratorTest, ReadsFromItsOwnOffsetWhenTheBaseWasMoved)
{
    ASSERT_TRUE(m_decorator->open());
    EXPECT_EQ(read(4), "abcd");
    m_base->seek(15, true); // someone else moves the shared stream
    // The decorator is at 4 while the base sits at 15, yet it reads bytes 4 to 6 and ends at 7.
    EXPECT_EQ(read(3), "efg");
    EXPECT_EQ(m_decorator->offset(), 7);
}

TEST_F(InputStreamDecoratorTest, SeeksRelativeToItsOwnOffset)
{
    ASSERT_TRUE(m_decorator->open());
    m_decorator->seek(10, true);
    m_base->seek(0, true);
    m_decorator->seek(-2, false);
    // Counted from the decorator's 10, not the base's 0: 10 - 2 = 8.
    EXPECT_EQ(m_decorator->offset(), 8);
    EXPECT_EQ(read(2), "ij");
    EXPECT_EQ(m_decorator->size(), 20);
}

TEST_F(InputStreamDecoratorTest, SkipsLikeItsBase)
{
    ASSERT_TRUE(m_decorator->open());
    // A null buffer skips: five bytes are passed over and reported, so the next byte is 'f' at
    // index 5.
    EXPECT_EQ(m_decorator->read(nullptr, 5), 5);
    EXPECT_EQ(read(1), "f");
}

TEST_F(InputStreamDecoratorTest, FailsToOpenWhenItsBaseFails)
{
    InputStreamDecorator decorator(std::make_unique<UnixFileInputStream>(m_folder.filePath("missing")));
    EXPECT_FALSE(decorator.open());
    // A failed open leaves the offset at zero.
    EXPECT_EQ(decorator.offset(), 0);
}

} // namespace
