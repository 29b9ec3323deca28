/*
 * Checks how UserTypeFaceService builds the shared typeface list. Font books of this user's
 * library come first, listed under the family read from the file or, when it can't be loaded,
 * under the book name with a translated "unDownload" suffix. Next come the three resource faces,
 * then system families for Simplified Chinese, then all other families, without the default
 * interface family and without repeats. The fixture fills the shared library under libraryMutex
 * through addBook, and load runs a service on the fixture's own pool until finish.
 */
#include "VidivuVO/service/UserTypeFaceService.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QMutexLocker>
#include <QSet>
#include <QSignalSpy>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "VidivuVO/service/Library.h"
#include "VidivuVO/service/TypeFace.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/FontLoader.h"
#include "qtreader/common/src/service/Language.h"
#include "tests/VidivuVO/service/LibraryTestHome.h"

namespace {

// The user whose books the service lists; a book given another id, such as "u2", must not appear.
const QString kUser = QStringLiteral("u1");
// A system font file that tests copy or link; each test that needs it first asserts that it
// exists.
const char* const kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A home with loaded settings (the default interface font registered) and an empty library.
class UserTypeFaceServiceTest : public LibraryTestHome
{
protected:
    void SetUp() override
    {
        // Resources are initialised before the base SetUp, so the settings load with the default
        // interface font registered.
        ASSERT_TRUE(AppResourceService::initResources());
        LibraryTestHome::SetUp();
        clearUserBooks();
    }

    void TearDown() override
    {
        clearUserBooks();
        LibraryTestHome::TearDown();
    }

    // A shelf item of the user's library; `file` (when given) is copied to the storage folder.
    FileEntity* addBook(const QString& name, int fileType, bool downloaded, const QString& file = QString(),
                        const QString& userId = kUser)
    {
        auto* book = new FileEntity;
        book->userId = userId;
        // Ids count up from 1 per test, so each book gets its own key in userBookIdMap.
        book->bookId = nextId++;
        book->bookName = name;
        book->fileType = fileType;
        book->isDownLoad = downloaded ? 1 : 0;
        book->bookPath = bookFilePath(name + QStringLiteral(".ttf"));
        if (!file.isEmpty()) {
            // userFilePath turns the stored bookPath into the file on disk that the service reads;
            // its folder is created before the copy.
            QDir().mkpath(QFileInfo(userFilePath(book->bookPath)).absolutePath());
            EXPECT_TRUE(QFile::copy(file, userFilePath(book->bookPath)));
        }
        // The book goes into both the list and the map under the lock, since the service reads
        // them from pool threads.
        QMutexLocker lock(&libraryMutex);
        userBookList.append(book);
        userBookIdMap.insert(book->bookId, book);
        return book;
    }

    // Loads the list and waits for finish().
    void load()
    {
        UserTypeFaceService service(kUser, &pool);
        QSignalSpy finished(&service, &UserTypeFaceService::finish);
        service.loadTypeFaces();
        // finish comes from work on the pool, and the spy's wait runs the event loop so the signal
        // can be delivered.
        ASSERT_TRUE(finished.wait(30000));
    }

    static QStringList families()
    {
        QStringList result;
        for (TypeFace* face : typeFaceList()) {
            result << face->family;
        }
        return result;
    }

    QThreadPool pool;
    qint64 nextId = 1;
};

TEST_F(UserTypeFaceServiceTest, WithoutFontFilesTheResourceFacesComeFirstThenChineseThenOthers)
{
    // A book of file type 5 adds no entry, unlike the type 2 books below, so the list opens with
    // the resource faces.
    addBook(QStringLiteral("a book"), 5, true);
    load();
    const QList<TypeFace*>& list = typeFaceList();
    ASSERT_GT(list.size(), 3);
    EXPECT_EQ(list.at(0)->name, QStringLiteral("Song"));
    EXPECT_EQ(list.at(1)->name, QStringLiteral("Kai"));
    EXPECT_EQ(list.at(2)->name, QStringLiteral("FangSong"));
    QStringList resourceFamilies;
    for (const QString& file : UserTypeFaceService::resourceFontFiles()) {
        resourceFamilies << loadFontFamilyFromFile(file);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(list.at(i)->family.isEmpty());
        EXPECT_EQ(list.at(i)->family, resourceFamilies.at(i));
        EXPECT_EQ(list.at(i)->value1, 1);
        EXPECT_EQ(list.at(i)->value2, 0);
    }

    const QStringList all = families();
    const QString defaultFamily = AppConfigService::defaultFamily();
    ASSERT_FALSE(defaultFamily.isEmpty());
    // The default family is left out even where the font database lists it.
    EXPECT_FALSE(all.contains(defaultFamily));
    for (const QString& family : resourceFamilies) {
        EXPECT_EQ(all.count(family), 1) << family.toStdString();
    }
    // No family appears twice, so a resource family that the database also lists shows up only at
    // its resource position.
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), all.size());

    // The rest: families for Simplified Chinese first, then every other family, in the database's order.
    QFontDatabase database;
    const QStringList chinese = database.families(QFontDatabase::SimplifiedChinese);
    QStringList expected;
    for (const QString& family : chinese) {
        if (family != defaultFamily && !resourceFamilies.contains(family)) {
            expected << family;
        }
    }
    for (const QString& family : database.families()) {
        if (!chinese.contains(family) && family != defaultFamily && !resourceFamilies.contains(family)) {
            expected << family;
        }
    }
    // Everything after the three resource faces must match this exact order, built from the same
    // database.
    EXPECT_EQ(all.mid(3), expected);
    for (TypeFace* face : list.mid(3)) {
        EXPECT_EQ(face->name, face->family);
    }
}

