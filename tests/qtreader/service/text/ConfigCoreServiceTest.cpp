/*
 * Tests ConfigCoreService against a real INI file in a temporary folder. The tests cover defaults
 * on an empty file, how stored texts are parsed and written back, how the read-area geometry is
 * derived from the area size and margins, per-user key groups, and the process-wide instance that
 * other threads read. The fixture gives each service its own QSettings and loads it. It reads and
 * writes the file through separate QSettings objects, as another program would, so each check sees
 * what actually reached disk.
 */
#include "qtreader/src/service/text/ConfigCoreService.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <gtest/gtest.h>

#include "qtreader/common/src/service/AppConfigService.h"
#include "tests/support/TestFiles.h"

namespace {

class ConfigCoreServiceTest : public ::testing::Test
{
protected:
    QString path() const { return QString::fromStdString(m_folder.filePath("ReaderConfig.ini")); }

    // A service over "ReaderConfig.ini" for `userId`, loaded.
    std::unique_ptr<ConfigCoreService> open(const QString& userId = QStringLiteral("7"))
    {
        // The service is handed a raw pointer, so every QSettings is kept alive in m_settings
        // until the fixture is torn down, which outlasts every service a test holds.
        m_settings.push_back(std::make_unique<QSettings>(path(), QSettings::IniFormat));
        auto config = std::make_unique<ConfigCoreService>(userId, m_settings.back().get());
        config->load();
        return config;
    }

    // Writes `key` = `value` into the group of user "7" as another program would.
    void store(const QString& key, const QString& value)
    {
        // This separate QSettings writes the key when it goes out of scope at the end of the
        // function, before any service opened afterwards reads the file.
        QSettings file(path(), QSettings::IniFormat);
        file.setValue(QStringLiteral("7/") + key, value);
    }

    // Reads straight from disk under `userId`'s group, so it shows what a service saved rather
    // than its in-memory value.
    QVariant stored(const QString& key, const QString& userId = QStringLiteral("7")) const
    {
        QSettings file(path(), QSettings::IniFormat);
        return file.value(userId + QLatin1Char('/') + key);
    }

