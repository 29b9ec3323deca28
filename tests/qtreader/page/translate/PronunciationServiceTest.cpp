/*
 * Tests how the pronunciation service fetches a word's sound from the local test server, stores it
 * in a cache folder under a name derived from the address, and hands the cached file to a sound
 * player. The fixture starts a LumivelServer with the server endpoints and installs a
 * RecordingSoundPlayer through the service's static test hook, so plays are recorded instead of
 * heard. Tests turn the Qt event loop with processEventsUntil and compare the server's request
 * count for the sound path to tell a cache hit from a new download. Holding the endpoint keeps a
 * download in flight while a test acts on the service.
 */
#include "qtreader/src/page/translate/PronunciationService.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

#include "platform/server/LumivelServer.h"
#include "platform/server/ServerEndpoints.h"
#include "qtreader/common/src/http/HttpDownLoadTask.h"
#include "qtreader/common/src/service/MD5Service.h"
#include "qtreader/src/page/translate/SoundPlayer.h"
#include "qtreader/src/service/text/Stress.h"
#include "tests/qtreader/common/http/LoopbackServer.h"
#include "tests/qtreader/service/bookservice/LogCapture.h"
#include "tests/support/TestFiles.h"

namespace {

// Used both to build sound addresses and to count the requests that reached the sound endpoint.
constexpr const char* kTtsPath = "/api/trans/tts";
constexpr int kWaitMs = 30000;

// Records what it is asked to play instead of playing it.
class RecordingSoundPlayer : public SoundPlayer
{
public:
    // Appends in call order, so tests comparing the whole vector also check the order, the count
    // and any duplicate plays.
    void play(const QString& filePath, int volume) override { plays.emplace_back(filePath, volume); }

    std::vector<std::pair<QString, int>> plays;
};

class PronunciationServiceTest : public ::testing::Test
{
protected:
    // m_server is declared first, so it is built from makeConfig before the other members; SetUp
    // only adds endpoints and starts it.
    PronunciationServiceTest()
        : m_server(makeConfig())
    { }

    void SetUp() override
    {
        addServerEndpoints(m_server);
        std::string error;
        // With port 0 the server listens on a free port; soundUrl reads the real address back
        // through baseUrl.
        ASSERT_TRUE(m_server.start(0, &error)) << error;
        // The hook is static, so every PronunciationService made during the test, including
        // short-lived ones, plays through this recorder.
        PronunciationService::setPlayerForTest(&m_player);
    }

