#ifndef READCORE_PLATFORM_SPEECH_ESPEAKSPEECHENGINE_H
#define READCORE_PLATFORM_SPEECH_ESPEAKSPEECHENGINE_H

#include <atomic>
#include <cstdint>
#include <memory>

#include <QByteArray>
#include <QString>

#include "platform/speech/AudioSink.h"
#include "platform/speech/SpeechEngine.h"

// The speech engine on libespeak-ng: each text is synthesised synchronously on the calling (speaking) thread and
// its samples go to an audio sink as they are made.
//
// espeak-ng is one synthesiser per process: it is set up once, by the first engine that initialises (its data
// folder holds for the process; the outcome, good or bad, is kept), synthesis is serialised between all engines
// of the process (each applies its own voice, rate and volume while it holds the synthesiser), and the samples
// find their engine through the user data of the synthesis.
//
// The voice follows the text: "ja" for Japanese (a text holding kana, with or without kanji) when espeak-ng has a
// Japanese voice, else "cmn" (Mandarin) for a text holding a Han character, else the default English voice "en". Rate r
// (-10..10) speaks 175 * (1 + r / 10) words per minute, kept within espeak-ng's 80 to 450; volume 100 is espeak-ng's
// normal loudness.
//
// Thread-safety: as SpeechEngine; interrupt() sets a flag that the synthesis checks for every block of samples
// (and that makes it stop) and flushes the sink.
class EspeakSpeechEngine : public SpeechEngine
{
public:
    // `sink`: where the samples go; null for the system's default audio output (QtAudioSink). `dataPath`: the
    // folder that holds "espeak-ng-data"; empty for the installed data.
    explicit EspeakSpeechEngine(std::unique_ptr<AudioSink> sink = nullptr, const QString& dataPath = QString());
    // Releases the engine unless release() did.
    ~EspeakSpeechEngine() override;

    // False when espeak-ng cannot be set up (missing data) or the sink does not open.
    [[nodiscard]] bool init() override;
    // False when espeak-ng has no voice installed or is not set up.
    [[nodiscard]] bool selectFirstVoice() override;
    void setVolume(int volume) override;
    void setRate(int rate) override;
    void speak(const QString& text) override;
    void interrupt() override;
    void release() override;

    // The words per minute of `rate` (clamped to -10..10) as described above.
    static int wordsPerMinute(int rate);
    // The espeak-ng voice for `text`: "ja" when it holds kana and `japaneseVoice` (espeak-ng has that voice), else
    // "cmn" when it holds a Han character, else "en".
    static const char* voiceFor(const QString& text, bool japaneseVoice);
    // Whether espeak-ng has a Japanese voice; known once init() succeeded.
    bool hasJapaneseVoice() const { return m_japaneseVoice; }

private:
    friend struct EspeakSynthesis;

    // Called by the synthesis for each block of samples of this engine's text; false to stop the synthesis.
    bool deliver(const int16_t* samples, int count);

    const std::unique_ptr<AudioSink> m_sink; // never null
    const QByteArray m_dataPath; // local 8-bit; empty for the installed data
    bool m_ready = false; // speaking thread
    bool m_japaneseVoice = false; // speaking thread
    int m_rate = 0; // speaking thread
    int m_volume = 100; // speaking thread
    std::atomic<bool> m_interrupted {false};
};

#endif // READCORE_PLATFORM_SPEECH_ESPEAKSPEECHENGINE_H
