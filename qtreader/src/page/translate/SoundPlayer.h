#ifndef READCORE_QTREADER_SRC_PAGE_TRANSLATE_SOUNDPLAYER_H
#define READCORE_QTREADER_SRC_PAGE_TRANSLATE_SOUNDPLAYER_H

#include <QString>

// Plays local sound files. The program plays through MediaSoundPlayer; tests install one that records what it was
// asked to play (PronunciationService::setPlayerForTest), so that no test needs an audio device.
// Thread-safety: interface thread only.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;

    // Starts playing the file at `filePath` at `volume` (0 to 100) and returns at once. Sounds started one after
    // another overlap. A file that cannot be played is dropped without a report.
    virtual void play(const QString& filePath, int volume) = 0;
};

#endif // READCORE_QTREADER_SRC_PAGE_TRANSLATE_SOUNDPLAYER_H
