/*
 * Checks that BookMetaCoreService reads an EPUB's title, author, publisher, language and cover
 * into a BookInfo without paginating it. A parameterized test runs init then readMetainfo on a
 * copy of each shared book and compares the filled fields. It also reads the cover bytes and
 * confirms that no pages and no cache folder were made. A second test reads metadata of a book
 * that a BookDataService has open under the same id, and expects the open model and the cached zip
 * entry table untouched. A third test expects unknown book types and missing files to fail.
 */
#include "engine/formats/epub/BookMetaCoreService.h"

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/formats/book/BookDataService.h"
#include "engine/formats/client/PlatformType.h"
#include "engine/foundation/text/BookInfo.h"
#include "engine/foundation/text/BookModel.h"
#include "engine/foundation/zip/ZipEntryCache.h"
#include "tests/support/EngineTestPlatform.h"
#include "tests/support/RecordingClientService.h"
#include "tests/support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

// Expected metadata of one shared test book; an empty string means the field is expected empty.
struct ShelfBook
{
    const char* file;
    const char* title;
    const char* author;
    const char* publisher;
    const char* language;
    const char* cover; // entry name; "" for none
};

// What the package documents say, read with the rules of the metadata reader: the last non-empty value of a
// field, the language without its region.
const ShelfBook kShelfBooks[] = {
    {"childrens-literature.epub", "A Textbook of Sources for Teachers and Teacher-Training Classes",
     "Erle Elsworth Clippinger", "", "en", "EPUB/images/cover.png"},
    {"georgia-pls-ssml.epub", "11th Edition", "Various", "", "en", "EPUB/images/cover.png"},
    {"haruko-html-jpeg.epub",
     "\xE3\x83\x8F\xE3\x83\xAB\xE3\x82\xB3\xE3\x81\x95\xE3\x82\x93\xE3\x81\xAE\xE5\xBD\xBC"
     "\xE6\xB0\x8F",
     "", "", "ja", ""},
    {"internallinks.epub",
     "ID\xE3\x81\xAB\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\xAA\xE3\x81\xA9\xE3\x82\x92\xE4\xBD\xBF\xE7\x94\xA8\xE3\x81\x97"
     "\xE3\x81\x9F\xE3\x82\xB5\xE3\x83\xB3\xE3\x83\x97\xE3\x83\xAB",
     "", "", "ja", "OEBPS/cover.png"},
    {"israelsailing.epub",
     "\xD7\x9E\xD7\xA4\xD7\x9C\xD7\x99\xD7\x92\xD7\x99\xD7\x9D \xD7\x91\xD7\x99\xD7\xA9\xD7\xA8"
     "\xD7\x90\xD7\x9C",
     "\xD7\x90\xD7\x95\xD7\xA8\xD7\x99 \xD7\xA2\xD7\x99\xD7\x93\xD7\x9F",
     "\xD7\x94\xD7\x9C\xD7\x99\xD7\xA7\xD7\x95\xD7\x9F \xD7\xA1\xD7\xA4\xD7\xA8\xD7\x99\xD7\x9D", "he",
     "OEBPS/israelsailing.jpg"},
    {"kusamakura-preview.epub", "\xE8\x8D\x89\xE6\x9E\x95", "\xE5\xA4\x8F\xE7\x9B\xAE \xE6\xBC\xB1\xE7\x9F\xB3", "",
     "ja", ""},
    {"moby-dick-epub2-single-file.epub", "Moby-Dick", "Herman Melville", "", "C", ""},
    {"page-blanche.epub", "Page Blanche", "Bagieu P\xC3\xA9n\xC3\xA9lope",
     "\xC3\xA9"
     "ditions Delcourt",
     "fr", "EPUB/Image/cover.jpg"},
    {"regime-anticancer-arabic.epub", "Le Vrai R\xC3\xA9gime anti-cancer", "Marina Khalil Fayad", "Hachette Antoine",
     "ar", "EPUB/Image/cover.jpg"},
    {"wasteland.epub", "The Waste Land", "T.S. Eliot", "", "en", "EPUB/wasteland-cover.jpg"},
};

class BookMetaCoreServiceTest : public ::testing::TestWithParam<ShelfBook>
{
protected:
    void SetUp() override { installEngineTestPlatform(); }
    TempFolder m_folder;
};

