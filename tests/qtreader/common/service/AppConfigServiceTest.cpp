/*
 * Tests the configuration service against a fresh temporary home folder, with its data under
 * .lumivel and its INI files under .lumivel/config. Each test builds a service and calls
 * loadSettings with a version number. It then checks the static path getters, the instance
 * getters, and the INI file read back through QSettings. Several tests start a second service to
 * see what the next start reads from disk. A memory book store stands in for the database so that
 * path rewriting can be counted. A last plain test pins the system-type and platform-name tables.
 */
#include "qtreader/common/src/service/AppConfigService.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "VidivuVO/resources/AppResourceService.h"
#include "qtreader/common/src/service/BookPathStore.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/StorageLocationNotifier.h"
#include "tests/support/TestFiles.h"

namespace {

// A book table held in memory: records which rows were written back.
class MemoryBookStore : public BookPathStore
{
public:
    // One book as the store keeps it; bookId and userId together pick the row an update writes to.
    struct Row
    {
        QString userId;
        qint64 bookId;
        QString bookPath;
    };

    // Each call builds a new list of new entities copied from rows, so the service's edits touch
    // rows only through updateBookByUserId; nothing here deletes what it allocates.
    QList<FileEntity*>* loadAllBooks() override
    {
        auto* books = new QList<FileEntity*>;
        for (const Row& row : rows) {
            auto* book = new FileEntity;
            book->userId = row.userId;
            book->bookId = row.bookId;
            book->bookPath = row.bookPath;
            books->append(book);
        }
        return books;
    }

    // Counts every call, even one that matches no row, so a test can tell how many books the
    // service chose to write back; only bookPath is copied.
    void updateBookByUserId(FileEntity* book, const QString& userId) override
    {
        ++updates;
        for (Row& row : rows) {
            if (row.bookId == book->bookId && row.userId == userId) {
                row.bookPath = book->bookPath;
            }
        }
    }

    QList<Row> rows;
    // Number of write-backs over the object's life; it is not reset between the two starts of the
    // relativizing test.
    int updates = 0;
};

class AppConfigServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Nothing may read the home folder before HOME points at the temporary folder.
        m_oldHome = qgetenv("HOME");
        // The fixture's TempFolder exists already here, since members are built before SetUp runs.
        qputenv("HOME", QByteArray::fromStdString(m_home.path()));
        // A failed resource setup stops the test before any service is created.
        ASSERT_TRUE(AppResourceService::initResources());
    }

    // The test overrides are set on the class, not on an instance, so an empty string resets each
    // one before the next test; HOME is restored last.
    void TearDown() override
    {
        // Each later test starts with the host's own system type.
        AppConfigService::setSystemTypeForTest(QString());
        AppConfigService::setWindowsDefaultStorageLocationForTest(QString());
        AppConfigService::setProgramFolderForTest(QString());
        qputenv("HOME", m_oldHome);
    }

    QString home() const { return QString::fromStdString(m_home.path()); }
    // Ends with a slash, so paths the service builds as the root plus "/config/" are expected with
    // the separator doubled, compared as exact strings.
    QString root() const { return home() + "/.lumivel/"; }

    // Reads the file directly, not through the service, so a test sees what actually reached the
    // disk.
    QSettings appConfigFile() const { return QSettings(root() + "config/AppConfig.ini", QSettings::IniFormat); }

    TempFolder m_home;
    QByteArray m_oldHome;
};

