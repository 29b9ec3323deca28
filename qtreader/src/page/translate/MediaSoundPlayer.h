#ifndef READCORE_QTREADER_SRC_PAGE_TRANSLATE_MEDIASOUNDPLAYER_H
#define READCORE_QTREADER_SRC_PAGE_TRANSLATE_MEDIASOUNDPLAYER_H

#include <QObject>
#include <QString>

#include "qtreader/src/page/translate/SoundPlayer.h"

class QMediaPlayer;

// Plays each sound through a QMediaPlayer of its own, which is deleted as soon as it has stopped: at the end of
// the sound or on any error (a missing or unreadable file, no media service, no audio output). Players still
// playing are deleted with this object, which ends their sounds.
// Thread-safety: interface thread only.
class MediaSoundPlayer : public QObject, public SoundPlayer
{
    Q_OBJECT
public:
    explicit MediaSoundPlayer(QObject* parent = nullptr);

    void play(const QString& filePath, int volume) override;

    // Players made and not yet deleted.
    int activePlayers() const { return m_activePlayers; }

signals:
    // A player has been deleted (after its sound ended or failed).
    void playerReleased();

private:
    void release(QMediaPlayer* player);

    int m_activePlayers = 0;
};

#endif // READCORE_QTREADER_SRC_PAGE_TRANSLATE_MEDIASOUNDPLAYER_H
