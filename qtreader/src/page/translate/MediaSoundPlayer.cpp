#include "qtreader/src/page/translate/MediaSoundPlayer.h"

#include <QMediaContent>
#include <QMediaPlayer>
#include <QMetaObject>
#include <QPointer>
#include <QUrl>

MediaSoundPlayer::MediaSoundPlayer(QObject* parent)
    : QObject(parent)
{ }

void MediaSoundPlayer::play(const QString& filePath, int volume)
{
    auto* player = new QMediaPlayer(this);
    ++m_activePlayers;
    connect(player, &QMediaPlayer::stateChanged, this, [this, player](QMediaPlayer::State state) {
        if (state == QMediaPlayer::StoppedState) {
            release(player);
        }
    });
    connect(player, QOverload<QMediaPlayer::Error>::of(&QMediaPlayer::error), this,
            [this, player](QMediaPlayer::Error) { release(player); });
    player->setMedia(QMediaContent(QUrl::fromLocalFile(filePath)));
    player->setVolume(volume);
    player->play();
}

void MediaSoundPlayer::release(QMediaPlayer* player)
{
    // Both signals come from inside the player, so it goes once control is back in the event loop. A queued call
    // rather than deleteLater(): the media backend may report from a nested scope whose deferred deletions would
    // wait for an outer event loop to return. An error and a stop may both ask; the first one deletes.
    QMetaObject::invokeMethod(
        this,
        [this, guard = QPointer<QMediaPlayer>(player)] {
            if (guard.isNull()) {
                return;
            }
            delete guard.data();
            --m_activePlayers;
            emit playerReleased();
        },
        Qt::QueuedConnection);
}
