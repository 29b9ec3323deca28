/*
 * Holds one reader window's settings in memory, backed by a SettingService over a borrowed
 * QSettings, and keeps a process-wide registry of live instances. Construction sets the settings
 * group to the user id and registers the instance. load() then fills every cached field from the
 * file, using defaults where keys are absent. Each setter updates memory and writes its key
 * immediately. The page-geometry inputs sit under the instance's m_mutex, and the last registered
 * instance's text size is mirrored into an atomic so that instanceTextSize() reads it without a
 * lock. Wherever both locks are taken, the registry mutex comes first and the instance's m_mutex
 * second.
 */
#include "qtreader/src/service/text/ConfigCoreService.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <limits>

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSettings>
#include <QVariant>

#include "engine/foundation/base/MutexLock.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/SettingService.h"

namespace {

// The stored key names, spelling included: changing any text here makes load() miss values already
// saved under the old key.
const char* const kStyleName = "StyleName";
const char* const kPageNum = "pageNum";
const char* const kSelectionMenuMode = "SelectionMenuMode";
const char* const kSelectionShowMode = "SelectionShowMode";
const char* const kNavigationShowMode = "NavigationShowMode";
const char* const kSeachHistory = "SeachHistory";
const char* const kFontName = "fontName";
const char* const kStressBackgroundName = "StressBackgroundName";
const char* const kNoteEditFontsizeName = "NoteEditFontsizeName";
const char* const kTextSize = "textSize";
const char* const kLineSpace = "lineSpace";
const char* const kLeftRightSpace = "LeftRightSpace";
const char* const kUpDownSpace = "UpDownSpace";
const char* const kLeftPanelStatus = "LeftPanelStatus";
const char* const kRightPanelStatus = "RightPanelStatus";
const char* const kCustomBackground = "CustomBackground";
const char* const kIsShowBookMarkHelp = "IsShowBookMarkHelp";
const char* const kReadAreaSepLineStauts = "ReadAreaSepLineStauts";
const char* const kReaderWindowPos = "ReaderWindowPos";
const char* const kReaderWindowSize = "ReaderWindowSize";
const char* const kShowMindWidth = "ShowMindWidth";
const char* const kReaderLeftWidth = "ReaderLeftWidth";
const char* const kListenSpeed = "ListenSpeed";

// Mode keys hold one of two words; the first word is mode 1, any other text mode 2.
const char* const kFollow = "Follow";
const char* const kRight = "Right";
const char* const kMenuMode = "MenuMode";
const char* const kTranslateMode = "TranslateMode";
const char* const kHide = "Hide";
const char* const kShow = "Show";

// Stored forms of the boolean keys.
constexpr int kStoredTrue = 1;
// load() only compares against kStoredTrue, so any stored value other than 1 (0, 2, text) reads
// back as false.
constexpr int kStoredFalse = 2;

// The fixed fields of the page geometry.
constexpr float kDensity = 1.0f;
// Copied unchanged into every ReadAreaConfig; no setting changes them.
constexpr int32_t kConstantValue = 25;
constexpr int32_t kWordSpace = 1;

// The live instances in order of construction; the last one is the process-wide instance. Never destroyed, so
// that an instance destroyed during shut-down still finds it.
struct InstanceRegistry
{
    Mutex mutex;
    // The mutex guards this vector and serialises every write of textSize, so a publish always
    // matches the current last instance.
    std::vector<ConfigCoreService*> instances GUARDED_BY(mutex);
    // The text size of the last of them, kNoInstance when there is none: every length in em of every character
    // laid out and painted reads it, without a lock. Written under `mutex`.
    std::atomic<int64_t> textSize {kNoInstance};
    // No int widened to int64 can equal this value, so it tells "no instance" apart from any real
    // text size, including 0 and negative ones.
    static constexpr int64_t kNoInstance = std::numeric_limits<int64_t>::min();
};

InstanceRegistry& registry()
{
    // A function-local static is initialised once even when the first calls race on several
    // threads.
    static InstanceRegistry* const instances = new InstanceRegistry;
    return *instances;
}

// Publishes the text size of the process-wide instance after it or its text size changed.
void publishTextSize(InstanceRegistry& instances) EXCLUSIVE_LOCKS_REQUIRED(instances.mutex)
{
    // Callers hold the registry mutex, and getTextSize() takes the last instance's m_mutex, which
    // keeps the registry-then-instance lock order; the release store pairs with the acquire load
    // in instanceTextSize().
    instances.textSize.store(instances.instances.empty() ? InstanceRegistry::kNoInstance
                                                         : instances.instances.back()->getTextSize(),
                             std::memory_order_release);
}

QSize availableScreenSize()
{
    // Null when the application has no screen; the invalid QSize returned then makes load() keep
    // an invalid default window size.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return QSize();
    }
    return screen->availableGeometry().size();
}