    TempFolder m_folder;
    std::vector<std::unique_ptr<QSettings>> m_settings;
};

TEST_F(ConfigCoreServiceTest, EmptyFileReadsEveryDefault)
{
    const std::unique_ptr<ConfigCoreService> config = open();

    EXPECT_EQ(config->getStyleName(), "2");
    EXPECT_EQ(config->getStressLastUpdateTimes(QStringLiteral("42")), 0);
    EXPECT_EQ(config->getPageNum(), 2);
    EXPECT_EQ(config->getSelectionMenuMode(), 1);
    EXPECT_EQ(config->getSelectionShowMode(), 1);
    EXPECT_EQ(config->getNavigationShowMode(), 1);
    EXPECT_EQ(config->getSeachHistory(), "");
    EXPECT_EQ(config->getFontName(), AppConfigService::defaultFamily());
    EXPECT_EQ(config->getStressBackgroundName(), 0);
    EXPECT_EQ(config->getNoteEditFontsizeName(), 13);
    EXPECT_EQ(config->getTextSize(), 18);
    EXPECT_EQ(config->getLineSpace(), 25);
    EXPECT_EQ(config->getLeftRightSpace(), 60);
    EXPECT_EQ(config->getUpDownSpace(), 60);
    EXPECT_TRUE(config->getLeftPanelStatus());
    EXPECT_TRUE(config->getRightPanelStatus());
    EXPECT_EQ(config->getCustomBackground(), "");
    EXPECT_TRUE(config->getIsShowBookMarkHelp());
    EXPECT_EQ(config->getReadAreaSepLineStauts(), 1);
    EXPECT_EQ(config->getListenSpeed(), 10);
    // -1 stands for no saved play position for the book.
    EXPECT_EQ(config->getPlayPosition(42), -1);
    // The CJK line rules' lists.
    for (const char* closing :
         {"，", "。", "、", "；", "：", "？", "！", "」", "』", "）", "》", "〉", "”", "｡", "､", "｣"}) {
        // The getter is called anew for begin and end, so the iterators only compare if it hands
        // back the same container each time.
        EXPECT_NE(std::find(config->getLineStartPunctuation().begin(), config->getLineStartPunctuation().end(),
                            std::string(closing)),
                  config->getLineStartPunctuation().end())
            << closing;
    }
    for (const char* opening : {"「", "『", "（", "《", "〈", "“"}) {
        EXPECT_NE(std::find(config->getLineEndPunctuation().begin(), config->getLineEndPunctuation().end(),
                            std::string(opening)),
                  config->getLineEndPunctuation().end())
            << opening;
    }

    // The window defaults follow the primary screen: 100 px smaller, centred.
    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    // For example, an available area of 1920x1040 gives a default window of 1820x940, placed at
    // 50,50, half of the 100 px.
    EXPECT_EQ(config->getReaderWindowSize(), QSize(available.width() - 100, available.height() - 100));
    EXPECT_EQ(config->getReaderWindowPos(), QPoint(50, 50));

    // Loading writes nothing.
    EXPECT_TRUE(QSettings(path(), QSettings::IniFormat).allKeys().isEmpty());
}

TEST_F(ConfigCoreServiceTest, PageGeometryFollowsTheAreaSizeAndTheMargins)
{
    const std::unique_ptr<ConfigCoreService> config = open();

    // Before the reading area reports its size, the size is invalid and the derived lengths negative.
    ReadAreaConfig unsized = config->getReadAreaConfig();
    EXPECT_EQ(unsized.screenWidth, -1);
    // readWidth = screenWidth - 2 × leftRightSpace = -1 - 2 × 60 = -121.
    EXPECT_EQ(unsized.readWidth, -121);

    config->setReaderAreaSize(QSize(800, 900));
    const ReadAreaConfig area = config->getReadAreaConfig();
    EXPECT_EQ(area.screenWidth, 800);
    EXPECT_EQ(area.screenHeight, 900);
    EXPECT_FLOAT_EQ(area.density, 1.0f);
    // 680 = 800 - 2 × 60 and 780 = 900 - 2 × 60; constantValue equals the default line space of
    // 25.
    EXPECT_EQ(area.readWidth, 680);
    EXPECT_EQ(area.readHeight, 780);
    EXPECT_EQ(area.textSize, 18);
    EXPECT_EQ(area.constantValue, 25);
    EXPECT_EQ(area.lineSpace, 25);
    EXPECT_EQ(area.leftRightSpace, 60);
    EXPECT_EQ(area.upDownSpace, 60);
    EXPECT_EQ(area.wordSpace, 1);
    // The area size is not a setting.
    EXPECT_TRUE(QSettings(path(), QSettings::IniFormat).allKeys().isEmpty());

    config->setLeftRightSpace(100);
    config->setUpDownSpace(10);
    config->setTextSize(24);
    config->setLineSpace(30);
    const ReadAreaConfig changed = config->getReadAreaConfig();
    // 600 = 800 - 2 × 100 and 880 = 900 - 2 × 10; the new margins and sizes take effect without
    // reloading.
    EXPECT_EQ(changed.readWidth, 600);
    EXPECT_EQ(changed.readHeight, 880);
    EXPECT_EQ(changed.textSize, 24);
    EXPECT_EQ(changed.lineSpace, 30);
}

TEST_F(ConfigCoreServiceTest, MarginsFromADamagedFileDoNotOverflow)
{
    // Doubled, these margins are ±4 000 000 000, which int32 cannot hold. 800 - 4e9 must come out
    // as the int32 minimum and 900 + 4e9 as the maximum, not as a wrapped value.
    store("LeftRightSpace", "2000000000");
    store("UpDownSpace", "-2000000000");
    const std::unique_ptr<ConfigCoreService> config = open();
    config->setReaderAreaSize(QSize(800, 900));
    const ReadAreaConfig area = config->getReadAreaConfig();
    EXPECT_EQ(area.readWidth, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(area.readHeight, std::numeric_limits<int32_t>::max());
}

TEST_F(ConfigCoreServiceTest, StoredTextsReadAsTheirValues)
{
    using Getter = std::function<QVariant(ConfigCoreService&)>;
    // Each getter is wrapped to return QVariant so one case table can hold ints, bools and
    // strings.
    const Getter pageNum = [](ConfigCoreService& c) { return c.getPageNum(); };
    const Getter menuMode = [](ConfigCoreService& c) { return c.getSelectionMenuMode(); };
    const Getter showMode = [](ConfigCoreService& c) { return c.getSelectionShowMode(); };
    const Getter navigation = [](ConfigCoreService& c) { return c.getNavigationShowMode(); };
    const Getter styleName = [](ConfigCoreService& c) { return c.getStyleName(); };
    const Getter textSize = [](ConfigCoreService& c) { return c.getTextSize(); };
    const Getter leftPanel = [](ConfigCoreService& c) { return c.getLeftPanelStatus(); };
    const Getter fontName = [](ConfigCoreService& c) { return c.getFontName(); };
    const Getter sepLine = [](ConfigCoreService& c) { return c.getReadAreaSepLineStauts(); };
    struct Case
    {
        const char* key;
        const char* stored;
        Getter get;
        QVariant expected;
    };
    // pageNum "0" and "x" fall back to 2. Lower-case "follow" gives 2, not 1. Empty StyleName and
    // fontName fall back to their defaults. An unparsable textSize reads as 0 rather than the
    // default 18, and LeftPanelStatus "2" or "x" reads as false.
    const Case cases[] = {
        {"pageNum", "0", pageNum, 2},
        {"pageNum", "x", pageNum, 2},
        {"pageNum", "1", pageNum, 1},
        {"pageNum", "2", pageNum, 2},
        {"SelectionMenuMode", "Follow", menuMode, 1},
        {"SelectionMenuMode", "follow", menuMode, 2},
        {"SelectionMenuMode", "Right", menuMode, 2},
        {"SelectionShowMode", "TranslateMode", showMode, 2},
        {"SelectionShowMode", "", showMode, 2},
        {"NavigationShowMode", "Show", navigation, 2},
        {"NavigationShowMode", "Hide", navigation, 1},
        {"StyleName", "", styleName, "2"},
        {"StyleName", "4", styleName, "4"},
        {"textSize", "x", textSize, 0},
        {"textSize", "22", textSize, 22},
        {"LeftPanelStatus", "2", leftPanel, false},
        {"LeftPanelStatus", "x", leftPanel, false},
        {"fontName", "", fontName, AppConfigService::defaultFamily()},
        {"fontName", "Noto Serif", fontName, "Noto Serif"},
        {"ReadAreaSepLineStauts", "0", sepLine, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = \"" + c.stored + "\"");
        // Each case starts from a file without keys, so an earlier case cannot leak into it.
        QFile::remove(path());
        store(c.key, c.stored);
        const std::unique_ptr<ConfigCoreService> config = open();
        EXPECT_EQ(c.get(*config), c.expected);
    }
}

TEST_F(ConfigCoreServiceTest, SettersWriteTheStoredFormAtOnce)
{
    using Action = std::function<void(ConfigCoreService&)>;
    using Getter = std::function<QVariant(ConfigCoreService&)>;
    struct Case
    {
        const char* key;
        Action set;
        QVariant inMemory; // what the getter answers right after the setter
        QString stored; // the text in the file
        QVariant reloaded; // what a new service reads
        Getter get;
    };
    const Getter pageNum = [](ConfigCoreService& c) { return c.getPageNum(); };
    const Getter menuMode = [](ConfigCoreService& c) { return c.getSelectionMenuMode(); };
    const Getter showMode = [](ConfigCoreService& c) { return c.getSelectionShowMode(); };
    const Getter navigation = [](ConfigCoreService& c) { return c.getNavigationShowMode(); };
    const Getter leftPanel = [](ConfigCoreService& c) { return c.getLeftPanelStatus(); };
    const Getter rightPanel = [](ConfigCoreService& c) { return c.getRightPanelStatus(); };
    const Getter bookmarkHelp = [](ConfigCoreService& c) { return c.getIsShowBookMarkHelp(); };
    const Getter textSize = [](ConfigCoreService& c) { return c.getTextSize(); };
    const Getter times = [](ConfigCoreService& c) { return c.getStressLastUpdateTimes(QStringLiteral("42")); };
    const Getter fontName = [](ConfigCoreService& c) { return c.getFontName(); };
    const Getter history = [](ConfigCoreService& c) { return c.getSeachHistory(); };
    // Stored forms differ from the values: setPageNum(3) keeps 3 in memory but writes "1", which a
    // reload reads as 1. A false panel status is written as "2" and menu mode 2 as "Right". The
    // watermark key carries both the user id and the book id.
    const Case cases[] = {
        {"pageNum", [](ConfigCoreService& c) { c.setPageNum(3); }, 3, "1", 1, pageNum},
        {"pageNum", [](ConfigCoreService& c) { c.setPageNum(2); }, 2, "2", 2, pageNum},
        {"pageNum", [](ConfigCoreService& c) { c.setPageNum(1); }, 1, "1", 1, pageNum},
        {"SelectionMenuMode", [](ConfigCoreService& c) { c.setSelectionMenuMode(2); }, 2, "Right", 2, menuMode},
        {"SelectionMenuMode", [](ConfigCoreService& c) { c.setSelectionMenuMode(1); }, 1, "Follow", 1, menuMode},
        {"SelectionShowMode", [](ConfigCoreService& c) { c.setSelectionShowMode(2); }, 2, "TranslateMode", 2, showMode},
        {"NavigationShowMode", [](ConfigCoreService& c) { c.setNavigationShowMode(2); }, 2, "Show", 2, navigation},
        {"LeftPanelStatus", [](ConfigCoreService& c) { c.setLeftPanelStatus(false); }, false, "2", false, leftPanel},
        {"RightPanelStatus", [](ConfigCoreService& c) { c.setRightPanelStatus(false); }, false, "2", false, rightPanel},
        {"IsShowBookMarkHelp", [](ConfigCoreService& c) { c.setIsShowBookMarkHelp(true); }, true, "1", true,
         bookmarkHelp},
        {"textSize", [](ConfigCoreService& c) { c.setTextSize(22); }, 22, "22", 22, textSize},
        {"StressLastUpdateTimes_7_42",
         [](ConfigCoreService& c) { c.setStressLastUpdateTimes(QStringLiteral("42"), 1712345678901); }, 1712345678901LL,
         "1712345678901", 1712345678901LL, times},
        {"fontName", [](ConfigCoreService& c) { c.setFontName("Noto Serif"); }, "Noto Serif", "Noto Serif",
         "Noto Serif", fontName},
        {"SeachHistory", [](ConfigCoreService& c) { c.setSeachHistory("风;wind"); }, "风;wind", "风;wind", "风;wind",
         history},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + (" -> " + c.stored.toStdString()));
        QFile::remove(path());
        {
            // This service is destroyed at the closing brace, before the reload, so the second
            // service reads only what reached the file.
            const std::unique_ptr<ConfigCoreService> config = open();
            c.set(*config);
            EXPECT_EQ(c.get(*config), c.inMemory);
            EXPECT_EQ(stored(c.key).toString(), c.stored);
        }
        const std::unique_ptr<ConfigCoreService> reloaded = open();
        EXPECT_EQ(c.get(*reloaded), c.reloaded);
    }
}

// Position and size written by one service must be read back by the next one opened on the same
// file.
TEST_F(ConfigCoreServiceTest, WindowGeometryRoundTrips)
{
    {
        const std::unique_ptr<ConfigCoreService> config = open();
        config->setReaderWindowPos(QPoint(12, 34));
        config->setReaderWindowSize(QSize(640, 480));
    }
    const std::unique_ptr<ConfigCoreService> config = open();
    EXPECT_EQ(config->getReaderWindowPos(), QPoint(12, 34));
    EXPECT_EQ(config->getReaderWindowSize(), QSize(640, 480));
}

TEST_F(ConfigCoreServiceTest, AnEmptyFontNameIsIgnored)
{
    store("fontName", "Noto Serif");
    const std::unique_ptr<ConfigCoreService> config = open();
    // An empty name is dropped: neither the in-memory value nor the file changes.
    config->setFontName("");
    EXPECT_EQ(config->getFontName(), "Noto Serif");
    EXPECT_EQ(stored("fontName").toString(), "Noto Serif");
}

TEST_F(ConfigCoreServiceTest, MindWidthDefaultStaysInMemory)
{
    const std::unique_ptr<ConfigCoreService> config = open();
    // The first default passed is kept in memory and answered afterwards, so 500 is ignored.
    // Nothing reaches the file until setShowMindWidth.
    EXPECT_EQ(config->getShowMindWidth(300), 300);
    EXPECT_EQ(config->getShowMindWidth(500), 300);
    EXPECT_FALSE(stored("ShowMindWidth").isValid());

    config->setShowMindWidth(250);
    EXPECT_EQ(config->getShowMindWidth(300), 250);
    EXPECT_EQ(stored("ShowMindWidth").toInt(), 250);
}

TEST_F(ConfigCoreServiceTest, ListenSpeedAndPlayPositionAreReadFromTheFileEveryTime)
{
    // User "-1" has its own group, and the play-position key repeats the user id inside it, as in
    // "-1/playPosition_-1_42".
    const std::unique_ptr<ConfigCoreService> guest = open("-1");
    EXPECT_EQ(guest->getPlayPosition(42), -1);
    guest->setPlayPosition(42, 200000500003LL);
    EXPECT_EQ(stored("playPosition_-1_42", "-1").toLongLong(), 200000500003LL);
    EXPECT_EQ(guest->getPlayPosition(42), 200000500003LL);
    // A book without a saved position, such as 43, still reads -1.
    EXPECT_EQ(guest->getPlayPosition(43), -1);

    // The file changes behind the service's back: both keys are read again.
    {
        QSettings file(path(), QSettings::IniFormat);
        file.setValue("-1/ListenSpeed", 14);
        file.setValue("-1/playPosition_-1_42", 7);
    }
    EXPECT_EQ(guest->getListenSpeed(), 14);
    EXPECT_EQ(guest->getPlayPosition(42), 7);
}

TEST_F(ConfigCoreServiceTest, UserGroupsStayApart)
{
    const std::unique_ptr<ConfigCoreService> first = open("7");
    const std::unique_ptr<ConfigCoreService> second = open("8");
    // Two services on one file, for users 7 and 8, write into separate groups. Reopened services
    // see every write because each setter reaches the file at once.
    first->setTextSize(30);
    first->setPlayPosition(5, 11);
    first->setStressLastUpdateTimes(QStringLiteral("5"), 1000);
    first->setStressLastUpdateTimes(QStringLiteral("6"), 2000);
    second->setTextSize(14);

    const std::unique_ptr<ConfigCoreService> firstAgain = open("7");
    const std::unique_ptr<ConfigCoreService> secondAgain = open("8");
    EXPECT_EQ(firstAgain->getTextSize(), 30);
    EXPECT_EQ(secondAgain->getTextSize(), 14);
    EXPECT_EQ(firstAgain->getPlayPosition(5), 11);
    EXPECT_EQ(secondAgain->getPlayPosition(5), -1);
    // The key playPosition_7_5 sits in group 7.
    EXPECT_EQ(stored("playPosition_7_5", "7").toInt(), 11);
    // Each book of a user keeps its own mark watermark.
    EXPECT_EQ(firstAgain->getStressLastUpdateTimes(QStringLiteral("5")), 1000);
    EXPECT_EQ(firstAgain->getStressLastUpdateTimes(QStringLiteral("6")), 2000);
    EXPECT_EQ(secondAgain->getStressLastUpdateTimes(QStringLiteral("5")), 0);
}

TEST_F(ConfigCoreServiceTest, TheNewestLiveInstanceIsTheProcessWideOne)
{
    // This start state holds only if no service from an earlier test is still alive.
    ASSERT_EQ(ConfigCoreService::getInstance(), nullptr);
    ReadAreaConfig copy;
    EXPECT_FALSE(ConfigCoreService::instanceReadAreaConfig(&copy));

    std::unique_ptr<ConfigCoreService> older = open("7");
    older->setTextSize(20);
    {
        const std::unique_ptr<ConfigCoreService> newer = open("8");
        newer->setTextSize(26);
        // The most recently constructed live instance is the process-wide one, even though `older`
        // was opened first.
        EXPECT_EQ(ConfigCoreService::getInstance(), newer.get());
        ASSERT_TRUE(ConfigCoreService::instanceReadAreaConfig(&copy));
        EXPECT_EQ(copy.textSize, 26);
    }
    // Destroying the newest hands the role back to the one still open instead of leaving a dangling pointer.
    EXPECT_EQ(ConfigCoreService::getInstance(), older.get());
    ASSERT_TRUE(ConfigCoreService::instanceReadAreaConfig(&copy));
    EXPECT_EQ(copy.textSize, 20);
    older.reset();
    // With the last instance gone, the process-wide pointer is null again.
    EXPECT_EQ(ConfigCoreService::getInstance(), nullptr);
}

// The text size lengths in em are read by, without a lock: always the newest live instance's, as it changes.
TEST_F(ConfigCoreServiceTest, TheTextSizeReadWithoutALockFollowsTheProcessWideInstance)
{
    int size = -1;
    EXPECT_FALSE(ConfigCoreService::instanceTextSize(&size));
    // The -1 sentinel shows that a failed call leaves the output untouched.
    EXPECT_EQ(size, -1) << "nothing written without an instance";

    std::unique_ptr<ConfigCoreService> older = open("7");
    older->setTextSize(20);
    ASSERT_TRUE(ConfigCoreService::instanceTextSize(&size));
    EXPECT_EQ(size, 20);
    {
        const std::unique_ptr<ConfigCoreService> newer = open("8"); // made and loaded
        ASSERT_TRUE(ConfigCoreService::instanceTextSize(&size));
        EXPECT_NE(size, 0) << "the size load() read, not the one before it";
        EXPECT_EQ(size, newer->getTextSize());
        newer->setTextSize(26);
        older->setTextSize(22); // not the process-wide instance: changes nothing read here
        ASSERT_TRUE(ConfigCoreService::instanceTextSize(&size));
        EXPECT_EQ(size, 26);
        ReadAreaConfig copy;
        ASSERT_TRUE(ConfigCoreService::instanceReadAreaConfig(&copy));
        EXPECT_EQ(copy.textSize, size) << "the same size as the whole geometry";
    }
    ASSERT_TRUE(ConfigCoreService::instanceTextSize(&size));
    EXPECT_EQ(size, 22) << "the older instance's size once the newer one is gone";
    older.reset();
    EXPECT_FALSE(ConfigCoreService::instanceTextSize(&size));
}

// Pagination threads and page preparation read the geometry while the interface thread changes it: every copy
// they get must be whole (readWidth always matches the screen width and the margin of the same copy).
TEST_F(ConfigCoreServiceTest, ReadersOnOtherThreadsSeeConsistentCopies)
{
    // The area size is set before the readers start. A failed read is also counted as
    // inconsistent, because an instance exists for the whole run.
    const std::unique_ptr<ConfigCoreService> config = open();
    config->setReaderAreaSize(QSize(800, 900));
    std::atomic<bool> done {false};
    std::atomic<int> inconsistent {0};
    std::atomic<int> reads {0};
    const auto reader = [&] {
        while (!done.load()) {
            ReadAreaConfig copy;
            if (!ConfigCoreService::instanceReadAreaConfig(&copy)) {
                ++inconsistent;
                continue;
            }
            // The invariant is checked within one copy: readWidth = screenWidth - 2 ×
            // leftRightSpace and readHeight = screenHeight - 2 × upDownSpace.
            if (copy.readWidth != copy.screenWidth - 2 * copy.leftRightSpace
                || copy.readHeight != copy.screenHeight - 2 * copy.upDownSpace) {
                ++inconsistent;
            }
            ++reads;
        }
    };
    std::thread first(reader);
    std::thread second(reader);
    // Makes 300 size changes, with new margins every tenth step; for example, i = 10 gives margins
    // 50 and 30.
    for (int i = 0; i < 300; ++i) {
        config->setReaderAreaSize(QSize(700 + i, 900 - i));
        if (i % 10 == 0) {
            config->setLeftRightSpace(40 + i % 50);
            config->setUpDownSpace(20 + i % 30);
        }
    }
    // Keep changing until both readers have had a share of the run.
    while (reads.load() < 100) {
        config->setReaderAreaSize(QSize(640, 480));
        config->setReaderAreaSize(QSize(1024, 768));
    }
    // Readers stop only after the writer is done, so every read overlapped the changes.
    done = true;
    first.join();
    second.join();
    EXPECT_EQ(inconsistent.load(), 0);
}

} // namespace
