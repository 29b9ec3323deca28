/*
 * Tests the helpers used when books are imported: judging a text file's encoding from its first
 * bytes, storing text as UTF-8 and copying other files only into an absent target. It also covers
 * naming files already in the library and numbering a guest's own books. FileUIServiceTest writes
 * its inputs into a TempFolder. CheckExistFileTest and GuestBookIdTest build on LibraryTestHome
 * and fill the shared library lists and maps under libraryMutex, emptying them again in TearDown.
 */
#include "VidivuVO/service/FileUIService.h"

#include <memory>
#include <string>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QString>
#include <QStringList>
#include <QTextCodec>
#include <gtest/gtest.h>

#include "VidivuVO/service/BookDatabase.h"
#include "VidivuVO/service/BookGuestBookService.h"
#include "VidivuVO/service/Library.h"
#include "qtreader/common/src/service/Category.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "tests/VidivuVO/service/LibraryTestHome.h"
#include "tests/support/TestFiles.h"

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// An unreadable or missing file yields an empty array, so an absent target compares equal only to
// an empty expectation.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// GBK bytes serve as the local, non-UTF encoding in the encoding and storage cases.
QByteArray gbk(const QString& text)
{
    return QTextCodec::codecForName("GBK")->fromUnicode(text);
}

// What a transcoded copy of the UTF-8 test book must hold: its lines trimmed, each ended by a line feed.
QByteArray trimmedLines(const QByteArray& utf8)
{
    QStringList lines = QString::fromUtf8(utf8).split(QLatin1Char('\n'));
    // The empty piece after the final line feed is dropped so no extra blank line is added; e.g.
    // "a \nb\n" splits into "a ", "b" and "", giving "a\nb\n".
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    QString text;
    for (const QString& line : lines) {
        text += line.trimmed() + QLatin1Char('\n');
    }
    return text.toUtf8();
}

class FileUIServiceTest : public ::testing::Test
{
protected:
    QString write(const std::string& name, const QByteArray& bytes) const
    {
        return qs(m_folder.writeFile(name, bytes.toStdString()));
    }

    QString path(const std::string& name) const { return qs(m_folder.filePath(name)); }

    TempFolder m_folder;
};

TEST_F(FileUIServiceTest, TheEncodingIsJudgedFromTheFirstBytes)
{
    const QByteArray utf8Chinese = QStringLiteral("第一章").toUtf8();
    // A UTF-8 text whose 2000th byte begins a three-byte character: the examined bytes end inside it.
    const QByteArray cutAtWindow = QByteArray(1999, 'a') + utf8Chinese + QByteArray("\n");
    // Byte-order marks decide first, and a UTF-16LE mark is reported as "UTF16". Otherwise the
    // examined bytes must be valid UTF-8 or the answer is "ANSI". Examination stops after the
    // fifth line feed or at the 2000-byte window, where a character cut by the window still counts
    // as UTF-8. A file that itself ends mid-character does not, and an empty file is UTF-8.
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* encoding;
    } kCases[] = {
        {"UTF-16BE mark", QByteArray("\xFE\xFF", 2), "UTF16BE"},
        {"UTF-16LE mark", QByteArray("\xFF\xFE\x41\x00", 4), "UTF16"},
        {"UTF-8 mark", QByteArray("\xEF\xBB\xBF"), "UTF-8"},
        {"empty file", QByteArray(), "UTF-8"},
        {"five line feeds of ASCII", QByteArray("a\nb\nc\nd\ne\n"), "UTF-8"},
        {"an invalid byte after the fifth line feed is not examined", QByteArray("a\nb\nc\nd\ne\n\x80"), "UTF-8"},
        {"a continuation byte first",
         QByteArray("\x80"
                    "abc"),
         "ANSI"},
        {"a lead byte without its continuation", QByteArray("\xE4\x41\x41"), "ANSI"},
        {"a byte that never starts a character", QByteArray("ab\xFF"), "ANSI"},
        {"GBK Chinese", gbk(QStringLiteral("第一章 正文")), "ANSI"},
        {"UTF-8 Chinese", utf8Chinese + QByteArray("\n"), "UTF-8"},
        {"a four-byte character", QStringLiteral("\U0001F600 \U00020000\n").toUtf8(), "UTF-8"},
        {"UTF-8 cut by the 2000-byte window", cutAtWindow, "UTF-8"},
        {"a file that itself ends inside a character", QByteArray(1999, 'a') + utf8Chinese.left(1), "ANSI"},
    };
    for (const auto& file : kCases) {
        SCOPED_TRACE(file.name);
        EXPECT_EQ(detectTextEncoding(write("probe.txt", file.bytes)), QString::fromLatin1(file.encoding));
    }
    // An unreadable file gives an empty string rather than any default encoding.
    EXPECT_EQ(detectTextEncoding(path("missing.txt")), QString());
}