TEST_F(AppConfigServiceTest, FirstStartCreatesFoldersAndReadsDefaults)
{
    AppConfigService config;
    // 74 is the usual version; DatabaseIsResetOnceOnlyByVersionSixty shows that it leaves the
    // database file alone.
    config.loadSettings(74);

    EXPECT_EQ(AppConfigService::dataRoot(), root());
    EXPECT_EQ(AppConfigService::configDir(), root() + "/config/");
    EXPECT_EQ(AppConfigService::appConfigFilePath(), root() + "/config/AppConfig.ini");
    EXPECT_EQ(AppConfigService::readerConfigFilePath(), root() + "/config/ReaderConfig.ini");
    EXPECT_EQ(AppConfigService::readerPositionFilePath(), root() + "/config/ReaderPosition.ini");
    EXPECT_EQ(AppConfigService::userConfigFilePath(), root() + "/config/UserConfig.ini");
    EXPECT_EQ(AppConfigService::databasePath(), root() + "/data");
    // Index 0 has no suffix; any other index n is appended as "_n", as 3 shows.
    EXPECT_EQ(AppConfigService::logFilePath(0), root() + "/log/Lumivel.log");
    EXPECT_EQ(AppConfigService::logFilePath(3), root() + "/log/Lumivel_3.log");
    EXPECT_TRUE(QFileInfo(root() + "log").isDir());

    // Not on Windows: the storage location is the data folder itself.
    EXPECT_EQ(AppConfigService::storageLocation(), root());
    // These four are relative to the storage location; only bookDataPath carries a leading slash.
    EXPECT_EQ(AppConfigService::bookFilePath(), "reader/bp/");
    EXPECT_EQ(AppConfigService::bookImagePath(), "reader/btp/");
    EXPECT_EQ(AppConfigService::audioPath(), "reader/audio/");
    EXPECT_EQ(AppConfigService::bookDataPath(), "/reader/bookdata/");
    // Unlike bookImagePath, this one is absolute, built on the storage location.
    EXPECT_EQ(AppConfigService::bookImageFolder(), root() + "/reader/btp/");
    for (const char* folder : {"reader/bp", "reader/btp", "reader/audio", "reader/bookdata", "config"}) {
        SCOPED_TRACE(folder);
        EXPECT_TRUE(QFileInfo(root() + folder).isDir());
    }

    // With no INI file yet, every getter falls back to its default.
    EXPECT_EQ(config.loginMode(), 1);
    EXPECT_EQ(config.currentThemeName(), "day");
    EXPECT_EQ(config.lastSelectFilePath(), "");
    EXPECT_EQ(config.currentLanguage(), 0);
    EXPECT_EQ(config.scrollBarWidth(), 8);
    EXPECT_FALSE(config.scrollBarIsShow());
    EXPECT_EQ(config.fontSize(), 12);
    EXPECT_EQ(config.userWindowPos(), QPoint(100, 100));
    EXPECT_EQ(config.userWindowSize(), QSize(1200, 768));
    // Checked first so that the family comparison below cannot pass on two empty strings.
    EXPECT_FALSE(AppConfigService::defaultFamily().isEmpty());
    EXPECT_EQ(config.fontFamily(), AppConfigService::defaultFamily());

    // Only the chosen storage location was written; the default family stays in memory.
    QSettings file = appConfigFile();
    EXPECT_TRUE(QFileInfo::exists(root() + "config/AppConfig.ini"));
    EXPECT_EQ(file.value("app/UserFilePathKey").toString(), root());
    // Absent keys show that the defaults were not written back on first start.
    EXPECT_FALSE(file.contains("app/FontFamily"));
    EXPECT_FALSE(file.contains("app/DataBaseDeleteFinish"));
}

TEST_F(AppConfigServiceTest, SettersWriteAtOnceAndTheNextStartReadsThem)
{
    const QString storage = home() + "/shelf";
    {
        AppConfigService config;
        config.loadSettings(74);
        config.setLoginMode(2);
        config.setCurrentThemeName("night");
        config.setLastSelectFilePath("/books");
        config.setCurrentLanguage(2);
        config.setScrollBarWidth(12);
        config.setScrollBarIsShow(true);
        config.setFontFamily("Some Family");
        config.setUserWindowPos(QPoint(7, 9));
        config.setUserWindowSize(QSize(800, 600));
        // The location lies outside the data root; a refusal would make all later checks
        // meaningless, hence ASSERT.
        ASSERT_TRUE(config.setStorageLocation(storage));
        EXPECT_EQ(AppConfigService::storageLocation(), storage);
        // Written before the object goes away.
        EXPECT_EQ(appConfigFile().value("app/CurrentThemeName").toString(), "night");
    }
    // A fresh service that reads only what the setters wrote.
    AppConfigService config;
    config.loadSettings(74);
    EXPECT_EQ(config.loginMode(), 2);
    EXPECT_EQ(config.currentThemeName(), "night");
    EXPECT_EQ(config.lastSelectFilePath(), "/books");
    EXPECT_EQ(config.currentLanguage(), 2);
    EXPECT_EQ(config.scrollBarWidth(), 12);
    EXPECT_TRUE(config.scrollBarIsShow());
    EXPECT_EQ(config.fontFamily(), "Some Family");
    EXPECT_EQ(config.userWindowPos(), QPoint(7, 9));
    EXPECT_EQ(config.userWindowSize(), QSize(800, 600));
    EXPECT_EQ(AppConfigService::storageLocation(), storage);
    // Accepting the location also created the reader folders under it.
    EXPECT_TRUE(QFileInfo(storage + "/reader/bp").isDir());
}

