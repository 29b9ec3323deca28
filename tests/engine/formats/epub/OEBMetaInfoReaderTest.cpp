/*
 * Checks how OEBMetaInfoReader fills a BookInfo from an EPUB package document. Each case wraps OPF
 * text in a fresh archive, reads it back through the archive-member path, and compares the title,
 * author, publisher, language and cover id that the read leaves. The fixture installs the test
 * platform first so the reader's log lines can be captured. It numbers each archive so no two
 * reads share a file.
 */
#include "engine/formats/epub/OEBMetaInfoReader.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/foundation/io/File.h"
#include "engine/foundation/text/BookInfo.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/TestFiles.h"

namespace {

class OEBMetaInfoReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { m_log = &installEngineTestPlatform(); }

    // Reads the package `opf` (written as the archive's "OEBPS/content.opf") into `info`.
    bool read(const std::string& opf, BookInfo* info)
    {
        // Each call writes its own archive, named by the running counter, so a case never reads
        // the package of an earlier case.
        const std::string path
            = writeEpub(m_folder, "meta" + std::to_string(++m_books) + ".epub", {{"OEBPS/content.opf", opf}});
        OEBMetaInfoReader reader(info);
        // The text after "?" names the member inside the archive; the reader gets only that path
        // and a pointer to the info it fills.
        return reader.readMetaInfo(File(path + "?OEBPS/content.opf"));
    }

    CapturingLogger* m_log = nullptr;
    TempFolder m_folder;
    int m_books = 0;
};

TEST_F(OEBMetaInfoReaderTest, FieldsOfTheMetadata)
{
    struct Case
    {
        const char* name;
        std::string metadata;
        const char* title;
        const char* author;
        const char* publisher;
        const char* language;
        const char* coverId;
    };
    // The expected values show which fields a read resets: a title or publisher absent from the
    // metadata comes back empty, while author, language and cover id keep their old values. For
    // "pt_BR-x", cutting at '-' gives "pt_BR" and then cutting at '_' gives "pt".
    const Case cases[] = {
        {"all four fields",
         "<dc:title>Title</dc:title><dc:creator>Author</dc:creator><dc:publisher>House</dc:publisher>"
         "<dc:language>en-US</dc:language>",
         "Title", "Author", "House", "en", "kept"},
        {"language cut at '-' then '_'", "<dc:language>pt_BR-x</dc:language>", "", "old author", "", "pt", "kept"},
        {"region with '_'", "<dc:language>zh_CN</dc:language>", "", "old author", "", "zh", "kept"},
        {"two creators: the second", "<dc:creator>First</dc:creator><dc:creator>Second</dc:creator>", "", "Second", "",
         "old", "kept"},
        {"title trimmed", "<dc:title>\n   The  Title \n\t</dc:title>", "The  Title", "old author", "", "old", "kept"},
        {"inline element closes the title", "<dc:title>Start<i>inner</i> rest</dc:title>", "Startinner", "old author",
         "", "old", "kept"},
        {"meta name Cover counts", "<meta name=\"Cover\" content=\"img-1\"/>", "", "old author", "", "old", "img-1"},
        {"older Dublin Core namespace", "<x:Title xmlns:x=\"http://purl.org/metadata/dublin_core\">Old Style</x:Title>",
         "Old Style", "old author", "", "old", "kept"},
        {"other namespaces do not count", "<y:title xmlns:y=\"urn:other\">No</y:title>", "", "old author", "", "old",
         "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same non-empty info, so a field left alone can be told apart
        // from one that was cleared.
        BookInfo info;
        info.bookTitle = "old title";
        info.publisher = "old publisher";
        info.author = "old author";
        info.language = "old";
        info.coverId = "kept";
        // Only the metadata part of the package is given; the other parts stay empty.
        ASSERT_TRUE(read(opfDocument(c.metadata, "", "", ""), &info));
        EXPECT_EQ(info.bookTitle, c.title);
        EXPECT_EQ(info.author, c.author);
        EXPECT_EQ(info.publisher, c.publisher);
        EXPECT_EQ(info.language, c.language);
        EXPECT_EQ(info.coverId, c.coverId);
    }
}

// The end of the metadata element ends the read, so neither the later title nor the unclosed
// element after it changes the result.
TEST_F(OEBMetaInfoReaderTest, StopsAtTheEndOfTheMetadata)
{
    BookInfo info;
    const std::string opf = "<package xmlns=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"http://purl.org/dc/elements/"
                            "1.1/\"><metadata><dc:title>Inside</dc:title></metadata>"
                            "<dc:title>Outside</dc:title><broken></package>";
    EXPECT_TRUE(read(opf, &info));
    EXPECT_EQ(info.bookTitle, "Inside");
}

// A mismatched closing tag ends parsing without failing the read, and the title found before it
// stays.
TEST_F(OEBMetaInfoReaderTest, MalformedPackageKeepsWhatCameBefore)
{
    BookInfo info;
    const std::string opf = "<package xmlns=\"http://www.idpf.org/2007/opf\" xmlns:dc=\"http://purl.org/dc/elements/"
                            "1.1/\"><metadata><dc:title>Before</dc:title><dc:creator>Cut</oops>";
    EXPECT_TRUE(read(opf, &info));
    EXPECT_EQ(info.bookTitle, "Before");
}

// With no archive at all, the read fails, yet title and publisher are still cleared while author
// is not.
TEST_F(OEBMetaInfoReaderTest, UnreadablePackageFailsAndEmptiesTitleAndPublisher)
{
    BookInfo info;
    info.bookTitle = "old title";
    info.publisher = "old publisher";
    info.author = "old author";
    // Clearing here leaves only the lines this read writes, so the count below is exactly this
    // failure's single line.
    m_log->clear();
    OEBMetaInfoReader reader(&info);
    EXPECT_FALSE(reader.readMetaInfo(File(m_folder.filePath("none.epub") + "?content.opf")));
    EXPECT_EQ(info.bookTitle, "");
    EXPECT_EQ(info.publisher, "");
    EXPECT_EQ(info.author, "old author");
    ASSERT_EQ(m_log->linesWithTag("OEBMetaInfoReader").size(), 1u);
    EXPECT_EQ(m_log->linesWithTag("OEBMetaInfoReader")[0].message, "Reading book base info fail .....");
}

} // namespace
