/*
 * Tests BookResourceReader's reading of members from EPUB zip archives. It covers decoding
 * pictures as pixmaps, drawing SVG pages at a requested or fitted size, keeping SVG image
 * references inside the book, and returning raw member bytes. Each test works on copies of two
 * sample books in a temporary folder, or on small archives it builds with ZipTestArchive and
 * writes beside them. Pictures and bytes can come from the reader's own book or from another
 * archive path passed in. The failing lookups in these cases expect a null pixmap or a null
 * pointer.
 */
#include "qtreader/src/service/text/BookResourceReader.h"

#include <memory>
#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <gtest/gtest.h>

#include "engine/foundation/text/BookInfo.h"
#include "engine/qt/PlatformSingletons.h"
#include "tests/engine/foundation/zip/ZipTestArchive.h"
#include "tests/support/TestFiles.h"

namespace {

class BookResourceReaderTest : public testing::Test
{
protected:
    // Runs once before any test of the suite, so every reader below finds the platform singletons
    // initialised.
    static void SetUpTestSuite() { initPlatformSingletons(); }

    BookResourceReaderTest()
    {
        // Each test gets fresh copies in its own temporary folder: m_book names the reader's own
        // book, and m_other names a second archive that lacks the first book's pictures.
        m_book.bookPath = m_folder.copyTestBook("epub/israelsailing.epub");
        m_other = m_folder.copyTestBook("epub/wasteland.epub");
    }

    TempFolder m_folder;
    BookInfo m_book;
    std::string m_other;
};

TEST_F(BookResourceReaderTest, PicturesOfTheBookDecode)
{
    struct Case
    {
        const char* member;
        QSize size; // invalid: a null pixmap
    };
    // Two real pictures with their pixel sizes, then three misses that must each give a null
    // pixmap: an absent member, a member that exists but is no image, and an empty name.
    const Case cases[] = {
        {"OEBPS/p7.jpg", QSize(624, 401)},
        {"OEBPS/logo_ccbysa.png", QSize(250, 100)},
        {"OEBPS/missing.png", QSize()},
        {"OEBPS/content.opf", QSize()}, // read, but no picture
        {"", QSize()},
    };
    BookResourceReader reader(m_book);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // Both entry points must agree: loadBookPixmap on the reader's own book, and loadPixmap
        // given that book's path explicitly.
        for (const QPixmap& pixmap : {reader.loadBookPixmap(c.member), reader.loadPixmap(m_book.bookPath, c.member)}) {
            EXPECT_EQ(pixmap.isNull(), !c.size.isValid());
            if (c.size.isValid()) {
                EXPECT_EQ(pixmap.size(), c.size);
            }
        }
    }
}

// An SVG page that declares a huge size is drawn scaled down to a bounded number of pixels, in its proportions.
TEST_F(BookResourceReaderTest, AHugePictureIsDecodedScaledDown)
{
    ZipTestArchive archive;
    // 12000×8000 is 96,000,000 pixels, far beyond the 4096² bound checked below.
    archive.add(zipMember("OEBPS/page.svg",
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"12000\" height=\"8000\">"
                          "<rect width=\"12000\" height=\"8000\" fill=\"#ff0000\"/></svg>",
                          8));
    const std::string book = m_folder.writeFile("huge.epub", archive.finish());
    const QPixmap pixmap = BookResourceReader(book).loadBookPixmap("OEBPS/page.svg");
    ASSERT_FALSE(pixmap.isNull());
    // The bounds pin the area between 16,000,000 and 16,777,216 pixels, such as 5016×3344, while
    // the ratio must stay at the drawing's 3:2.
    EXPECT_LE(static_cast<qint64>(pixmap.width()) * pixmap.height(), 4096 * 4096);
    EXPECT_GT(static_cast<qint64>(pixmap.width()) * pixmap.height(), 4000 * 4000);
    EXPECT_NEAR(static_cast<double>(pixmap.width()) / pixmap.height(), 1.5, 0.01);
}