    void TearDown() override
    {
        // Cleared before the members are destroyed, so no later download can call into the
        // recorder after it is gone.
        PronunciationService::setPlayerForTest(nullptr);
        // Downloads delete themselves once they have reported: let the last ones end and go.
        EXPECT_TRUE(HttpDownLoadTask::waitForDownloads(kWaitMs));
        // Runs the deleteLater calls that finished downloads posted, so no download object
        // survives into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static ServerConfig makeConfig()
    {
        ServerConfig config;
        config.signSalt = "test-salt";
        // Without recording, requestCount in soundRequests would have nothing to count.
        config.recordRequests = true;
        return config;
    }

    // The address the translation API gives for the pronunciation of `text`.
    QString soundUrl(const QString& text) const
    {
        // Must produce the same text the service is given, since cache file names are computed
        // from the exact address string.
        return QString::fromStdString(m_server.baseUrl()) + QLatin1String(kTtsPath) + QStringLiteral("?lan=en&text=")
            + QString::fromLatin1(QUrl::toPercentEncoding(text)) + QStringLiteral("&spd=3&source=web");
    }

    QString cacheFolder() const { return QString::fromStdString(m_cache.path()); }
    // Asks the service itself for the file name, so tests find the cached file without repeating
    // the naming rule.
    QString cacheFile(const QString& url) const { return PronunciationService::cachePath(cacheFolder(), url); }
    int soundRequests() const { return m_server.requestCount(kTtsPath); }

    bool waitForPlays(std::size_t count)
    {
        // Returns false if processEventsUntil gives up before `count` plays have been recorded.
        return processEventsUntil([&] { return m_player.plays.size() >= count; });
    }

    LumivelServer m_server;
    TempFolder m_cache;
    RecordingSoundPlayer m_player;
    // Declared last, so it is destroyed first, while the recorder and the cache folder still
    // exist.
    PronunciationService m_service;
};

TEST_F(PronunciationServiceTest, TheCacheFileIsTheDigestOfTheExactAddress)
{
    const struct
    {
        const char* url;
        const char* digest;
    } cases[] = {
        {"http://h/tts?text=hello", "2122e1383c4972538fb4087d0aecf6bc"},
        {"http://h/tts?text=Hello", "b24bad98278f3a250bef98d5ab86d192"},
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.url);
        const QString url = QString::fromUtf8(test.url);
        EXPECT_EQ(MD5Service::md5(url), QLatin1String(test.digest));
        EXPECT_EQ(PronunciationService::cachePath(QStringLiteral("/books/btp"), url),
                  QStringLiteral("/books/btp/") + QLatin1String(test.digest) + QStringLiteral(".mp3"));
    }
}

TEST_F(PronunciationServiceTest, TheSecondClickPlaysFromTheCacheWithoutARequest)
{
    Stress mark;
    mark.setSourceSoundUrl(soundUrl(QStringLiteral("hello")));
    // Computed before the first click so the test knows which file the download must create.
    const QString file = cacheFile(mark.getSourceSoundUrl());

    m_service.playSourceSound(&mark, cacheFolder());
    ASSERT_TRUE(waitForPlays(1));
    EXPECT_EQ(soundRequests(), 1);
    QFile cached(file);
    ASSERT_TRUE(cached.open(QIODevice::ReadOnly));
    // The cached bytes are the server's reply as sent, starting with the WAV header.
    EXPECT_TRUE(cached.readAll().startsWith("RIFF")) << "the server's generated sound";

    m_service.playSourceSound(&mark, cacheFolder());
    ASSERT_TRUE(waitForPlays(2));
    EXPECT_EQ(soundRequests(), 1) << "played from the cache";
    // playSourceSound plays at volume 50 both times, from the downloaded file and from the cached
    // one.
    const std::vector<std::pair<QString, int>> expected {{file, 50}, {file, 50}};
    EXPECT_EQ(m_player.plays, expected);
}

TEST_F(PronunciationServiceTest, AClickWhileTheFileIsFetchedPlaysOnArrivalWithoutASecondDownload)
{
    // The held request stays open at the server, so the second click lands while the first
    // download is still running.
    m_server.setFault(kTtsPath, ServerFault::hold());
    const QString url = soundUrl(QStringLiteral("good"));
    m_service.playSound(url, cacheFolder());
    ASSERT_TRUE(processEventsUntil([&] { return soundRequests() == 1; }));
    m_service.playSound(url, cacheFolder());
    // Neither click plays before the file exists: the second one does not start a download of its
    // own and waits for the first.
    EXPECT_TRUE(m_player.plays.empty());

    m_server.clearFault(kTtsPath);
    // Released over and over: the request may reach its hold only after the first release.
    ASSERT_TRUE(processEventsUntil([&] {
        m_server.releaseHeld();
        // The single download, once released, serves both pending clicks.
        return m_player.plays.size() == 2;
    }));
    EXPECT_EQ(soundRequests(), 1);
    const std::vector<std::pair<QString, int>> expected {{cacheFile(url), 50}, {cacheFile(url), 50}};
    EXPECT_EQ(m_player.plays, expected);
}

TEST_F(PronunciationServiceTest, AddressesThatDifferInLetterCaseHaveFilesOfTheirOwn)
{
    const QString lower = soundUrl(QStringLiteral("hello"));
    const QString upper = soundUrl(QStringLiteral("Hello"));
    m_service.playSound(lower, cacheFolder());
    // Both downloads run at once and may finish in either order, hence the sorted comparison
    // below.
    m_service.playSound(upper, cacheFolder());
    ASSERT_TRUE(waitForPlays(2));
    EXPECT_EQ(soundRequests(), 2);
    EXPECT_NE(cacheFile(lower), cacheFile(upper));
    EXPECT_TRUE(QFile::exists(cacheFile(lower)));
    EXPECT_TRUE(QFile::exists(cacheFile(upper)));
    QStringList played;
    for (const auto& play : m_player.plays) {
        played << play.first;
    }
    played.sort();
    QStringList files {cacheFile(lower), cacheFile(upper)};
    files.sort();
    EXPECT_EQ(played, files);
}

TEST_F(PronunciationServiceTest, AMissingSoundLeavesNoFileAndOneLogLineAndTheNextClickTriesAgain)
{
    LogCapture log;
    const QString missing = soundUrl(QString()); // the server has no sound for an empty text
    m_service.playSound(missing, cacheFolder());
    // A failed download plays nothing, so the test waits for the failure's log line instead.
    ASSERT_TRUE(processEventsUntil([] { return LogCapture::contains(QStringLiteral("downLoadSoundFail : ")); }));
    EXPECT_TRUE(m_player.plays.empty());
    EXPECT_FALSE(QFile::exists(cacheFile(missing)));
    EXPECT_EQ(QDir(cacheFolder()).entryList(QDir::Files), QStringList()) << "no partial file either";
    int failLines = 0;
    for (const QString& line : LogCapture::lines()) {
        failLines += line.startsWith(QStringLiteral("downLoadSoundFail : ")) ? 1 : 0;
    }
    EXPECT_EQ(failLines, 1);

    // The failure leaves nothing behind that would block a retry, so this click makes a second
    // request.
    m_service.playSound(missing, cacheFolder());
    ASSERT_TRUE(processEventsUntil([] {
        int lines = 0;
        for (const QString& line : LogCapture::lines()) {
            lines += line.startsWith(QStringLiteral("downLoadSoundFail : ")) ? 1 : 0;
        }
        return lines == 2;
    }));
    EXPECT_EQ(soundRequests(), 2);
}

TEST_F(PronunciationServiceTest, NoMarkPlaysNothing)
{
    m_service.playSourceSound(nullptr, cacheFolder());
    // One pass of the event loop gives any queued request the chance to start before the count is
    // read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_player.plays.empty());
    EXPECT_EQ(soundRequests(), 0);
}

TEST_F(PronunciationServiceTest, TheServiceMayGoAwayWhileItsDownloadRuns)
{
    m_server.setFault(kTtsPath, ServerFault::hold());
    const QString url = soundUrl(QStringLiteral("do"));
    {
        PronunciationService shortLived;
        shortLived.playSound(url, cacheFolder());
        ASSERT_TRUE(processEventsUntil([&] { return soundRequests() == 1; }));
    }
    m_server.clearFault(kTtsPath);
    ASSERT_TRUE(processEventsUntil([&] {
        m_server.releaseHeld();
        // The download outlives its service, completes and still writes the cache file.
        return QFile::exists(cacheFile(url));
    }));
    // Waiting for every download to end ensures a late play would already be recorded before the
    // check.
    ASSERT_TRUE(HttpDownLoadTask::waitForDownloads(kWaitMs));
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_player.plays.empty()) << "nobody is left to play it";
}

} // namespace