TEST_F(FileUIServiceTest, TextIsStoredAsUtf8WithTrimmedLines)
{
    // Non-UTF-8 sources are decoded and rewritten with each line trimmed, full-width spaces
    // included, and ended by a line feed, while the blank line stays. UTF-8 sources are copied
    // unchanged apart from a dropped byte-order mark. Example for UTF-16LE: "a \r\nb" gives the
    // lines "a " and "b", stored as "a\nb\n". Local-encoding bytes are read as GB18030, so
    // four-byte characters survive and an invalid byte becomes U+FFFD.
    const struct
    {
        const char* name;
        QByteArray source;
        QByteArray stored;
    } kCases[] = {
        {"GBK: full-width and trailing spaces trimmed, the blank line kept",
         gbk(QStringLiteral("　　第一章 \r\n\r\n正文")), QStringLiteral("第一章\n\n正文\n").toUtf8()},
        {"the local encoding read as GB18030 keeps four-byte characters",
         QTextCodec::codecForName("GB18030")->fromUnicode(QStringLiteral("字\U00020000\n")),
         QStringLiteral("字\U00020000\n").toUtf8()},
        {"bad bytes of the local encoding become replacement characters",
         QByteArray("\x80"
                    "abc\n"),
         QStringLiteral("\uFFFD"
                        "abc\n")
             .toUtf8()},
        {"UTF-16LE", QByteArray("\xFF\xFE", 2) + QByteArray("a\0 \0\r\0\n\0b\0", 10), QByteArray("a\nb\n")},
        {"UTF-8 is copied byte for byte", QByteArray(" a \r\n"), QByteArray(" a \r\n")},
        {"a UTF-8 byte-order mark is dropped",
         QByteArray("\xEF\xBB\xBF"
                    " a \r\n"),
         QByteArray(" a \r\n")},
    };
    for (const auto& text : kCases) {
        SCOPED_TRACE(text.name);
        const QString target = path("stored.txt");
        // An existing target would be kept as it is, so each case starts without one.
        QFile::remove(target);
        ASSERT_TRUE(copyTxtFile(target, write("source.txt", text.source)));
        EXPECT_EQ(bytesOf(target), text.stored);
    }
}

TEST_F(FileUIServiceTest, TheTestBookInEveryEncodingIsStoredAsTheSameUtf8)
{
    const QByteArray utf8 = bytesOf(qs(testDataPath("txt/sanguo-utf8.txt")));
    ASSERT_FALSE(utf8.isEmpty());
    // Both UTF-8 copies must equal the source bytes, while every transcoded copy must equal the
    // UTF-8 text trimmed line by line.
    const struct
    {
        const char* book;
        QByteArray stored;
    } kCases[] = {
        {"sanguo-utf8.txt", utf8},
        {"sanguo-utf8-bom.txt", utf8},
        {"sanguo-gb18030.txt", trimmedLines(utf8)},
        {"sanguo-utf16le-bom.txt", trimmedLines(utf8)},
        {"sanguo-utf16be-bom.txt", trimmedLines(utf8)},
    };
    for (const auto& book : kCases) {
        SCOPED_TRACE(book.book);
        const QString target = path(std::string(book.book) + ".stored");
        ASSERT_TRUE(copyTxtFile(target, qs(testDataPath(std::string("txt/") + book.book))));
        const QByteArray stored = bytesOf(target);
        // The size check gives a readable failure; EXPECT_TRUE on == keeps a mismatch from
        // printing the whole book.
        EXPECT_EQ(stored.size(), book.stored.size());
        EXPECT_TRUE(stored == book.stored);
    }
}

TEST_F(FileUIServiceTest, AnExistingTargetIsTrustedAndKept)
{
    const QString source = write("source.txt", gbk(QStringLiteral("新的内容\n")));
    const QString target = write("target.txt", QByteArray("stored earlier"));
    // With the target present, copyTxtFile reports success and copyFileIfMissing returns the
    // target path, and neither rewrites it.
    EXPECT_TRUE(copyTxtFile(target, source));
    EXPECT_EQ(copyFileIfMissing(source, target), target);
    EXPECT_EQ(bytesOf(target), QByteArray("stored earlier"));
}