// An SVG picture is drawn at the size a page shows it at, also one that sets only a view box (of a fraction of a
// pixel, which the toolkit's reader draws at no size); a picture of another kind comes at its own size.
TEST_F(BookResourceReaderTest, AnSvgPictureIsDrawnAtTheSizeThePageShowsIt)
{
    ZipTestArchive archive;
    // Its view box is only 0.4 by 0.3 units and it sets no width or height, so its size must come
    // from the drawn size the caller passes.
    archive.add(zipMember("OEBPS/box.svg",
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 0.4 0.3\">"
                          "<rect width=\"0.4\" height=\"0.3\" fill=\"#ff0000\"/></svg>",
                          8));
    archive.add(zipMember("OEBPS/sized.svg",
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\">"
                          "<rect width=\"30\" height=\"20\" fill=\"#ff0000\"/></svg>",
                          8));
    const std::string book = m_folder.writeFile("svg.epub", archive.finish());
    // Without fitted, a valid drawn size is used as is for SVG, and an invalid one falls back to
    // the drawing's own 30×20. A JPEG ignores it: 62×40 still gives 624×401. With fitted, the SVG
    // scales by the smaller ratio: box.svg in 400×600 takes min(400/0.4, 600/0.3) = 1000, giving
    // 400×300, and sized.svg in 600×600 takes min(20, 30) = 20, giving 600×400.
    const struct
    {
        std::string archive;
        const char* member;
        QSize drawn;
        QSize size;
        bool fitted = false; // shown within `drawn` (loadFittedPixmap)
    } cases[] = {
        {book, "OEBPS/box.svg", QSize(400, 300), QSize(400, 300)},
        {book, "OEBPS/sized.svg", QSize(300, 200), QSize(300, 200)},
        {book, "OEBPS/sized.svg", QSize(), QSize(30, 20)},
        {m_book.bookPath, "OEBPS/p7.jpg", QSize(62, 40), QSize(624, 401)},
        // Shown within a box (the preview, the clipboard, a background): in the drawing's own proportions.
        {book, "OEBPS/box.svg", QSize(400, 600), QSize(400, 300), true},
        {book, "OEBPS/sized.svg", QSize(600, 600), QSize(600, 400), true},
        {m_book.bookPath, "OEBPS/p7.jpg", QSize(62, 40), QSize(624, 401), true},
    };
    BookResourceReader reader(m_book);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + (c.fitted ? " fitted" : ""));
        const QPixmap pixmap = c.fitted ? reader.loadFittedPixmap(c.archive, c.member, c.drawn)
                                        : reader.loadPixmap(c.archive, c.member, c.drawn);
        ASSERT_FALSE(pixmap.isNull());
        EXPECT_EQ(pixmap.size(), c.size);
        // The middle of the picture is drawn in its colour.
        if (c.member == std::string("OEBPS/box.svg")) {
            // (200, 150) is the centre of both 400×300 results for box.svg, so the tiny view box
            // must be scaled up to reach it.
            EXPECT_EQ(QColor(pixmap.toImage().pixel(200, 150)), QColor(Qt::red));
        }
    }
}

