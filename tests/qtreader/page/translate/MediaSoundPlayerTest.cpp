#include "qtreader/src/page/translate/MediaSoundPlayer.h"

#include <cmath>
#include <string>

#include <QSignalSpy>
#include <gtest/gtest.h>

#include "tests/support/TestFiles.h"

namespace {

constexpr int kWaitMs = 30000;

void appendLittleEndian(std::string& out, unsigned value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// A 50 ms tone as a 16-bit mono PCM WAV file.
std::string shortWav()
{
    const unsigned rate = 8000;
    const unsigned samples = rate / 20;
    std::string pcm;
    for (unsigned i = 0; i < samples; ++i) {
        const double value = 0.3 * std::sin(2.0 * 3.14159265358979 * 440.0 * i / rate);
        appendLittleEndian(pcm, static_cast<unsigned short>(static_cast<short>(value * 32767.0)), 2);
    }
    std::string out = "RIFF";
    appendLittleEndian(out, 36 + static_cast<unsigned>(pcm.size()), 4);
    out += "WAVEfmt ";
    appendLittleEndian(out, 16, 4);
    appendLittleEndian(out, 1, 2);
    appendLittleEndian(out, 1, 2);
    appendLittleEndian(out, rate, 4);
    appendLittleEndian(out, rate * 2, 4);
    appendLittleEndian(out, 2, 2);
    appendLittleEndian(out, 16, 2);
    out += "data";
    appendLittleEndian(out, static_cast<unsigned>(pcm.size()), 4);
    return out + pcm;
}

// Whether the sound plays depends on the machine's audio output; what must hold everywhere is that every player
// goes away once its sound has ended or failed.
TEST(MediaSoundPlayerTest, EveryPlayerIsDeletedOnceItsSoundEndsOrFails)
{
    TempFolder folder;
    const struct
    {
        const char* name;
        std::string file;
    } cases[] = {
        {"a short sound", folder.writeFile("tone.mp3", shortWav())},
        {"no such file", folder.filePath("missing.mp3")},
        {"not a sound", folder.writeFile("text.mp3", "this is no sound at all")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        MediaSoundPlayer player;
        QSignalSpy released(&player, &MediaSoundPlayer::playerReleased);
        player.play(QString::fromStdString(test.file), 50);
        EXPECT_EQ(player.activePlayers(), 1);
        ASSERT_TRUE(released.wait(kWaitMs));
        EXPECT_EQ(player.activePlayers(), 0);
    }
}

TEST(MediaSoundPlayerTest, PlayersStillPlayingGoWithTheirOwner)
{
    TempFolder folder;
    const QString file = QString::fromStdString(folder.writeFile("tone.mp3", shortWav()));
    auto* player = new MediaSoundPlayer;
    player->play(file, 50);
    player->play(file, 50);
    EXPECT_EQ(player->activePlayers(), 2);
    delete player; // the sanitizer's leak check sees any player left behind
}

} // namespace
