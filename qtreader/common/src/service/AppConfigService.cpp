/*
 * Holds the program's settings and paths at two levels. Process-wide path values sit in one
 * never-destroyed struct behind a read-write lock and are reached only through readValue and
 * writeValue. Each instance caches the "app" settings, and each setter writes its value through to
 * the INI file at once. The constructor opens the INI file, moving an old Windows copy first, and
 * loadSettings() must run next. loadSettings() restricts file permissions, reads the keys,
 * registers the default font and publishes the database path and sub paths. On a first start it
 * then chooses the storage location, which may move old folders and relativize stored book paths
 * through BookPathStore, and creates the storage folders.
 */
#include "qtreader/common/src/service/AppConfigService.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QVariant>
#include <QWriteLocker>

#include "qtreader/common/src/service/BookPathStore.h"
#include "qtreader/common/src/service/FileEntity.h"
#include "qtreader/common/src/service/FontLoader.h"
#include "qtreader/common/src/service/SettingService.h"
#include "qtreader/common/src/service/StorageLocationNotifier.h"

namespace {

// The data folder below the home folder; it is also the last part of the Windows default storage
// location.
const char* const kDataFolderName = ".lumivel";
const char* const kAppConfigFileName = "AppConfig.ini";
const char* const kGroup = "app";

const char* const kLoginModeKey = "LoginModeKey";
const char* const kCurrentThemeNameKey = "CurrentThemeName";
const char* const kLastSelectFilePathKey = "LastSelectFilePath";
const char* const kCurrentLanguageKey = "CurrentLanguage";
const char* const kScrollBarWidthKey = "ScrollBarWith";
const char* const kScrollBarIsShowKey = "ScrollBarIsShow";
const char* const kFontSizeKey = "FontSize";
const char* const kFontFamilyKey = "FontFamily";
const char* const kUserWindowPosKey = "UserWindowPosKey";
const char* const kUserWindowSizeKey = "UserWindowSizeKey";
const char* const kUserFilePathKey = "UserFilePathKey";
// Set to true only after the version-reset removal of the database file succeeded; this code never
// clears it.
const char* const kDataBaseDeleteFinishKey = "DataBaseDeleteFinish";

// The only version whose start-up deleted the database file once.
const int kDatabaseResetVersion = 60;

// Values shared by the whole process. Written on the interface thread (settings load, storage setter), read by
// background tasks as well, so every access goes through the lock.
struct ProcessValues
{
    QReadWriteLock lock;
    QString storageLocation;
    QString databasePath;
    QString bookFilePath;
    QString bookImagePath;
    QString audioPath;
    QString bookDataPath;
    QString defaultFamily;
    // Test seams.
    QString systemTypeOverride;
    QString windowsDefaultOverride;
    QString programFolderOverride;
};

// Never destroyed: background tasks may still read the values while static destructors run.
ProcessValues& processValues()
{
    // Allocated on first use. The function-local static is initialized exactly once, even when
    // threads race to make the first call.
    static ProcessValues* values = new ProcessValues;
    return *values;
}

// The pointer to member lets one helper read any field under the shared read lock. The string is
// returned by value while the lock is held, so a caller never sees a half-written value.
QString readValue(QString ProcessValues::*member)
{
    ProcessValues& values = processValues();
    QReadLocker lock(&values.lock);
    return values.*member;
}

// Counterpart of readValue: it takes the write lock, so readers wait until the assignment has
// finished.
void writeValue(QString ProcessValues::*member, const QString& value)
{
    ProcessValues& values = processValues();
    QWriteLocker lock(&values.lock);
    values.*member = value;
}

// The folder of the running executable, unless a test has set a non-empty override.
QString programFolder()
{
    const QString folder = readValue(&ProcessValues::programFolderOverride);
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() : folder;
}

// A path may end in "/": the folder it names, without the trailing separators.
QString withoutTrailingSeparator(QString path)
{
    // The size() > 1 test keeps a lone "/" intact. For example, "a/b//" becomes "a/b".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path;
}

// Moves a folder of the old data root to the new storage location; a failed move leaves it where it was.
void moveFolder(const QString& source, const QString& target)
{
    // Stripped so that QFileInfo(to).absolutePath() names the parent of the target rather than the
    // target itself. Only that parent is created, and the rename then creates the target.
    const QString from = withoutTrailingSeparator(source);
    const QString to = withoutTrailingSeparator(target);
    // Nothing to move, as on a fresh install; the target folder is not created either.
    if (!QFileInfo::exists(from)) {
        return;
    }
    QDir().mkpath(QFileInfo(to).absolutePath());
    if (!QDir().rename(from, to)) {
        // Only logged: initStorageLocation records the new location whether or not the move
        // worked.
        qDebug() << "AppConfigService::initStorageLocation move failed" << from << to;
    }
}

} // namespace

