#ifndef READCORE_QTREADER_COMMON_SRC_SERVICE_APPCONFIGSERVICE_H
#define READCORE_QTREADER_COMMON_SRC_SERVICE_APPCONFIGSERVICE_H

#include <memory>

#include <QPoint>
#include <QSize>
#include <QString>

class BookPathStore;
class QSettings;
class SettingService;

// "MAC" when the toolkit's product type is "osx" or "macos", "WINDOWS" when it is "windows", "UnKnow" otherwise.
// Also the terminal type of web requests.
QString getSystemType();

// The system type for a given product type text (exact, case-sensitive comparisons); getSystemType() applies it
// to the running system's product type.
QString systemTypeOfProduct(const QString& productType);

// "/" on every system: every path of the program is built as text with this separator.
QString getPathSeparator();

// The data folder, the application settings file "AppConfig.ini" and the storage location of the shelf's files.
//
// The data root is H/.lumivel/ (H: the home folder of QStandardPaths); configuration, logs and the database live
// below it. The storage location (setting "UserFilePathKey") is the movable root of the shelf's own copies; its
// sub paths (books, covers, sounds, parse data) and the database path are process-wide values, empty until
// loadSettings() has run.
//
// Thread-safety: the static getters may be called from any thread; the process-wide values are guarded by an
// internal lock, so a reader always sees a whole value. The instance (constructor, loadSettings, getters and
// setters of the cached settings) belongs to the interface thread.
// Ownership: the instance owns its QSettings and SettingService.
class AppConfigService
{
public:
    // Opens "AppConfig.ini" in the configuration folder. On Windows the configuration folder is created and an
    // "AppConfig.ini" in the program's folder is moved there when the configuration folder has none. A missing
    // file is logged ("File not exist : " + path); every key then reads as its default until the first write.
    AppConfigService();
    ~AppConfigService();
    AppConfigService(const AppConfigService&) = delete;
    AppConfigService& operator=(const AppConfigService&) = delete;

    // The data root H + "/" + ".lumivel" + "/"; created with all parents when missing, readable by its owner only.
    static QString dataRoot();
    // Makes the data root its owner's only (0700) and the database file and the four INI files (created empty
    // when missing) readable and writable by their owner only (0600): they hold the user's token and the
    // signing salt. Run by loadSettings().
    static void makeDataPrivate();
    // The same text as dataRoot(), never creating anything.
    static QString homeDataRoot();
    // dataRoot() + "/config/" (the doubled separator names the same folder).
    static QString configDir();
    static QString appConfigFilePath();
    static QString readerConfigFilePath();
    static QString readerPositionFilePath();
    static QString userConfigFilePath();
    // dataRoot() + "/" + "log/" + "Lumivel" + ("_" + n when n > 0) + ".log"; creates the log folder when missing.
    static QString logFilePath(int n);
    // The one SQLite database file, dataRoot() + "/" + "data"; empty until loadSettings().
    static QString databasePath();
    // The storage location; empty until loadSettings().
    static QString storageLocation();
    // "c:\.lumivel": the default storage location on Windows.
    static QString windowsDefaultStorageLocation();
    // Storage sub paths, relative to the storage location; empty until loadSettings():
    // "reader/bp/", "reader/btp/", "reader/audio/" and "/reader/bookdata/".
    static QString bookFilePath();
    static QString bookImagePath();
    static QString audioPath();
    static QString bookDataPath();
    // storageLocation() + "/" + bookImagePath().
    static QString bookImageFolder();
    // getSystemType(), or the type set by setSystemTypeForTest().
    static QString systemType();
    // The display name of a terminal type ("WINDOWS" -> "Windows", ...); "未知" for any text not in the table.
    static QString platformName(const QString& terminalType);
    // The family name of the default interface font registered by loadSettings(); empty before, or when the
    // font could not be registered.
    static QString defaultFamily();
    // The resource file of the default interface font.
    static QString defaultFontFile();

    // Cached settings of group "app" (valid after loadSettings()).
    int loginMode() const { return m_loginMode; }
    QString currentThemeName() const { return m_currentThemeName; }
    int currentLanguage() const { return m_currentLanguage; }
    int scrollBarWidth() const { return m_scrollBarWidth; }
    bool scrollBarIsShow() const { return m_scrollBarIsShow; }
    int fontSize() const { return m_fontSize; }
    // The stored "FontFamily", or defaultFamily() when none is stored.
    QString fontFamily() const { return m_fontFamily; }
    QString lastSelectFilePath() const { return m_lastSelectFilePath; }
    QPoint userWindowPos() const { return m_userWindowPos; }
    QSize userWindowSize() const { return m_userWindowSize; }

    // Each setter stores the value and writes its key at once.
    void setLoginMode(int mode);
    void setCurrentThemeName(const QString& name);
    void setLastSelectFilePath(const QString& path);
    void setCurrentLanguage(int language);
    void setScrollBarWidth(int width);
    void setScrollBarIsShow(bool show);
    void setFontFamily(const QString& family);
    void setUserWindowPos(const QPoint& pos);
    void setUserWindowSize(const QSize& size);
    // Makes `location` the storage location of the whole process and writes "UserFilePathKey"; moves no file.
    // A location containing "?" (the archive member delimiter of book paths) is refused: false, nothing changes.
    // A new location is announced through StorageLocationNotifier.
    [[nodiscard]] bool setStorageLocation(const QString& location);

    // Makes the data private (makeDataPrivate), reads every key of group "app", registers the default interface font,
    // sets the database path and the storage sub paths, chooses the storage location on the first start
    // (initStorageLocation) and creates the four storage folders. `books` is the library's book table whose stored
    // paths are made relative on the first start (relativizeBookPaths); null skips that step. A version code of 60
    // deletes the database file once. Called once, on the interface thread, before any other service runs.
    void loadSettings(int versionCode, BookPathStore* books = nullptr);

    // The first-start choice of the storage location; does nothing when one is set. On Windows the storage
    // location becomes windowsDefaultStorageLocation() and the old book and cover folders move there; elsewhere
    // it is the data root. Writes "UserFilePathKey" and relativizes the stored book paths.
    void initStorageLocation(BookPathStore* books);

    // Every stored book path that starts with the data root (after "//" became "/") is rewritten to start with
    // the root's final "/" and its row is updated; other rows stay. Null `books` does nothing.
    static void relativizeBookPaths(BookPathStore* books);

    // Test seams. An empty text restores the real value.
    static void setSystemTypeForTest(const QString& systemType);
    static void setWindowsDefaultStorageLocationForTest(const QString& location);
    static void setProgramFolderForTest(const QString& folder);

private:
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<SettingService> m_setting;
    int m_loginMode = 1;
    QString m_currentThemeName;
    int m_currentLanguage = 0;
    int m_scrollBarWidth = 8;
    bool m_scrollBarIsShow = false;
    int m_fontSize = 12;
    QString m_fontFamily;
    QString m_lastSelectFilePath;
    QPoint m_userWindowPos;
    QSize m_userWindowSize;
};

#endif // READCORE_QTREADER_COMMON_SRC_SERVICE_APPCONFIGSERVICE_H