TEST_F(AppConfigServiceTest, StorageLocationWithQuestionMarkIsRefused)
{
    AppConfigService config;
    config.loadSettings(74);
    // A path containing "?" is refused before anything changes.
    EXPECT_FALSE(config.setStorageLocation(home() + "/a?b"));
    // Both the static location and the stored key keep the first-start choice.
    EXPECT_EQ(AppConfigService::storageLocation(), root());
    EXPECT_EQ(appConfigFile().value("app/UserFilePathKey").toString(), root());

    // A stored location with "?" is not used: the first-start choice is made again.
    {
        // Closing this scope destroys the QSettings object, which writes the value to disk before
        // the next service reads it.
        QSettings file = appConfigFile();
        file.setValue("app/UserFilePathKey", home() + "/x?y");
    }
    AppConfigService next;
    // The stored value is dropped and the data root is chosen and written again.
    next.loadSettings(74);
    EXPECT_EQ(AppConfigService::storageLocation(), root());
    EXPECT_EQ(appConfigFile().value("app/UserFilePathKey").toString(), root());
}

TEST_F(AppConfigServiceTest, ANewStorageLocationIsAnnouncedWithThePreviousOne)
{
    AppConfigService config;
    config.loadSettings(74);
    QStringList announced;
    // The connection has holder as its context, so it is dropped when holder is destroyed and the
    // lambda never runs after announced is gone.
    QObject holder;
    QObject::connect(StorageLocationNotifier::instance(), &StorageLocationNotifier::storageLocationChanged, &holder,
                     [&announced](const QString& previous, const QString& location) {
                         announced << previous + QStringLiteral(" -> ") + location;
                     });
    const QString moved = home() + "/moved";
    const struct
    {
        const char* name;
        QString location;
        bool accepted;
    } kCases[] = {
        {"a new location", moved, true},
        {"the same location again", moved, true},
        {"a refused location", home() + "/a?b", false},
        {"back to the data root", root(), true},
    };
    // Order matters: each case starts from the location the previous case left.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(config.setStorageLocation(c.location), c.accepted);
    }
    // Four calls make two announcements: repeating the current location and the refused path send
    // nothing, and each message holds the previous location first.
    EXPECT_EQ(announced, QStringList({root() + " -> " + moved, moved + " -> " + root()}));
}