QString systemTypeOfProduct(const QString& productType)
{
    if (productType == QLatin1String("osx") || productType == QLatin1String("macos")) {
        return QStringLiteral("MAC");
    }
    if (productType == QLatin1String("windows")) {
        return QStringLiteral("WINDOWS");
    }
    return QStringLiteral("UnKnow");
}

QString getSystemType()
{
    return systemTypeOfProduct(QSysInfo::productType());
}

QString getPathSeparator()
{
    return QStringLiteral("/");
}

AppConfigService::AppConfigService()
{
    // Computing this path calls dataRoot(), which already creates the data root when it is
    // missing.
    const QString configPath = appConfigFilePath();
    if (systemType() == QLatin1String("WINDOWS")) {
        // The configuration folder must exist before the old file can be renamed into it.
        QDir().mkpath(configDir());
        const QString oldConfigPath = programFolder() + getPathSeparator() + kAppConfigFileName;
        // QFile::rename does not overwrite, so a configuration file already in the new folder wins
        // over the old one.
        if (!QFileInfo::exists(configPath) && QFileInfo::exists(oldConfigPath)) {
            QFile::rename(oldConfigPath, configPath);
        }
    }
    if (!QFileInfo::exists(configPath)) {
        qDebug().noquote() << "File not exist : " + configPath;
    }
    // Opened after the migration so that QSettings reads the moved file. m_setting is declared
    // after m_settings, so it is destroyed before the QSettings it wraps.
    m_settings = std::make_unique<QSettings>(configPath, QSettings::IniFormat);
    m_setting = std::make_unique<SettingService>(m_settings.get());
    m_setting->setGroup(QString::fromLatin1(kGroup));
}

AppConfigService::~AppConfigService() = default;

QString AppConfigService::homeDataRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::HomeLocation) + getPathSeparator() + kDataFolderName
        + getPathSeparator();
}