TEST_F(FileUIServiceTest, ACopyIsCompleteOrAbsentAndNeverExecutable)
{
    const QString source = write("book.epub", QByteArray(200000, 'x'));
    // Execute bits are set on the source so the checks below show that copies drop them.
    QFile::setPermissions(
        source, QFile::permissions(source) | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    const QString text = write("book.txt", gbk(QStringLiteral("正文\n")));
    const QString target = path("stored/book.epub");
    ASSERT_TRUE(QDir().mkpath(path("stored")));

    EXPECT_EQ(copyFileIfMissing(source, target), target);
    EXPECT_EQ(bytesOf(target), bytesOf(source));
    const QString textTarget = path("stored/book.txt");
    EXPECT_TRUE(copyTxtFile(textTarget, text));
    for (const QString& copy : {target, textTarget}) {
        SCOPED_TRACE(copy.toStdString());
        const QFileDevice::Permissions permissions = QFile::permissions(copy);
        EXPECT_FALSE(permissions & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    }
    // QDir::Hidden is included so a dot-named temporary file would also be listed.
    EXPECT_EQ(QDir(path("stored")).entryList(QDir::Files | QDir::Hidden), QStringList({"book.epub", "book.txt"}))
        << "no temporary file is left";

    // Each failure must give an empty path from copyFileIfMissing, false from copyTxtFile and no
    // file at the target. When the source is the EPUB, copyTxtFile is given the text file instead.
    const struct
    {
        const char* name;
        QString source;
        QString target;
    } kFailures[] = {
        {"a missing source", path("missing.epub"), path("stored/missing.epub")},
        {"a missing folder", source, path("nowhere/book.epub")},
        {"a folder that is a file", source, path("book.txt/book.epub")},
        {"no target at all (a refused storage path)", source, QString()},
    };
    for (const auto& failure : kFailures) {
        SCOPED_TRACE(failure.name);
        EXPECT_EQ(copyFileIfMissing(failure.source, failure.target), QString());
        EXPECT_FALSE(copyTxtFile(failure.target, failure.source == source ? text : failure.source));
        EXPECT_FALSE(QFileInfo::exists(failure.target));
    }

    // Root may write anywhere, so the locked-folder check runs only for other users.
    if (geteuid() != 0) {
        // A folder its owner may not write into (root may write anywhere).
        ASSERT_TRUE(QDir().mkpath(path("locked")));
        QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(copyFileIfMissing(source, path("locked/book.epub")), QString());
        EXPECT_FALSE(copyTxtFile(path("locked/book.txt"), text));
        // Both copies must fail without leaving even a temporary file inside the locked folder.
        EXPECT_TRUE(QDir(path("locked")).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QFile::setPermissions(path("locked"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
}

class CheckExistFileTest : public LibraryTestHome
{
protected:
    // The book table must exist before fileInLibrary saves books through saveBookByUserId.
    void SetUp() override
    {
        LibraryTestHome::SetUp();
        BookDatabase books;
        books.createTable();
    }

    // Frees the user books and categories the fixture added to the shared library containers.
    void TearDown() override
    {
        clearUserBooks();
        clearUserCategories();
        LibraryTestHome::TearDown();
    }

    // A chosen file in the home folder and the library's book with the same content, in `categoryId`.
    QString fileInLibrary(const std::string& name, int categoryId)
    {
        // The content includes the name, so each file has its own MD5, the key the library book is
        // matched by; ids run 100, 101 and so on.
        const QByteArray bytes = QByteArray("content of ") + QByteArray::fromStdString(name);
        const QString path = QString::fromStdString(m_home.writeFile(name, bytes.toStdString()));
        auto* book = new FileEntity;
        book->userId = QStringLiteral("7");
        book->bookId = 100 + static_cast<int>(m_books.size());
        book->categoryId = categoryId;
        book->md5FileName = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
        BookDatabase database;
        EXPECT_TRUE(database.saveBookByUserId(book, book->userId));
        // The list, id map and MD5 map are filled together under libraryMutex so all three hold
        // the same book.
        QMutexLocker lock(&libraryMutex);
        userBookList.append(book);
        userBookIdMap.insert(book->bookId, book);
        userBookMd5Map.insert(book->md5FileName, book);
        m_books.append(book);
        return path;
    }

    static void addCategory(int id, const QString& name)
    {
        auto* category = new Category;
        category->categoryId = id;
        category->categoryName = name;
        QMutexLocker lock(&libraryMutex);
        categoryIdMap.insert(id, category);
    }

    QList<FileEntity*> m_books;
};

TEST_F(CheckExistFileTest, FilesAlreadyInTheLibraryAreNamedAndOnlyNewOnesReturned)
{
    addCategory(5, QStringLiteral("Poems"));
    addCategory(6, QStringLiteral("defaultCategory"));
    const QString fresh = QString::fromStdString(m_home.writeFile("fresh.txt", "never seen"));
    const QString missing = QString::fromStdString(m_home.filePath("missing.epub"));
    // A path whose content is not in the library, present on disk or not, is returned with an
    // empty message. A file matching a library book by MD5 is left out and named in the message.
    // The message uses the category's name when categoryIdMap has the id, and a category-id note
    // otherwise.
    const struct
    {
        const char* name;
        QString path;
        const char* message;
        bool returned;
    } kCases[] = {
        {"a new file", fresh, "", true},
        {"a file that is not there", missing, "", true},
        {"a book without category", fileInLibrary("nocategory.txt", -2), " valid categoryId : -1", false},
        {"a book of a named category", fileInLibrary("poem.txt", 5), "Poems category exists   : poem.txt\n", false},
        {"a book of the default category", fileInLibrary("default.txt", 6),
         "defaultCategory category exists   : default.txt\n", false},
    };
    for (const auto& file : kCases) {
        SCOPED_TRACE(file.name);
        QString message;
        const QStringList returned = checkExistFile({file.path}, 3, message);
        EXPECT_EQ(returned, file.returned ? QStringList {file.path} : QStringList());
        EXPECT_EQ(message.toStdString(), file.message);
    }
}

// The guest's own books are numbered -1, -2, ...; the preset books the service offers a guest have -1000 - N
// (server id N). A book the guest adds never takes a preset book's id, so it never replaces one.
class GuestBookIdTest : public LibraryTestHome
{
protected:
    void SetUp() override
    {
        LibraryTestHome::SetUp();
        BookDatabase().createTable();
    }

    void TearDown() override
    {
        clearGuestBooks();
        LibraryTestHome::TearDown();
    }

    // The id map holds the same pointers as the list, so only the list is deleted from before both
    // are emptied.
    static void clearGuestBooks()
    {
        QMutexLocker lock(&libraryMutex);
        qDeleteAll(guestBookList);
        guestBookList.clear();
        guestBookIdMap.clear();
    }

    // A book of the guest's list with that id.
    static FileEntity* listed(qint64 bookId)
    {
        auto* book = new FileEntity;
        book->bookId = bookId;
        book->bookName = QStringLiteral("listed %1").arg(bookId);
        QMutexLocker lock(&libraryMutex);
        guestBookList.append(book);
        guestBookIdMap.insert(bookId, book);
        return book;
    }
};

TEST_F(GuestBookIdTest, TheGuestsOwnBooksNeverTakeThePresetBooksIds)
{
    // The expected id is the highest free own id between -1 and -999. Example: with -2 and -999
    // taken, -1 is still free and is chosen. An expected 0 marks the case where all 999 own ids
    // are filled and the add must fail.
    const struct
    {
        const char* name;
        QList<qint64> own;
        qint64 expected;
    } cases[] = {
        {"the first own book", {}, -1},
        {"after own books", {-1, -2}, -3},
        {"own books down to the last own id", {-2, -999}, -1},
        {"every own id taken", {}, 0},
    };
    int file = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearGuestBooks();
        // Preset books of server ids 0 and 1.
        FileEntity* presetZero = listed(-1000);
        FileEntity* presetOne = listed(-1001);
        QList<qint64> own = c.own;
        if (c.expected == 0) {
            for (qint64 id = -1; id > -1000; --id) {
                own << id;
            }
        }
        for (const qint64 id : own) {
            listed(id);
        }
        // Each case writes a new file with its own content, so no book repeats an earlier case's
        // file.
        ++file;
        const QString path = QString::fromStdString(
            m_home.writeFile("own" + std::to_string(file) + ".txt", "own text " + std::to_string(file)));
        auto book = std::make_unique<FileEntity>();
        book->bookPath = path;
        BookGuestBookService holder;
        // The BookGuestBookService only serves as the holder of the message explaining a refusal.
        const bool added = addGuestBook(&holder, book.get());
        EXPECT_EQ(added, c.expected != 0) << holder.message.toStdString();
        QMutexLocker lock(&libraryMutex);
        EXPECT_EQ(guestBookIdMap.value(-1000), presetZero);
        EXPECT_EQ(guestBookIdMap.value(-1001), presetOne);
        if (added) {
            EXPECT_EQ(book->bookId, c.expected);
            // release() hands the book to the guest list after the check, so the unique_ptr does
            // not free what guestBookIdMap now holds.
            EXPECT_EQ(guestBookIdMap.value(c.expected), book.release()) << "the list owns the added book";
        } else {
            // When no own id is free, the refusal message names the file, and the unique_ptr frees
            // the book at the end of the iteration.
            EXPECT_TRUE(holder.message.contains(QStringLiteral("own%1.txt").arg(file)));
        }
    }
}

} // namespace