TEST_F(UserTypeFaceServiceTest, UserFontFilesComeFirstWithTheUndownloadedSuffix)
{
    ASSERT_TRUE(QFile::exists(kSystemFont));
    const QString broken = QString::fromStdString(m_home.writeFile("broken.ttf", "not a font"));
    // One book per case: not downloaded, a loadable copy, a file that is not a font, a book with
    // no file, and another user's book.
    addBook(QStringLiteral("Remote Font"), 2, false);
    addBook(QStringLiteral("Local Font"), 2, true, QString::fromLatin1(kSystemFont));
    addBook(QStringLiteral("Broken Font"), 2, true, broken);
    addBook(QStringLiteral("Missing Font"), 2, true);
    addBook(QStringLiteral("Other User Font"), 2, false, QString(), QStringLiteral("u2"));
    load();
    const QList<TypeFace*>& list = typeFaceList();
    ASSERT_GT(list.size(), 7);
    // A book not downloaded keeps its name plus two spaces and the suffix, and that text is also
    // its family.
    EXPECT_EQ(list.at(0)->name, QStringLiteral("Remote Font  unDownload"));
    EXPECT_EQ(list.at(0)->family, list.at(0)->name);
    // A loadable file is listed under the family read from it, not under the book name "Local
    // Font".
    EXPECT_EQ(list.at(1)->family, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(list.at(1)->name, QStringLiteral("DejaVu Sans"));
    // A file that fails to load and a file that does not exist both fall back to the suffixed
    // name, like a book that was never downloaded.
    EXPECT_EQ(list.at(2)->name, QStringLiteral("Broken Font  unDownload"));
    EXPECT_EQ(list.at(3)->name, QStringLiteral("Missing Font  unDownload"));
    EXPECT_EQ(list.at(4)->name, QStringLiteral("Song"));
    EXPECT_FALSE(families().contains(QStringLiteral("Other User Font  unDownload")));
}

TEST_F(UserTypeFaceServiceTest, AFontFileOutsideTheStorageFolderIsNeverLoaded)
{
    ASSERT_TRUE(QFile::exists(kSystemFont));
    const QString outside = QString::fromStdString(m_home.filePath("outside.ttf"));
    ASSERT_TRUE(QFile::copy(QString::fromLatin1(kSystemFont), outside));
    FileEntity* climbing = addBook(QStringLiteral("Climbing Font"), 2, true);
    // Both paths reach a valid font outside the storage folder, one through ".." segments and one
    // through a symbolic link, yet both are listed with the suffix, so neither file was loaded.
    climbing->bookPath = QStringLiteral("/reader/bp/../../../outside.ttf");
    FileEntity* linked = addBook(QStringLiteral("Linked Font"), 2, true);
    ASSERT_TRUE(QFile::link(outside, userFilePath(linked->bookPath)));
    load();
    const QList<TypeFace*>& list = typeFaceList();
    ASSERT_GT(list.size(), 2);
    EXPECT_EQ(list.at(0)->name, QStringLiteral("Climbing Font  unDownload"));
    EXPECT_EQ(list.at(1)->name, QStringLiteral("Linked Font  unDownload"));
}

TEST_F(UserTypeFaceServiceTest, SuffixIsTranslated)
{
    addBook(QStringLiteral("Remote"), 2, false);
    Language::initLanguageMap();
    Language::installLanguage(Language::English);
    load();
    // With English installed, the suffix reads "  (not downloaded)" instead of "  unDownload".
    EXPECT_EQ(typeFaceList().at(0)->name, QStringLiteral("Remote  (not downloaded)"));
}

TEST_F(UserTypeFaceServiceTest, ABookDeletedBeforeTheRebuildIsSkippedAndARebuildReplacesTheList)
{
    FileEntity* gone = addBook(QStringLiteral("Gone"), 2, false);
    UserTypeFaceService service(kUser, &pool);
    QSignalSpy finished(&service, &UserTypeFaceService::finish);
    service.loadTypeFaces();
    // The loader has reported, but its report is still queued: the book leaves the library meanwhile.
    pool.waitForDone();
    {
        QMutexLocker lock(&libraryMutex);
        // Removed under the lock and then deleted, so the queued report must cope with a book that
        // no longer exists.
        removeBookFromLibrary(gone);
    }
    delete gone;
    ASSERT_TRUE(finished.wait(30000));
    // "Song" at the top shows that the deleted book left no entry.
    EXPECT_EQ(typeFaceList().at(0)->name, QStringLiteral("Song"));

    const int size = typeFaceList().size();
    load();
    // A second load gives the same size, so a rebuild replaces the list rather than appending to
    // it.
    EXPECT_EQ(typeFaceList().size(), size);
}

} // namespace