QString AppConfigService::dataRoot()
{
    const QString root = homeDataRoot();
    // Permissions are set here only when this call creates the folder; makeDataPrivate() applies
    // them again on every load.
    if (!QFileInfo::exists(root)) {
        QDir().mkpath(root);
        // The folder holds the user's token (database) and the signing salt (settings): its owner's only.
        QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return root;
}

void AppConfigService::makeDataPrivate()
{
    // dataRoot() runs first, so the root exists before its mode is changed.
    const QString root = dataRoot();
    QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Created here because the INI files listed below are created with plain QFile opens, which do
    // not create parent folders.
    QDir().mkpath(configDir());
    // Created empty when missing, so that the database layer and the settings layer (which keep the permissions
    // of a file they rewrite) never create them readable by others.
    const QString files[] = {root + getPathSeparator() + QStringLiteral("data"), appConfigFilePath(),
                             userConfigFilePath(), readerPositionFilePath(), readerConfigFilePath()};
    for (const QString& path : files) {
        if (!QFileInfo::exists(path)) {
            QFile file(path);
            // A failed open leaves the file missing; the setPermissions call below then fails too,
            // and nothing is reported.
            if (file.open(QIODevice::WriteOnly)) {
                file.close();
            }
        }
        // Applied to existing files as well, so a file that others could read is narrowed again on
        // every load.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
}

QString AppConfigService::configDir()
{
    return dataRoot() + QStringLiteral("/config/");
}

QString AppConfigService::appConfigFilePath()
{
    return configDir() + kAppConfigFileName;
}

QString AppConfigService::readerConfigFilePath()
{
    return configDir() + QStringLiteral("ReaderConfig.ini");
}

QString AppConfigService::readerPositionFilePath()
{
    return configDir() + QStringLiteral("ReaderPosition.ini");
}

QString AppConfigService::userConfigFilePath()
{
    return configDir() + QStringLiteral("UserConfig.ini");
}

QString AppConfigService::logFilePath(int n)
{
    const QString folder = dataRoot() + getPathSeparator() + QStringLiteral("log/");
    QDir().mkpath(folder);
    QString name = QStringLiteral("Lumivel");
    // Example: n = 0 gives ".../log/Lumivel.log" and n = 3 gives ".../log/Lumivel_3.log".
    if (n > 0) {
        name += QLatin1Char('_') + QString::number(n);
    }
    return folder + name + QStringLiteral(".log");
}

QString AppConfigService::databasePath()
{
    return readValue(&ProcessValues::databasePath);
}

QString AppConfigService::storageLocation()
{
    return readValue(&ProcessValues::storageLocation);
}

QString AppConfigService::windowsDefaultStorageLocation()
{
    const QString location = readValue(&ProcessValues::windowsDefaultOverride);
    // A non-empty test override wins; otherwise the result is "c:\" followed by the data folder
    // name.
    return location.isEmpty() ? QStringLiteral("c:\\") + kDataFolderName : location;
}

QString AppConfigService::bookFilePath()
{
    return readValue(&ProcessValues::bookFilePath);
}

QString AppConfigService::bookImagePath()
{
    return readValue(&ProcessValues::bookImagePath);
}

QString AppConfigService::audioPath()
{
    return readValue(&ProcessValues::audioPath);
}

QString AppConfigService::bookDataPath()
{
    return readValue(&ProcessValues::bookDataPath);
}

QString AppConfigService::bookImageFolder()
{
    // Example: with storage location "/s" this gives "/s/reader/btp/" after loadSettings().
    return storageLocation() + getPathSeparator() + bookImagePath();
}

QString AppConfigService::systemType()
{
    const QString type = readValue(&ProcessValues::systemTypeOverride);
    // A non-empty test override wins over the running system's type.
    return type.isEmpty() ? getSystemType() : type;
}

QString AppConfigService::platformName(const QString& terminalType)
{
    static const struct
    {
        const char* terminal;
        const char* name;
    } kNames[] = {
        {"ANDROID_PHONE", "Android"}, {"IOS_PHONE", "iPhone"},       {"WINDOWS", "Windows"}, {"MAC", "Mac"},
        {"IOS_PAD", "iPad"},          {"ANDROID_PAD", "AndroidPad"}, {"WEB", "AndroidPad"},
    };
    // A linear scan over the seven-entry table; the first exact, case-sensitive match wins.
    for (const auto& entry : kNames) {
        if (terminalType == QLatin1String(entry.terminal)) {
            return QString::fromLatin1(entry.name);
        }
    }
    return QStringLiteral("未知");
}

QString AppConfigService::defaultFamily()
{
    return readValue(&ProcessValues::defaultFamily);
}

QString AppConfigService::defaultFontFile()
{
    return QStringLiteral(":/font/font/wqy-microhei.ttc");
}

void AppConfigService::setLoginMode(int mode)
{
    // Each setter updates the cached member and the INI key together, so the getter and the next
    // start agree.
    m_loginMode = mode;
    m_setting->setValue(kLoginModeKey, mode);
}

void AppConfigService::setCurrentThemeName(const QString& name)
{
    m_currentThemeName = name;
    m_setting->setValue(kCurrentThemeNameKey, name);
}

void AppConfigService::setLastSelectFilePath(const QString& path)
{
    m_lastSelectFilePath = path;
    m_setting->setValue(kLastSelectFilePathKey, path);
}

void AppConfigService::setCurrentLanguage(int language)
{
    m_currentLanguage = language;
    m_setting->setValue(kCurrentLanguageKey, language);
}

void AppConfigService::setScrollBarWidth(int width)
{
    m_scrollBarWidth = width;
    m_setting->setValue(kScrollBarWidthKey, width);
}

void AppConfigService::setScrollBarIsShow(bool show)
{
    m_scrollBarIsShow = show;
    m_setting->setValue(kScrollBarIsShowKey, show);
}

void AppConfigService::setFontFamily(const QString& family)
{
    m_fontFamily = family;
    m_setting->setValue(kFontFamilyKey, family);
}

void AppConfigService::setUserWindowPos(const QPoint& pos)
{
    m_userWindowPos = pos;
    m_setting->setValue(kUserWindowPosKey, pos);
}

void AppConfigService::setUserWindowSize(const QSize& size)
{
    m_userWindowSize = size;
    m_setting->setValue(kUserWindowSizeKey, size);
}

bool AppConfigService::setStorageLocation(const QString& location)
{
    // Book paths below the storage location are also used as archive paths, where "?" separates the archive
    // from its member: such a location would break every stored book.
    if (location.contains(QLatin1Char('?'))) {
        qDebug().noquote() << "AppConfigService::setStorageLocation refused : " + location;
        return false;
    }
    // Read before the write so the signal can carry both values. Storing the same location again
    // still writes the key but emits nothing.
    const QString previous = storageLocation();
    // Written before the signal is emitted, so slots that call storageLocation() already see the
    // new value.
    writeValue(&ProcessValues::storageLocation, location);
    m_setting->setValue(kUserFilePathKey, location);
    if (previous != location) {
        emit StorageLocationNotifier::instance()->storageLocationChanged(previous, location);
    }
    return true;
}

void AppConfigService::loadSettings(int versionCode, BookPathStore* books)
{
    // Runs first, so every INI file and the database file exist with owner-only permissions before
    // anything reads or opens them.
    makeDataPrivate();
    // The numeric and boolean defaults equal the member initializers, so a missing key leaves
    // those values unchanged.
    m_loginMode = m_setting->value(kLoginModeKey, 1).toInt();
    m_currentThemeName = m_setting->value(kCurrentThemeNameKey, QStringLiteral("day")).toString();
    m_lastSelectFilePath = m_setting->value(kLastSelectFilePathKey, QString()).toString();
    m_currentLanguage = m_setting->value(kCurrentLanguageKey, 0).toInt();
    m_scrollBarWidth = m_setting->value(kScrollBarWidthKey, 8).toInt();
    m_scrollBarIsShow = m_setting->value(kScrollBarIsShowKey, false).toBool();
    m_fontSize = m_setting->value(kFontSizeKey, 12).toInt();
    m_fontFamily = m_setting->value(kFontFamilyKey, QString()).toString();

    // The font is registered on every load. Its family is published before the fallback below, so
    // defaultFamily() and fontFamily() agree when no family is stored. An empty result leaves
    // fontFamily() empty as well.
    const QString family = loadFontFamilyFromFile(defaultFontFile());
    writeValue(&ProcessValues::defaultFamily, family);
    if (m_fontFamily.isEmpty()) {
        m_fontFamily = family; // in memory only: the file keeps no "FontFamily" key
    }

    m_userWindowPos = m_setting->value(kUserWindowPosKey, QPoint(100, 100)).toPoint();
    m_userWindowSize = m_setting->value(kUserWindowSizeKey, QSize(1200, 768)).toSize();
    QString location = m_setting->value(kUserFilePathKey, QString()).toString();
    // A stored location containing "?" is dropped rather than kept. The empty location then makes
    // initStorageLocation() choose the default, as on a first start.
    if (location.contains(QLatin1Char('?'))) {
        qDebug().noquote() << "AppConfigService::loadSettings storage location refused : " + location;
        location.clear();
    }
    writeValue(&ProcessValues::storageLocation, location);
    const bool databaseDeleteFinish = m_setting->value(kDataBaseDeleteFinishKey, false).toBool();

    const QString database = dataRoot() + getPathSeparator() + QStringLiteral("data");
    {
        // The database path and the four sub paths are set in one write-lock section, so another
        // thread sees either none or all of them. They must be set before initStorageLocation(),
        // which builds move targets from the sub paths.
        ProcessValues& values = processValues();
        QWriteLocker lock(&values.lock);
        values.databasePath = database;
        values.bookFilePath = QStringLiteral("reader/bp/");
        values.bookImagePath = QStringLiteral("reader/btp/");
        values.audioPath = QStringLiteral("reader/audio/");
        // This one starts with "/", so unlike the other three it is appended to the storage
        // location below without an added separator.
        values.bookDataPath = QStringLiteral("/reader/bookdata/");
    }

    initStorageLocation(books);

    // Example: with storage "/home/u/.lumivel/" the book folder becomes
    // "/home/u/.lumivel//reader/bp/", which names the same folder as a single separator would.
    const QString storage = storageLocation() + getPathSeparator();
    QDir().mkpath(storage + bookFilePath());
    QDir().mkpath(storage + bookImagePath());
    QDir().mkpath(storage + audioPath());
    QDir().mkpath(storageLocation() + bookDataPath());

    // Only on version 60, and only until a removal succeeds. The flag is written after a
    // successful remove, so a failed removal is tried again on the next start of that version.
    if (versionCode == kDatabaseResetVersion && !databaseDeleteFinish) {
        if (QFileInfo::exists(database) && QFile::remove(database)) {
            m_setting->setValue(kDataBaseDeleteFinishKey, true);
        }
    }
}

void AppConfigService::initStorageLocation(BookPathStore* books)
{
    // A stored location, or one set earlier, means this is not a first start; stored book paths
    // are then left untouched.
    if (!storageLocation().isEmpty()) {
        return;
    }
    QString location;
    if (systemType() == QLatin1String("WINDOWS")) {
        location = windowsDefaultStorageLocation();
        const QString oldRoot = homeDataRoot();
        // Only the book and cover folders move. For example, "<home>/.lumivel/reader/bp/" goes to
        // "c:\.lumivel/reader/bp/".
        for (const QString& subPath : {bookFilePath(), bookImagePath()}) {
            moveFolder(oldRoot + subPath, location + getPathSeparator() + subPath);
        }
        // Parse data is rebuilt on demand: it is dropped rather than moved.
        const QString oldBookData = oldRoot + bookDataPath();
        if (QFileInfo(oldBookData).isDir()) {
            QDir(oldBookData).removeRecursively();
        }
        const QString oldTemp = oldRoot + QStringLiteral("xhtml.temp");
        if (QFileInfo::exists(oldTemp)) {
            QFile::remove(oldTemp);
        }
    } else {
        // Elsewhere the shelf's files stay under the data root, so nothing moves.
        location = homeDataRoot();
    }
    writeValue(&ProcessValues::storageLocation, location);
    // Written even when a move failed, so the move is never retried.
    m_setting->setValue(kUserFilePathKey, location);
    relativizeBookPaths(books);
}

void AppConfigService::relativizeBookPaths(BookPathStore* books)
{
    if (books == nullptr) {
        return;
    }
    // dataRoot() ends with "/". "//" is collapsed in both the root and each book path, so a
    // doubled separator does not defeat the prefix test.
    QString root = dataRoot();
    root.replace(QStringLiteral("//"), QStringLiteral("/"));
    // The caller owns the list and its entities: the unique_ptr frees the list, and qDeleteAll
    // frees every entity, rewritten or not.
    const std::unique_ptr<QList<FileEntity*>> all(books->loadAllBooks());
    if (!all) {
        return;
    }
    for (FileEntity* book : *all) {
        QString path = book->bookPath;
        path.replace(QStringLiteral("//"), QStringLiteral("/"));
        // Only paths below the data root: a prefix test, so a root text inside another path is left alone.
        if (path.startsWith(root)) {
            // Example: with root "/home/u/.lumivel/" (17 characters),
            // "/home/u/.lumivel/reader/bp/a.epub" becomes mid(16), which is "/reader/bp/a.epub".
            book->bookPath = path.mid(root.size() - 1);
            // Each rewritten book is written back at once. Per BookPathStore, a failure is only
            // logged by the store, and the loop goes on.
            books->updateBookByUserId(book, book->userId);
        }
    }
    qDeleteAll(*all);
}

void AppConfigService::setSystemTypeForTest(const QString& systemType)
{
    writeValue(&ProcessValues::systemTypeOverride, systemType);
}

void AppConfigService::setWindowsDefaultStorageLocationForTest(const QString& location)
{
    writeValue(&ProcessValues::windowsDefaultOverride, location);
}

void AppConfigService::setProgramFolderForTest(const QString& folder)
{
    writeValue(&ProcessValues::programFolderOverride, folder);
}