TEST_F(AppConfigServiceTest, FirstStartRelativizesOnlyPathsBelowTheDataRoot)
{
    MemoryBookStore store;
    store.rows = {
        {"7", 1, root() + "/reader/bp/a.epub"}, // doubled separator, below the root
        {"-1", 2, root() + "reader/btp/c.jpg"}, // below the root
        {"7", 3, "/elsewhere" + root() + "reader/bp/b.epub"}, // holds the root, but not at the start
        {"7", 4, "/reader/bp/d.epub"}, // already relative
    };
    AppConfigService config;
    // The store is passed only here; without it the service has no book paths to rewrite.
    config.loadSettings(74, &store);
    // The root prefix ending in "/.lumivel/" is cut, leaving "/reader/bp/a.epub"; in the next row,
    // a leading slash is added to "reader/btp/c.jpg".
    EXPECT_EQ(store.rows[0].bookPath, "/reader/bp/a.epub");
    EXPECT_EQ(store.rows[1].bookPath, "/reader/btp/c.jpg");
    // A root that appears later in the path is not a prefix, so the row is left unchanged.
    EXPECT_EQ(store.rows[2].bookPath, "/elsewhere" + root() + "reader/bp/b.epub");
    EXPECT_EQ(store.rows[3].bookPath, "/reader/bp/d.epub");
    // Only the two rewritten rows were written back; the unchanged rows cost no update.
    EXPECT_EQ(store.updates, 2);

    // Second start: the storage location is set, nothing is relativized again.
    store.rows[3].bookPath = root() + "reader/bp/late.epub";
    // The stored storage location marks this as a later start, so the absolute path added above
    // survives.
    AppConfigService next;
    next.loadSettings(74, &store);
    EXPECT_EQ(store.rows[3].bookPath, root() + "reader/bp/late.epub");
    EXPECT_EQ(store.updates, 2);
}

TEST_F(AppConfigServiceTest, FirstWindowsStartMovesOldFoldersToTheDefaultStorage)
{
    TempFolder programFolder;
    TempFolder drive;
    const QString defaultStorage = QString::fromStdString(drive.filePath("lumivel"));
    // These overrides make the service follow its Windows path on any host; TearDown resets them.
    AppConfigService::setSystemTypeForTest("WINDOWS");
    AppConfigService::setWindowsDefaultStorageLocationForTest(defaultStorage);
    AppConfigService::setProgramFolderForTest(QString::fromStdString(programFolder.path()));
    // An INI file left in the program folder, which the first Windows start takes over.
    programFolder.writeFile("AppConfig.ini", "[app]\nCurrentThemeName=night\n");
    m_home.writeFile(".lumivel/reader/bp/book.epub", "epub");
    m_home.writeFile(".lumivel/reader/btp/cover.jpg", "jpg");
    m_home.writeFile(".lumivel/reader/bookdata/1/cache", "cache");
    m_home.writeFile(".lumivel/xhtml.temp", "temp");

    // The program-folder INI is already gone after construction alone, before loadSettings runs.
    AppConfigService config;
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(programFolder.filePath("AppConfig.ini"))));
    config.loadSettings(74);

    // The theme from the old program-folder file is now the current setting.
    EXPECT_EQ(config.currentThemeName(), "night");
    EXPECT_EQ(AppConfigService::storageLocation(), defaultStorage);
    EXPECT_EQ(appConfigFile().value("app/UserFilePathKey").toString(), defaultStorage);
    // Books and covers moved to the new storage; the audio and bookdata folders exist there even
    // when empty.
    EXPECT_TRUE(QFileInfo::exists(defaultStorage + "/reader/bp/book.epub"));
    EXPECT_TRUE(QFileInfo::exists(defaultStorage + "/reader/btp/cover.jpg"));
    EXPECT_TRUE(QFileInfo(defaultStorage + "/reader/audio").isDir());
    EXPECT_TRUE(QFileInfo(defaultStorage + "/reader/bookdata").isDir());
    // The old reader folders and the temp file were removed from the home data folder.
    EXPECT_FALSE(QFileInfo::exists(root() + "reader/bp"));
    EXPECT_FALSE(QFileInfo::exists(root() + "reader/bookdata"));
    EXPECT_FALSE(QFileInfo::exists(root() + "xhtml.temp"));
    // Configuration and database stay in the home data folder.
    EXPECT_EQ(AppConfigService::databasePath(), root() + "/data");
}

TEST_F(AppConfigServiceTest, DatabaseIsResetOnceOnlyByVersionSixty)
{
    {
        AppConfigService config;
        config.loadSettings(74);
    }
    const QString database = root() + "data";
    // A fake database file whose presence shows whether a reset happened.
    m_home.writeFile(".lumivel/data", "db");
    AppConfigService second;
    // Version 74 keeps the file.
    second.loadSettings(74);
    EXPECT_TRUE(QFileInfo::exists(database));

    AppConfigService third;
    // Version 60 deletes the file and records the reset in the config.
    third.loadSettings(60);
    EXPECT_FALSE(QFileInfo::exists(database));
    EXPECT_TRUE(appConfigFile().value("app/DataBaseDeleteFinish").toBool());

    m_home.writeFile(".lumivel/data", "db");
    AppConfigService fourth;
    // The flag is set, so a second start at 60 keeps the new file.
    fourth.loadSettings(60);
    EXPECT_TRUE(QFileInfo::exists(database));
}

