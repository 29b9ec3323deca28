/*
 * Tests reading title, author, publisher and cover from local EPUBs. A helper stores the source
 * under the MD5 of its content, then drives BookMetaLocalService through init, loadBookInfo,
 * loadAndSaveCover and clear, the sequence an add uses. Covers are expected below "/reader/btp"
 * under the book's digest, with a suffix that matches the written picture format, and drawings in
 * vectors are expected as PNG. A book that cannot be opened leaves its entity untouched, and two
 * books read on two threads keep separate results.
 */
#include "VidivuVO/service/BookMetaLocalService.h"

#include <memory>
#include <string>
#include <thread>

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <gtest/gtest.h>

#include "VidivuVO/service/FileUIService.h"
#include "VidivuVO/service/Library.h"
#include "engine/qt/PlatformSingletons.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "tests/VidivuVO/service/LibraryTestHome.h"
#include "tests/engine/formats/epub/EpubTestBooks.h"

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Gives an empty array when the file cannot be opened, so the digest of a missing file is the
// digest of no bytes.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A 12 x 8 picture filled with one colour, encoded as PNG in memory, so that the cover written
// from it can be read back and checked for its format.
std::string pngBytes()
{
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A book whose package lies in "OEBPS.d" and whose cover page shows the picture member "OEBPS.d/cover", a name
// without suffix; the title holds line breaks.
EpubMembers coverWithoutSuffix()
{
    EpubMembers members;
    members.emplace_back("mimetype", "application/epub+zip");
    members.emplace_back("META-INF/container.xml", containerXml("OEBPS.d/content.opf"));
    // The title's "\n" and "\r\n" breaks are expected to vanish: the first test reads it back as
    // "TwoLinesOf Title".
    members.emplace_back("OEBPS.d/content.opf",
                         opfDocument("<dc:title>Two\nLines\r\nOf Title</dc:title><dc:creator>A. Writer</dc:creator>"
                                     "<dc:publisher>House</dc:publisher>",
                                     "<item id=\"cover\" href=\"cover.xhtml\" media-type=\"application/xhtml+xml\"/>",
                                     "", "<itemref idref=\"cover\"/>"));
    members.emplace_back("OEBPS.d/cover.xhtml",
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                         "<head><title>Cover</title></head><body><img src=\"cover\" alt=\"\"/></body></html>\n");
    // The picture member has no suffix, so the ".png" cover the first test expects cannot come
    // from the member's name.
    members.emplace_back("OEBPS.d/cover", pngBytes());
    return members;
}

class BookMetaLocalServiceTest : public LibraryTestHome
{
protected:
    // The engine's singletons are set up once for the suite, before any book is opened.
    static void SetUpTestSuite() { initPlatformSingletons(); }

    // Stores `file` as the add does: under the digest of its content below "/reader/bp"; a new entity for it
    // (bookId -1, not registered yet).
    std::unique_ptr<FileEntity> store(const QString& file)
    {
        auto book = std::make_unique<FileEntity>();
        // The hex digest names the stored file and, in the checks below, the cover too, so equal
        // content always leads to the same paths.
        const QString md5 = QCryptographicHash::hash(bytesOf(file), QCryptographicHash::Md5).toHex();
        book->md5FileName = md5;
        book->bookPath = bookFilePath(md5 + QStringLiteral(".epub"));
        EXPECT_FALSE(copyFileIfMissing(file, userFilePath(book->bookPath)).isEmpty());
        return book;
    }

    // The metadata and cover steps of an add; false when the book could not be opened.
    static bool readMeta(FileEntity* book)
    {
        // init must succeed before the info and cover steps run; clear ends every use, whether
        // init failed or not.
        BookMetaLocalService meta(book, userFilePath(book->bookPath));
        if (!meta.init()) {
            meta.clear();
            return false;
        }
        meta.loadBookInfo();
        meta.loadAndSaveCover();
        meta.clear();
        return true;
    }

    // Holds the source books copied or built for a test; the stored copies live under userFilePath
    // instead.
    TempFolder m_books;
};

TEST_F(BookMetaLocalServiceTest, TitleAuthorAndCoverOfRealAndBuiltBooks)
{
    const struct
    {
        const char* name;
        QString file;
        const char* title;
        const char* suffix; // of the cover file; null: no cover
        const char* format; // the cover file's picture format
    } kCases[] = {
        {"JPEG cover", qs(m_books.copyTestBook("epub/wasteland.epub")), "The Waste Land", ".jpg", "jpeg"},
        {"PNG cover", qs(m_books.copyTestBook("epub/internallinks.epub")), "IDに漢字などを使用したサンプル", ".png",
         "png"},
        {"no cover", qs(m_books.copyTestBook("epub/kusamakura-preview.epub")), "草枕", nullptr, nullptr},
        {"a cover member without suffix in a folder with a dot",
         qs(writeEpub(m_books, "built.epub", coverWithoutSuffix())), "TwoLinesOf Title", ".png", "png"},
    };
    for (const auto& book : kCases) {
        SCOPED_TRACE(book.name);
        const std::unique_ptr<FileEntity> entity = store(book.file);
        ASSERT_TRUE(readMeta(entity.get()));
        EXPECT_EQ(entity->bookName.toStdString(), book.title);
        if (book.suffix == nullptr) {
            EXPECT_EQ(entity->coverPath, QString());
            continue;
        }
        // For a digest d and a JPEG cover the expected path is "/reader/btp/d.jpg".
        const QString cover = QStringLiteral("/reader/btp/") + entity->md5FileName + QLatin1String(book.suffix);
        EXPECT_EQ(entity->coverPath, cover);
        // The reader detects the format from the file's content, so the check below compares the
        // real format with the suffix.
        QImageReader reader(userFilePath(cover));
        EXPECT_EQ(reader.format(), QByteArray(book.format)) << "written in the format its suffix names";
        EXPECT_FALSE(reader.read().isNull());
    }
}

TEST_F(BookMetaLocalServiceTest, AuthorAndPublisherComeWithTheTitle)
{
    const std::unique_ptr<FileEntity> entity = store(qs(writeEpub(m_books, "built.epub", coverWithoutSuffix())));
    ASSERT_TRUE(readMeta(entity.get()));
    EXPECT_EQ(entity->author, QStringLiteral("A. Writer"));
    EXPECT_EQ(entity->publisher, QStringLiteral("House"));
}

TEST_F(BookMetaLocalServiceTest, AStoredCoverIsKeptWhenTheSameContentIsAddedAgain)
{
    const QString file = qs(m_books.copyTestBook("epub/wasteland.epub"));
    const std::unique_ptr<FileEntity> first = store(file);
    ASSERT_TRUE(readMeta(first.get()));
    const QString cover = userFilePath(first->coverPath);
    ASSERT_TRUE(QFileInfo::exists(cover));
    // Whatever the file holds now is trusted: the second add does not read the book's picture again.
    {
        QFile stored(cover);
        ASSERT_TRUE(stored.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stored.write("kept");
    }
    const std::unique_ptr<FileEntity> second = store(file);
    ASSERT_TRUE(readMeta(second.get()));
    // Same content gives the same digest, so the second add reaches the same cover path and must
    // leave the stored bytes as they are.
    EXPECT_EQ(second->coverPath, first->coverPath);
    EXPECT_EQ(bytesOf(cover), QByteArray("kept"));
}

// A cover drawn in vectors only is drawn into a PNG picture fitted into 600 x 800, in its proportions, however small
// its own box; a drawing that cannot be read gives no cover.
TEST_F(BookMetaLocalServiceTest, ACoverDrawnInVectorsIsDrawnAtTheSizeOfACover)
{
    // The first and third cases name the SVG as cover-image in the manifest; the second reaches
    // the cover through a guide reference to a page that holds inline SVG.
    const std::string manifest = "<item id=\"c\" href=\"cover.svg\" media-type=\"image/svg+xml\" "
                                 "properties=\"cover-image svg\"/>";
    const std::string guide = "<reference type=\"cover\" href=\"cover.xhtml\"/>";
    const struct
    {
        const char* name;
        std::string manifest;
        std::string guide;
        std::string member; // the cover's member in OEBPS
        std::string content;
        QSize size; // invalid: no cover
        QColor middle;
    } kCases[] = {
        {"an SVG document with a view box of a fraction of a pixel", manifest, "", "cover.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 0.3 0.4\"><rect width=\"0.3\" height=\"0.4\" "
         "fill=\"#ff0000\"/></svg>",
         QSize(600, 800), QColor(Qt::red)},
        {"a cover page that sets a drawing of its own size", "", guide, "cover.xhtml",
         "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>c</title></head><body>"
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\"><rect width=\"30\" height=\"20\" "
         "fill=\"#0000ff\"/></svg><p>after</p></body></html>",
         QSize(600, 400), QColor(Qt::blue)},
        {"a drawing that is not well-formed", manifest, "", "cover.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"30\" height=\"20\"><rect width=\"30\"", QSize(), QColor()},
    };
    // Counts the cases so that each built book gets a file name of its own.
    int n = 0;
    for (const auto& book : kCases) {
        SCOPED_TRACE(book.name);
        EpubMembers members;
        members.emplace_back("mimetype", "application/epub+zip");
        members.emplace_back("META-INF/container.xml", containerXml("OEBPS/content.opf"));
        members.emplace_back("OEBPS/content.opf",
                             opfDocument("<dc:title>Drawn</dc:title>", book.manifest, "", "", book.guide));
        members.emplace_back("OEBPS/" + book.member, book.content);
        const std::unique_ptr<FileEntity> entity
            = store(qs(writeEpub(m_books, "drawn" + std::to_string(++n) + ".epub", members)));
        ASSERT_TRUE(readMeta(entity.get()));
        if (!book.size.isValid()) {
            EXPECT_EQ(entity->coverPath, QString());
            continue;
        }
        EXPECT_EQ(entity->coverPath, QStringLiteral("/reader/btp/") + entity->md5FileName + QStringLiteral(".png"));
        QImageReader reader(userFilePath(entity->coverPath));
        EXPECT_EQ(reader.format(), QByteArray("png"));
        const QImage cover = reader.read();
        EXPECT_EQ(cover.size(), book.size);
        // The middle pixel shows that the fill was drawn, not only a blank canvas of the right
        // size.
        EXPECT_EQ(cover.pixelColor(cover.width() / 2, cover.height() / 2), book.middle);
    }
}

TEST_F(BookMetaLocalServiceTest, ABrokenBookCannotBeOpenedAndTheEntityStays)
{
    // Both cases fail when opened: a real book cut in half, and bytes that are no archive.
    const std::string whole = readWholeFile(testDataPath("epub/wasteland.epub"));
    const struct
    {
        const char* name;
        std::string bytes;
    } kCases[] = {
        {"the first half of a book", whole.substr(0, whole.size() / 2)},
        {"no archive at all", "just some text\n"},
    };
    for (const auto& broken : kCases) {
        SCOPED_TRACE(broken.name);
        const std::unique_ptr<FileEntity> entity = store(qs(m_books.writeFile("broken.epub", broken.bytes)));
        // A name set before the read must survive, which shows that a failed init writes nothing
        // into the entity.
        entity->bookName = QStringLiteral("as chosen");
        EXPECT_FALSE(readMeta(entity.get()));
        EXPECT_EQ(entity->bookName, QStringLiteral("as chosen"));
        EXPECT_EQ(entity->coverPath, QString());
    }
}

TEST_F(BookMetaLocalServiceTest, UnregisteredBooksReadOnTwoThreadsKeepTheirOwnMetadata)
{
    // Both carry the id -1 of a book the server has not registered yet.
    const std::unique_ptr<FileEntity> waste = store(qs(m_books.copyTestBook("epub/wasteland.epub")));
    const std::unique_ptr<FileEntity> links = store(qs(m_books.copyTestBook("epub/internallinks.epub")));
    // Five rounds give the threads several chances to overlap. Each round clears both names first,
    // so a result left over from an earlier round cannot pass.
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        waste->bookName.clear();
        links->bookName.clear();
        // Each thread writes only its own slot, and both are joined before the slots are read.
        bool opened[2] = {false, false};
        std::thread first([&] { opened[0] = readMeta(waste.get()); });
        std::thread second([&] { opened[1] = readMeta(links.get()); });
        first.join();
        second.join();
        EXPECT_TRUE(opened[0]);
        EXPECT_TRUE(opened[1]);
        EXPECT_EQ(waste->bookName.toStdString(), "The Waste Land");
        EXPECT_EQ(links->bookName.toStdString(), "IDに漢字などを使用したサンプル");
        EXPECT_TRUE(waste->coverPath.endsWith(QStringLiteral(".jpg")));
        EXPECT_TRUE(links->coverPath.endsWith(QStringLiteral(".png")));
    }
}

} // namespace