TEST_P(BookMetaCoreServiceTest, ReadsMetadataAndCoverWithoutPaginating)
{
    const ShelfBook& book = GetParam();
    BookInfo info;
    info.bookId = std::string("shelf-") + book.file;
    info.bookPath = m_folder.copyTestBook(std::string("epub/") + book.file);
    // A title set beforehand shows that readMetainfo overwrites what the BookInfo already held.
    info.bookTitle = "title the shelf knew";
    {
        BookMetaCoreService meta(&info);
        ASSERT_TRUE(meta.init());
        ASSERT_EQ(meta.readMetainfo(), 0);
        EXPECT_EQ(info.bookTitle, book.title);
        EXPECT_EQ(info.author, book.author);
        EXPECT_EQ(info.publisher, book.publisher);
        EXPECT_EQ(info.language, book.language);

        const std::string cover = meta.getCoverPath();
        // A cover path is the archive path, "?", then the entry name, the same form an archive
        // member's File path takes; a book without a cover gives an empty path.
        EXPECT_EQ(cover, book.cover[0] == '\0' ? std::string() : info.bookPath + "?" + book.cover);
        if (!cover.empty()) {
            int32_t size = 0;
            // The book path and entry are passed separately; the byte count is written through the
            // pointer.
            const std::unique_ptr<char[]> bytes = meta.getCoverData(&size, info.bookPath, book.cover);
            ASSERT_NE(bytes, nullptr);
            ASSERT_GT(size, 4);
            const std::string head(bytes.get(), 4);
            // The first bytes must be a PNG signature or a JPEG start-of-image marker, so the data
            // is an image and not some other entry.
            EXPECT_TRUE(head == "\x89PNG" || head.substr(0, 3) == "\xFF\xD8\xFF") << cover;
        }
        // clear runs while meta is still in scope; the book model is checked only after meta is
        // destroyed.
        meta.clear();
    }
    // Nothing was paginated under the book's own id, and no cache folder was made beside the book.
    EXPECT_EQ(getBookModel(info)->getHtmlFileCount(), 0);
    clearBookModel(info);
    // One entry in the temporary folder means only the copied book is there.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_folder.path()), fs::directory_iterator()), 1);
}

// Test names come from the file name up to its first '.', with '-' turned into '_', because test
// names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(SharedBooks, BookMetaCoreServiceTest, ::testing::ValuesIn(kShelfBooks),
                         [](const ::testing::TestParamInfo<ShelfBook>& info) {
                             std::string name = info.param.file;
                             name = name.substr(0, name.find('.'));
                             for (char& c : name) {
                                 if (c == '-') {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

TEST(BookMetaCoreServiceOpenBook, MetadataReadLeavesAnOpenBookAlone)
{
    installEngineTestPlatform();
    TempFolder folder;
    BookInfo reading;
    reading.bookId = "open-and-on-the-shelf";
    reading.bookPath = folder.copyTestBook("epub/wasteland.epub");
    ReadAreaConfig config;
    // The same width and height are used for screen and reading area: 400 by 600, with text size
    // 20.
    config.screenWidth = config.readWidth = 400;
    config.screenHeight = config.readHeight = 600;
    config.textSize = 20;
    // The cache folder exists before the client that writes into it is made.
    fs::create_directories(folder.filePath("cache"));
    RecordingClientService client(folder.filePath("cache"), config);
    std::string error;
    BookDataService service(&reading, "", &client, PlatformType::Mac, &error, false);
    std::string message;
    ASSERT_TRUE(service.init(&message)) << message;
    service.initParseInfo();
    service.initParseComponent();
    // A parse from the start fills the model with pages and leaves the archive's entry table in
    // the cache, so both can be compared after the metadata read.
    ASSERT_EQ(service.startParse(0), 0) << error;
    const std::shared_ptr<BookModel> model = getBookModel(reading);
    const int32_t pages = model->getPageCount();
    // Holding the table pointer lets the test tell later whether the cache still returns the same
    // object.
    const std::shared_ptr<const ZipEntryCache> table = ZipEntryCache::cache(reading.bookPath);

    // The shelf reads the same book, under the same id, while it is open.
    BookInfo shelf;
    shelf.bookId = reading.bookId;
    shelf.bookPath = reading.bookPath;
    {
        BookMetaCoreService meta(&shelf);
        ASSERT_TRUE(meta.init());
        EXPECT_EQ(meta.readMetainfo(), 0);
        EXPECT_FALSE(meta.getCoverPath().empty());
        meta.clear();
    }
    EXPECT_EQ(shelf.bookTitle, "The Waste Land");
    // The same model object under the shared id means the metadata read did not replace or rebuild
    // the open book's model.
    EXPECT_EQ(getBookModel(reading), model);
    EXPECT_EQ(model->getPageCount(), pages);
    EXPECT_EQ(model->getHtmlFileCount(), 1);
    EXPECT_EQ(ZipEntryCache::cache(reading.bookPath), table); // not dropped and scanned again

    // The reader closing the book drops the table: no other service holds it any more.
    service.clear();
    // After the reader clears its service the cache gives a different table; remove then drops
    // that one too.
    EXPECT_NE(ZipEntryCache::cache(reading.bookPath), table);
    ZipEntryCache::remove(reading.bookPath);
}

TEST(BookMetaCoreServiceOpenBook, UnknownBookTypeOrMissingFileFails)
{
    installEngineTestPlatform();
    TempFolder folder;
    // Two failures: a file with an unknown extension that has content, and an .epub path where no
    // file is written.
    for (const std::string& name : {std::string("book.mobi"), std::string("missing.epub")}) {
        SCOPED_TRACE(name);
        BookInfo info;
        info.bookId = "meta-" + name;
        info.bookPath = folder.filePath(name);
        if (name == "book.mobi") {
            folder.writeFile(name, "not a book we read");
        }
        BookMetaCoreService meta(&info);
        EXPECT_FALSE(meta.init());
        // After a failed init, readMetainfo returns -1 and the cover path is empty.
        EXPECT_EQ(meta.readMetainfo(), -1);
        EXPECT_EQ(meta.getCoverPath(), "");
    }
}

} // namespace