TEST_F(AppConfigServiceTest, TheDataFolderAndTheFilesWithSecretsAreTheOwnersOnly)
{
    // An earlier run left the folder and the settings readable by everybody.
    m_home.writeFile(".lumivel/config/AppConfig.ini", "[app]\nApiSignSalt=salt\n");
    // Widens the folder's mode so the test can see the start narrow it again.
    QFile::setPermissions(root(), QFile::permissions(root()) | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(root() + "config/AppConfig.ini",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    AppConfigService config;
    config.loadSettings(74);
    // Written after the start: the settings layer and the database keep the files private.
    config.setLoginMode(2);
    {
        // The file is created through SQLite, as the application's database layer would create it,
        // and then checked for its mode.
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("private_test"));
        database.setDatabaseName(AppConfigService::databasePath());
        ASSERT_TRUE(database.open());
        QSqlQuery(database).exec(QStringLiteral("CREATE TABLE t (a INTEGER)"));
        database.close();
    }
    // Removed only after the scope ends, once no QSqlDatabase copy of the connection is alive.
    QSqlDatabase::removeDatabase(QStringLiteral("private_test"));

    // The lower nine permission bits, or 0xFFFF when stat fails, so a missing file never matches
    // 0600 or 0700.
    const auto mode = [](const QString& path) {
        struct stat info
        {
        };
        return ::stat(path.toLocal8Bit().constData(), &info) == 0 ? (info.st_mode & 0777) : 0xFFFFu;
    };
    EXPECT_EQ(mode(root()), 0700u);
    for (const char* file : {"data", "config/AppConfig.ini", "config/UserConfig.ini", "config/ReaderPosition.ini",
                             "config/ReaderConfig.ini"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(mode(root() + file), 0600u);
    }
    // The mode changed, but the file was not rewritten empty.
    EXPECT_EQ(appConfigFile().value("app/ApiSignSalt").toString(), QStringLiteral("salt")) << "contents kept";
}

TEST(AppConfigServiceSystemTest, SystemTypeAndPlatformNames)
{
    const struct
    {
        const char* product;
        const char* type;
    } kTypes[] = {{"windows", "WINDOWS"}, {"osx", "MAC"},       {"macos", "MAC"},
                  {"Windows", "UnKnow"},  {"debian", "UnKnow"}, {"", "UnKnow"}};
    for (const auto& row : kTypes) {
        SCOPED_TRACE(row.product);
        EXPECT_EQ(systemTypeOfProduct(row.product), row.type);
    }
    // These pin the host the test runs on: not Windows or Mac, with a slash as separator, and the
    // fixed Windows default when no override is set.
    EXPECT_EQ(getSystemType(), "UnKnow");
    EXPECT_EQ(AppConfigService::systemType(), "UnKnow");
    EXPECT_EQ(getPathSeparator(), "/");
    EXPECT_EQ(AppConfigService::windowsDefaultStorageLocation(), "c:\\.lumivel");

    const struct
    {
        const char* terminal;
        const char* name;
    } kNames[] = {{"ANDROID_PHONE", "Android"}, {"IOS_PHONE", "iPhone"},       {"WINDOWS", "Windows"}, {"MAC", "Mac"},
                  {"IOS_PAD", "iPad"},          {"ANDROID_PAD", "AndroidPad"}, {"WEB", "AndroidPad"},  {"", "未知"},
                  {"windows", "未知"}};
    for (const auto& row : kNames) {
        SCOPED_TRACE(row.terminal);
        EXPECT_EQ(AppConfigService::platformName(row.terminal), QString::fromUtf8(row.name));
    }
}

} // namespace
