#ifndef READCORE_QTREADER_SRC_PAGE_TRANSLATE_PRONUNCIATIONSERVICE_H
#define READCORE_QTREADER_SRC_PAGE_TRANSLATE_PRONUNCIATIONSERVICE_H

#include <QHash>
#include <QObject>
#include <QString>

class MediaSoundPlayer;
class SoundPlayer;
class Stress;

// Plays the pronunciation of a translation mark: the sound at the mark's sourceSoundUrl is fetched once into a
// cache file, named by the lower-case hexadecimal MD5 of the address + ".mp3", in the folder the caller names (the
// reader window's book-image folder), and the local file is played at volume kVolume. A cache file that exists is
// played as it is, without network access.
//
// One download per cache file at a time: a click while that file is still being fetched starts no second
// download; its sound plays when the file arrives (one sound per click). A failed download writes one debug line
// "downLoadSoundFail : " with the transport's message and nothing else; the next click tries again.
//
// Each download (FileDownLoadService) deletes itself once it has reported and each player once its sound has
// ended, so nothing is left behind per click. The service may be deleted while downloads run: they end unheard.
// Thread-safety: interface thread only; downloads run on threads of their own and report here queued.
class PronunciationService : public QObject
{
    Q_OBJECT
public:
    static constexpr int kVolume = 50;

    explicit PronunciationService(QObject* parent = nullptr);
    ~PronunciationService() override;

    // The cache file of the sound at `url`: `cacheFolder` + "/" + md5(url) + ".mp3". Addresses that differ in
    // any character, letter case included, have different files.
    static QString cachePath(const QString& cacheFolder, const QString& url);

    // Starts playing the pronunciation of `mark` (its sourceSoundUrl, which may be empty: its file is then that of
    // the empty address, and normally the download fails and is only logged). A null mark plays nothing. The mark
    // is read here only, so it may be deleted at once.
    void playSourceSound(const Stress* mark, const QString& cacheFolder);
    // The same for a sound address.
    void playSound(const QString& url, const QString& cacheFolder);

    // Tests: every service plays through `player` (borrowed) instead of the media player, until reset with null.
    static void setPlayerForTest(SoundPlayer* player);

public slots:
    // A download's reports (FileDownLoadService::downLoadSuccess and downLoadFail): `souce` is the address and
    // `dest` the cache file.
    void downLoadSoundSuccess(QString souce, QString dest);
    void downLoadSoundFail(QString souce, QString dest, QString message);

private:
    SoundPlayer* player();

    MediaSoundPlayer* m_mediaPlayer = nullptr; // child; made on the first play
    // Cache file -> clicks waiting for its download to report (the one that started it included).
    QHash<QString, int> m_waitingPlays;
};

#endif // READCORE_QTREADER_SRC_PAGE_TRANSLATE_PRONUNCIATIONSERVICE_H