// `outer` less both margins. The margins come from a file anyone may edit: the difference is clamped to the
// int range instead of overflowing.
int32_t innerLength(int32_t outer, int32_t margin)
{
    // The subtraction is done in int64, because 2 * margin alone can overflow int32. Example:
    // outer 800, margin 60 gives 680; an unset page area of -1 with margin 60 gives -121.
    const int64_t inner = static_cast<int64_t>(outer) - 2 * static_cast<int64_t>(margin);
    return static_cast<int32_t>(
        std::clamp<int64_t>(inner, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

QVariant storedBool(bool value)
{
    // The QVariant holds the int 1 or 2, the form load() reads back with toInt().
    return value ? kStoredTrue : kStoredFalse;
}

} // namespace

// The new instance publishes its text size while it is still 0, and load() publishes the real one.
ConfigCoreService::ConfigCoreService(const QString& userId, QSettings* settings, QObject* parent)
    : QObject(parent)
    , m_setting(std::make_unique<SettingService>(settings))
    , m_userId(userId)
    // The usual CJK line rules: closing marks, stops and pauses never begin a line; opening marks never end one.
    , m_lineStartPunctuation({"，", "。", "、", "；", "：", "？", "！", "．", "）", "］", "｝", "」", "』", "》", "〉",
                              "】", "〕", "〗", "〙", "〛", "｣",  "｡",  "､",  "･",  "”",  "’",  "〞", "…",  "‥",  "・"})
    , m_lineEndPunctuation(
          {"（", "［", "｛", "「", "『", "《", "〈", "【", "〔", "〖", "〘", "〚", "｢", "“", "‘", "〝"})
{
    // Set before any read or write, so that every key of this instance lives under the user's
    // group.
    m_setting->setGroup(userId);
    InstanceRegistry& instances = registry();
    MutexLock lock(&instances.mutex);
    // Appended last, so the newest instance becomes the process-wide one.
    instances.instances.push_back(this);
    publishTextSize(instances);
}

ConfigCoreService::~ConfigCoreService()
{
    InstanceRegistry& instances = registry();
    MutexLock lock(&instances.mutex);
    // When the destroyed instance was the last one, the previous live instance becomes
    // process-wide again and its text size is republished; with none left, kNoInstance is
    // published.
    instances.instances.erase(std::remove(instances.instances.begin(), instances.instances.end(), this),
                              instances.instances.end());
    publishTextSize(instances);
}

ConfigCoreService* ConfigCoreService::getInstance()
{
    InstanceRegistry& instances = registry();
    MutexLock lock(&instances.mutex);
    return instances.instances.empty() ? nullptr : instances.instances.back();
}

bool ConfigCoreService::instanceReadAreaConfig(ReadAreaConfig* config)
{
    InstanceRegistry& instances = registry();
    // Held across the copy so that the instance cannot be destroyed in the middle of it.
    MutexLock lock(&instances.mutex);
    if (instances.instances.empty()) {
        return false;
    }
    *config = instances.instances.back()->getReadAreaConfig();
    return true;
}

bool ConfigCoreService::instanceTextSize(int* size)
{
    // Reads the last published value; it can be replaced right after, but it is always a size some
    // instance held. The cast back to int is exact because the value came from an int.
    const int64_t known = registry().textSize.load(std::memory_order_acquire);
    if (known == InstanceRegistry::kNoInstance) {
        return false;
    }
    *size = static_cast<int>(known);
    return true;
}

void ConfigCoreService::load()
{
    // The default covers only an absent key; a stored empty string is also mapped to "2".
    m_styleName = m_setting->value(kStyleName, QStringLiteral("2")).toString();
    if (m_styleName.isEmpty()) {
        m_styleName = QStringLiteral("2");
    }
    // The stored "1" or "2" goes through toInt(); anything that is not a number, and a stored 0,
    // become 0 and then 2.
    m_pageNum = m_setting->value(kPageNum, 0).toInt();
    if (m_pageNum == 0) {
        m_pageNum = 2;
    }
    // Exact, case-sensitive comparison: a stored "follow" reads as mode 2.
    m_selectionMenuMode = m_setting->value(kSelectionMenuMode, kFollow).toString() == kFollow ? 1 : 2;
    m_selectionShowMode = m_setting->value(kSelectionShowMode, kMenuMode).toString() == kMenuMode ? 1 : 2;
    m_navigationShowMode = m_setting->value(kNavigationShowMode, kHide).toString() == kHide ? 1 : 2;
    m_seachHistory = m_setting->value(kSeachHistory, QString()).toString();
    m_fontName = m_setting->value(kFontName, QString()).toString();
    if (m_fontName.isEmpty()) {
        // The fallback family stays in memory only and is not written to the file.
        m_fontName = AppConfigService::defaultFamily();
    }
    m_stressBackgroundName = m_setting->value(kStressBackgroundName, 0).toInt();
    m_noteEditFontsizeName = m_setting->value(kNoteEditFontsizeName, 13).toInt();
    // Read before locking, so that only the assignments happen under m_mutex.
    const int textSize = m_setting->value(kTextSize, 18).toInt();
    const int lineSpace = m_setting->value(kLineSpace, 25).toInt();
    const int leftRightSpace = m_setting->value(kLeftRightSpace, 60).toInt();
    const int upDownSpace = m_setting->value(kUpDownSpace, 60).toInt();
    {
        InstanceRegistry& instances = registry();
        // Registry mutex first, then m_mutex, matching publishTextSize(); publishing makes
        // instanceTextSize() see the loaded size when this is the process-wide instance.
        MutexLock registered(&instances.mutex);
        {
            MutexLock lock(&m_mutex);
            m_textSize = textSize;
            m_lineSpace = lineSpace;
            m_leftRightSpace = leftRightSpace;
            m_upDownSpace = upDownSpace;
        }
        publishTextSize(instances);
    }
    // Only a stored 1 counts as shown; 0 or 2 read as hidden.
    m_leftPanelStatus = m_setting->value(kLeftPanelStatus, kStoredTrue).toInt() == kStoredTrue;
    m_rightPanelStatus = m_setting->value(kRightPanelStatus, kStoredTrue).toInt() == kStoredTrue;
    m_customBackground = m_setting->value(kCustomBackground, QString()).toString();
    m_isShowBookMarkHelp = m_setting->value(kIsShowBookMarkHelp, kStoredTrue).toInt() == kStoredTrue;
    m_readAreaSepLineStauts = m_setting->value(kReadAreaSepLineStauts, 1).toInt();

    const QSize available = availableScreenSize();
    QSize defaultSize;
    QPoint defaultPos(50, 50);
    // Example: an available 1920x1040 gives a size of 1820x940 and a position of (50, 50).
    if (available.isValid()) {
        defaultSize = QSize(available.width() - 100, available.height() - 100);
        defaultPos
            = QPoint((available.width() - defaultSize.width()) / 2, (available.height() - defaultSize.height()) / 2);
    }
    // A stored value replaces the computed default entirely, and the defaults are never written
    // back.
    m_readerWindowPos = m_setting->value(kReaderWindowPos, defaultPos).toPoint();
    m_readerWindowSize = m_setting->value(kReaderWindowSize, defaultSize).toSize();
    // 0 marks "not set"; getShowMindWidth() replaces it lazily.
    m_showMindWidth = m_setting->value(kShowMindWidth, 0).toInt();
    m_readerLeftWidth = m_setting->value(kReaderLeftWidth, 0).toInt();
}

void ConfigCoreService::setStyleName(const QString& name)
{
    m_styleName = name;
    m_setting->setValue(kStyleName, name);
}

qint64 ConfigCoreService::getStressLastUpdateTimes(const QString& bookId) const
{
    // The key carries both the user id and the book id, so each book keeps its own time; the
    // setter must build the identical key.
    const QString key = QStringLiteral("StressLastUpdateTimes_") + m_userId + QLatin1Char('_') + bookId;
    return m_setting->value(key, 0).toLongLong();
}

void ConfigCoreService::setStressLastUpdateTimes(const QString& bookId, qint64 times)
{
    const QString key = QStringLiteral("StressLastUpdateTimes_") + m_userId + QLatin1Char('_') + bookId;
    m_setting->setValue(key, times);
}

void ConfigCoreService::setPageNum(int pageNum)
{
    m_pageNum = pageNum;
    // Memory keeps the value as given, but the file receives only "2" or "1": setPageNum(3) keeps
    // 3 until the next load(), which then reads 1.
    m_setting->setValue(kPageNum, pageNum == 2 ? QStringLiteral("2") : QStringLiteral("1"));
}

void ConfigCoreService::setSelectionMenuMode(int mode)
{
    m_selectionMenuMode = mode;
    // Any mode other than 1 writes kRight, which load() reads back as 2.
    m_setting->setValue(kSelectionMenuMode, mode == 1 ? kFollow : kRight);
}

void ConfigCoreService::setSelectionShowMode(int mode)
{
    m_selectionShowMode = mode;
    m_setting->setValue(kSelectionShowMode, mode == 1 ? kMenuMode : kTranslateMode);
}

void ConfigCoreService::setNavigationShowMode(int mode)
{
    m_navigationShowMode = mode;
    m_setting->setValue(kNavigationShowMode, mode == 1 ? kHide : kShow);
}

void ConfigCoreService::setSeachHistory(const QString& history)
{
    m_seachHistory = history;
    m_setting->setValue(kSeachHistory, history);
}

void ConfigCoreService::setFontName(const QString& name)
{
    // An empty name is dropped, so the fallback family chosen in load() is never overwritten with
    // an empty one.
    if (name.isEmpty()) {
        return;
    }
    m_fontName = name;
    m_setting->setValue(kFontName, name);
}

void ConfigCoreService::setStressBackgroundName(int index)
{
    m_stressBackgroundName = index;
    m_setting->setValue(kStressBackgroundName, index);
}

void ConfigCoreService::setNoteEditFontsizeName(int size)
{
    m_noteEditFontsizeName = size;
    m_setting->setValue(kNoteEditFontsizeName, size);
}

int ConfigCoreService::getTextSize() const
{
    // Locked because getReadAreaConfig() may read these fields on other threads.
    MutexLock lock(&m_mutex);
    return m_textSize;
}

void ConfigCoreService::setTextSize(int size)
{
    {
        InstanceRegistry& instances = registry();
        // The publish happens under the registry mutex, so publishes from concurrent calls follow
        // the order of the registry writes; the file is written after both locks are released.
        MutexLock registered(&instances.mutex);
        {
            MutexLock lock(&m_mutex);
            m_textSize = size;
        }
        publishTextSize(instances);
    }
    m_setting->setValue(kTextSize, size);
}

int ConfigCoreService::getLineSpace() const
{
    MutexLock lock(&m_mutex);
    return m_lineSpace;
}

void ConfigCoreService::setLineSpace(int space)
{
    {
        // Only the text size is mirrored into the registry; the line space and margins reach other
        // threads only through getReadAreaConfig().
        MutexLock lock(&m_mutex);
        m_lineSpace = space;
    }
    m_setting->setValue(kLineSpace, space);
}

int ConfigCoreService::getLeftRightSpace() const
{
    MutexLock lock(&m_mutex);
    return m_leftRightSpace;
}

void ConfigCoreService::setLeftRightSpace(int space)
{
    {
        MutexLock lock(&m_mutex);
        m_leftRightSpace = space;
    }
    m_setting->setValue(kLeftRightSpace, space);
}

int ConfigCoreService::getUpDownSpace() const
{
    MutexLock lock(&m_mutex);
    return m_upDownSpace;
}

void ConfigCoreService::setUpDownSpace(int space)
{
    {
        MutexLock lock(&m_mutex);
        m_upDownSpace = space;
    }
    m_setting->setValue(kUpDownSpace, space);
}

void ConfigCoreService::setLeftPanelStatus(bool shown)
{
    m_leftPanelStatus = shown;
    m_setting->setValue(kLeftPanelStatus, storedBool(shown));
}

void ConfigCoreService::setRightPanelStatus(bool shown)
{
    m_rightPanelStatus = shown;
    m_setting->setValue(kRightPanelStatus, storedBool(shown));
}

void ConfigCoreService::setCustomBackground(const QString& colour)
{
    m_customBackground = colour;
    m_setting->setValue(kCustomBackground, colour);
}

void ConfigCoreService::setIsShowBookMarkHelp(bool show)
{
    m_isShowBookMarkHelp = show;
    m_setting->setValue(kIsShowBookMarkHelp, storedBool(show));
}

void ConfigCoreService::setReadAreaSepLineStauts(int status)
{
    m_readAreaSepLineStauts = status;
    m_setting->setValue(kReadAreaSepLineStauts, status);
}

void ConfigCoreService::setReaderWindowPos(const QPoint& pos)
{
    m_readerWindowPos = pos;
    m_setting->setValue(kReaderWindowPos, pos);
}

void ConfigCoreService::setReaderWindowSize(const QSize& size)
{
    m_readerWindowSize = size;
    m_setting->setValue(kReaderWindowSize, size);
}

int ConfigCoreService::getShowMindWidth(int defaultWidth)
{
    // The default is cached but never persisted, and once the width is non-zero later defaults are
    // ignored: with nothing stored, getShowMindWidth(300) returns 300, and then
    // getShowMindWidth(400) also returns 300.
    if (m_showMindWidth == 0) {
        m_showMindWidth = defaultWidth;
    }
    return m_showMindWidth;
}

void ConfigCoreService::setShowMindWidth(int width)
{
    m_showMindWidth = width;
    m_setting->setValue(kShowMindWidth, width);
}

void ConfigCoreService::setReaderLeftWidth(int width)
{
    m_readerLeftWidth = width;
    m_setting->setValue(kReaderLeftWidth, width);
}

int ConfigCoreService::getListenSpeed() const
{
    // Read from the file on every call, so an edit to the file shows up without a load().
    return m_setting->value(kListenSpeed, 10).toInt();
}

qint64 ConfigCoreService::getPlayPosition(qint64 bookId) const
{
    const QString key = QStringLiteral("playPosition_") + m_userId + QLatin1Char('_') + QString::number(bookId);
    // -1 when absent, so position 0 stays distinguishable from "never played".
    return m_setting->value(key, -1).toLongLong();
}

void ConfigCoreService::setPlayPosition(qint64 bookId, qint64 position)
{
    const QString key = QStringLiteral("playPosition_") + m_userId + QLatin1Char('_') + QString::number(bookId);
    m_setting->setValue(key, position);
}

void ConfigCoreService::setReaderAreaSize(const QSize& size)
{
    // Kept in memory only: nothing is written and nothing is published.
    MutexLock lock(&m_mutex);
    m_readerAreaSize = size;
}

ReadAreaConfig ConfigCoreService::getReadAreaConfig() const
{
    // A single lock over the whole copy, so every field comes from the same moment. Example: a
    // 1600x900 area with both margins at 60 gives readWidth 1480 and readHeight 780.
    MutexLock lock(&m_mutex);
    ReadAreaConfig config;
    config.upDownSpace = m_upDownSpace;
    config.leftRightSpace = m_leftRightSpace;
    config.density = kDensity;
    config.wordSpace = kWordSpace;
    config.constantValue = kConstantValue;
    config.lineSpace = m_lineSpace;
    config.textSize = m_textSize;
    config.screenWidth = m_readerAreaSize.width();
    config.screenHeight = m_readerAreaSize.height();
    config.readWidth = innerLength(config.screenWidth, config.leftRightSpace);
    config.readHeight = innerLength(config.screenHeight, config.upDownSpace);
    return config;
}
