/*
 * Plays pronunciation sounds from a cache of downloaded files, and merges the clicks that come
 * while one file is still being fetched. playSound keeps, for each cache path, a count of the
 * clicks waiting for it and starts one self-deleting FileDownLoadService for the first click. The
 * success slot takes that count and plays the file that many times through player(); a failure
 * drops the count, so the next click downloads afresh. player() prefers the process-wide test
 * player and otherwise makes its MediaSoundPlayer child on first use.
 */
#include "qtreader/src/page/translate/PronunciationService.h"

#include <QDebug>

#include "qtreader/common/src/http/FileDownLoadService.h"
#include "qtreader/common/src/service/AppConfigService.h"
#include "qtreader/common/src/service/MD5Service.h"
#include "qtreader/src/page/translate/MediaSoundPlayer.h"
#include "qtreader/src/service/text/Stress.h"

namespace {

SoundPlayer*& playerForTest()
{
    // One pointer for the whole process, shared by every service; while it is null, the media
    // player is used.
    static SoundPlayer* player = nullptr;
    return player;
}

} // namespace

PronunciationService::PronunciationService(QObject* parent)
    : QObject(parent)
{ }

PronunciationService::~PronunciationService() = default;

QString PronunciationService::cachePath(const QString& cacheFolder, const QString& url)
{
    return cacheFolder + getPathSeparator() + MD5Service::md5(url) + QStringLiteral(".mp3");
}

void PronunciationService::playSourceSound(const Stress* mark, const QString& cacheFolder)
{
    if (mark == nullptr) {
        return;
    }
    playSound(mark->getSourceSoundUrl(), cacheFolder);
}

void PronunciationService::playSound(const QString& url, const QString& cacheFolder)
{
    const QString path = cachePath(cacheFolder, url);
    auto waiting = m_waitingPlays.find(path);
    if (waiting != m_waitingPlays.end()) {
        // Two downloads into one file would write over each other; this click waits for the one under way.
        ++waiting.value();
        return;
    }
    // Registered before downLoad(), which reports at once when the file is already there.
    m_waitingPlays.insert(path, 1);
    auto* download = new FileDownLoadService(url, path);
    download->setDeleteAfterReport(true);
    connect(download, &FileDownLoadService::downLoadSuccess, this, &PronunciationService::downLoadSoundSuccess);
    connect(download, &FileDownLoadService::downLoadFail, this, &PronunciationService::downLoadSoundFail);
    download->downLoad();
}

void PronunciationService::setPlayerForTest(SoundPlayer* player)
{
    playerForTest() = player;
}

void PronunciationService::downLoadSoundSuccess(QString souce, QString dest)
{
    Q_UNUSED(souce)
    const int plays = qMax(1, m_waitingPlays.take(dest));
    for (int i = 0; i < plays; ++i) {
        player()->play(dest, kVolume);
    }
}

void PronunciationService::downLoadSoundFail(QString souce, QString dest, QString message)
{
    Q_UNUSED(souce)
    m_waitingPlays.remove(dest);
    qDebug().noquote() << "downLoadSoundFail : " << message;
}

SoundPlayer* PronunciationService::player()
{
    if (playerForTest() != nullptr) {
        return playerForTest();
    }
    if (m_mediaPlayer == nullptr) {
        m_mediaPlayer = new MediaSoundPlayer(this);
    }
    return m_mediaPlayer;
}