// A drawing shows the pictures it draws from the book's members, named by href or by XLink's href, beside those it
// carries inline.
TEST_F(BookResourceReaderTest, ADrawingShowsThePicturesItDrawsFromTheBook)
{
    // Encodes an 8×8 picture of one colour as PNG bytes in memory, so each image source below can
    // be told apart by its colour.
    const auto png = [](const QColor& colour) {
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    ZipTestArchive archive;
    archive.add(zipMember("OEBPS/Images/cover art.png", png(Qt::green).toStdString(), 0));
    archive.add(zipMember("OEBPS/Images/blue.png", png(Qt::blue).toStdString(), 0));
    // Three 20-unit columns, each from a different reference: a relative, percent-encoded href
    // resolved against OEBPS/Pages, an xlink:href rooted at the archive's top, and an inline data
    // URL.
    archive.add(
        zipMember("OEBPS/Pages/page.svg",
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"60\" "
                  "height=\"20\"><rect width=\"60\" height=\"20\" fill=\"#ff0000\"/>"
                  "<image width=\"20\" height=\"20\" href=\"../Images/cover%20art.png\"/>"
                  "<image x=\"20\" width=\"20\" height=\"20\" xlink:href=\"/OEBPS/Images/blue.png\"/>"
                  "<image x=\"40\" width=\"20\" height=\"20\" href=\"data:image/png;base64,"
                      + png(Qt::yellow).toBase64().toStdString() + "\"/></svg>",
                  8));
    const std::string book = m_folder.writeFile("drawing.epub", archive.finish());
    BookResourceReader reader(book);
    // At the natural 60×20 the sampled column centres are x = 10, 30, 50 at y = 10; at 120×40 they
    // are x = 20, 60, 100 at y = 20.
    for (const QSize& drawn : {QSize(), QSize(120, 40)}) {
        SCOPED_TRACE(drawn.width());
        // An empty archive path is expected to mean the reader's own book, here the drawing's
        // archive.
        const QImage shown = reader.loadPixmap(std::string(), "OEBPS/Pages/page.svg", drawn).toImage();
        ASSERT_FALSE(shown.isNull());
        const int third = shown.width() / 3;
        EXPECT_EQ(QColor(shown.pixel(third / 2, shown.height() / 2)), QColor(Qt::green));
        EXPECT_EQ(QColor(shown.pixel(third + third / 2, shown.height() / 2)), QColor(Qt::blue));
        EXPECT_EQ(QColor(shown.pixel(2 * third + third / 2, shown.height() / 2)), QColor(Qt::yellow));
    }
}

// A drawing never reads a picture from outside the book, whichever way its reference names a file on the disk; a
// drawing that is not well-formed gives no picture.
TEST_F(BookResourceReaderTest, ADrawingReadsNoPictureFromOutsideTheBook)
{
    // A red picture on the disk outside any archive; if any case drew it, the sampled centre would
    // be opaque red.
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    const std::string outside = m_folder.path() + "/outside.png";
    ASSERT_TRUE(red.save(QString::fromStdString(outside), "PNG"));
    const std::string& absolute = outside;
    // Dropping the leading slash and prefixing twelve "../" gives a relative path meant to climb
    // from the member's folder past the root and back down to the same file.
    std::string relative = absolute.substr(1);
    for (int level = 0; level < 12; ++level) {
        relative = "../" + relative;
    }
    const auto drawing = [](const std::string& image) {
        return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
               "xmlns:o=\"urn:other\" width=\"20\" height=\"20\">"
            + image + "</svg>";
    };
    // Builds a 20×20 element pointing at the reference through xlink:href; tag lets a case use a
    // prefixed name from another namespace.
    const auto image = [](const std::string& reference, const char* tag = "image") {
        return std::string("<") + tag + " width=\"20\" height=\"20\" xlink:href=\"" + reference + "\"/>";
    };
    // The svgz case gzips the whole drawing, and the last case nests a drawing that references the
    // file inside a base64 data URL, so each route into the picture loader is tried.
    const struct
    {
        const char* name;
        std::string member;
        std::string document;
    } cases[] = {
        {"an absolute path", "OEBPS/page.svg", drawing(image(absolute))},
        {"a file URL", "OEBPS/page.svg", drawing(image("file://" + absolute))},
        {"a path that walks out of the archive", "OEBPS/page.svg", drawing(image(relative))},
        // (The toolkit takes an element by its name, whatever its namespace.)
        {"a picture in another namespace", "OEBPS/page.svg", drawing(image(absolute, "o:image"))},
        {"a compressed drawing", "OEBPS/page.svgz", gzipData(drawing(image(absolute)))},
        {"a drawing shown as a picture", "OEBPS/page.svg",
         drawing(image("data:image/svg+xml;base64,"
                       + QByteArray::fromStdString(drawing(image(absolute))).toBase64().toStdString()))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZipTestArchive archive;
        archive.add(zipMember(c.member, c.document, 8));
        // Each case writes its own archive, named after the case, so no case reads another's
        // member.
        const std::string book = m_folder.writeFile(std::string(c.name) + ".epub", archive.finish());
        const QImage shown = BookResourceReader(book).loadBookPixmap(c.member).toImage();
        ASSERT_EQ(shown.size(), QSize(20, 20));
        // A 20×20 result with a transparent centre shows that the drawing itself was rendered but
        // the outside picture was not.
        EXPECT_EQ(qAlpha(shown.pixel(10, 10)), 0);
    }
    ZipTestArchive archive;
    // The document stops inside an unclosed rect tag, so it is not well-formed XML.
    archive.add(zipMember("OEBPS/page.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\"><rect", 8));
    EXPECT_TRUE(BookResourceReader(m_folder.writeFile("broken.epub", archive.finish()))
                    .loadBookPixmap("OEBPS/page.svg")
                    .isNull());
}

TEST_F(BookResourceReaderTest, PictureOfAnotherArchive)
{
    BookResourceReader reader(m_book);
    // A reader built on one book still reads members of another archive by path; p7.jpg belongs
    // only to the first book, so asking the second archive for it fails.
    EXPECT_TRUE(reader.loadPixmap(m_other, "OEBPS/p7.jpg").isNull());
    EXPECT_FALSE(reader.loadPixmap(m_other, "EPUB/wasteland-cover.jpg").isNull());
}

TEST_F(BookResourceReaderTest, MemberBytesByArchiveAndMemberOrByMemberPath)
{
    const std::string mimetype = "application/epub+zip";
    struct Case
    {
        std::string memberPath;
        bool read;
    };
    // A member path joins archive and member with one '?'. The cases cover both archives, a
    // missing member, no delimiter, two delimiters and an empty string.
    const Case cases[] = {
        {m_book.bookPath + "?mimetype", true},
        {m_other + "?mimetype", true},
        {m_book.bookPath + "?missing", false},
        {m_book.bookPath, false}, // no member
        {m_book.bookPath + "?mimetype?x", false}, // two delimiters
        {"", false},
    };
    BookResourceReader reader(m_book.bookPath);
    EXPECT_EQ(reader.getBookPath(), m_book.bookPath);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memberPath);
        // Starts at -1; on success the comparison below relies on it having been set to the
        // member's byte count.
        int32_t size = -1;
        const std::unique_ptr<char[]> bytes = reader.getData3(&size, c.memberPath);
        ASSERT_EQ(bytes != nullptr, c.read);
        if (c.read) {
            // An EPUB's mimetype member holds exactly application/epub+zip, so the bytes from
            // either archive compare equal.
            EXPECT_EQ(std::string(bytes.get(), static_cast<std::size_t>(size)), mimetype);
        }
    }
    int32_t size = -1;
    // getData2 takes the archive and the member as separate arguments instead of one joined path,
    // and still returns null for a missing member.
    const std::unique_ptr<char[]> bytes = reader.getData2(&size, m_other, "mimetype");
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(bytes.get(), static_cast<std::size_t>(size)), mimetype);
    EXPECT_EQ(reader.getData2(&size, m_other, "missing"), nullptr);
}

} // namespace
