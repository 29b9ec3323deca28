/*
 * Tests ResourceDataService reading members of an EPUB archive copied into a temporary folder.
 * getData2 takes the archive path and member name, getData3 takes both joined by '?', readData
 * fills a caller's buffer, and getData1 allocates a buffer of the requested length. The service
 * can be built from a BookInfo or from the book path alone.
 */
#include "engine/formats/images/ResourceDataService.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/foundation/text/BookInfo.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

// Only the first eight bytes are compared; the literal's trailing null is not.
const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

class ResourceDataServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        installEngineTestPlatform();
        m_book.bookPath = m_folder.copyTestBook("epub/israelsailing.epub");
    }

    TempFolder m_folder;
    BookInfo m_book;
};

TEST_F(ResourceDataServiceTest, ReadsWholeMembers)
{
    ResourceDataService service(m_book);
    int32_t size = 0;
    const std::unique_ptr<char[]> data = service.getData2(&size, m_book.bookPath, "OEBPS/logo_ccbysa.png");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, 10000);
    EXPECT_EQ(std::memcmp(data.get(), kPngSignature, 8), 0);

    int32_t viaPath = 0;
    // The text after '?' names the member, so this reads the same 10000 bytes as getData2.
    const std::unique_ptr<char[]> same = service.getData3(&viaPath, m_book.bookPath + "?OEBPS/logo_ccbysa.png");
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(viaPath, 10000);
    EXPECT_EQ(std::memcmp(data.get(), same.get(), 10000), 0);
}

TEST_F(ResourceDataServiceTest, ReadsTheFirstBytesOfAMember)
{
    ResourceDataService service(m_book.bookPath);
    char header[30] = {};
    // readData returns how many bytes it copied, here the full 30 requested.
    EXPECT_EQ(service.readData(header, 30, m_book.bookPath, "OEBPS/logo_ccbysa.png"), 30);
    EXPECT_EQ(std::memcmp(header, kPngSignature, 8), 0);

    // More bytes than the member holds: the rest of the buffer is zero, and the count says what was read.
    int32_t read = 0;
    const std::unique_ptr<char[]> data = service.getData1(12000, m_book.bookPath, "OEBPS/logo_ccbysa.png", &read);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(read, 10000);
    EXPECT_EQ(std::string(data.get() + 10000, 2000), std::string(2000, '\0'));
}

TEST_F(ResourceDataServiceTest, MissingMembersAndBadPathsGiveNothing)
{
    ResourceDataService service(m_book);
    int32_t size = -1;
    char buffer[8];
    EXPECT_EQ(service.readData(buffer, 8, m_book.bookPath, "OEBPS/missing.png"), 0);
    EXPECT_EQ(service.getData2(&size, m_book.bookPath, "OEBPS/missing.png"), nullptr);
    EXPECT_EQ(service.getData2(&size, m_book.bookPath, ""), nullptr);
    EXPECT_EQ(service.getData2(&size, m_folder.filePath("none.epub"), "a.png"), nullptr);
    // A path without '?' names no member.
    EXPECT_EQ(service.getData3(&size, m_book.bookPath), nullptr);
    // A path with a second '?' gives nothing.
    EXPECT_EQ(service.getData3(&size, m_book.bookPath + "?a?b.png"), nullptr);
    // Asking for zero bytes gives no buffer.
    EXPECT_EQ(service.getData1(0, m_book.bookPath, "OEBPS/logo_ccbysa.png"), nullptr);
    // No failing call wrote to size.
    EXPECT_EQ(size, -1);
}

} // namespace
