#ifndef READCORE_PLATFORM_SPEECH_SPEECHENGINE_H
#define READCORE_PLATFORM_SPEECH_SPEECHENGINE_H

#include <QString>

// A voice that speaks text aloud, one text at a time, blocking until the text has been spoken.
//
// Thread-safety: an engine is made, used and released on one thread (the speaking thread); only interrupt() may
// be called from any other thread, at any time, also while speak() runs on the speaking thread.
// Lifetime: after release() the engine is not used again except to be destroyed.
class SpeechEngine
{
public:
    SpeechEngine() = default;
    virtual ~SpeechEngine();
    SpeechEngine(const SpeechEngine&) = delete;
    SpeechEngine& operator=(const SpeechEngine&) = delete;

    // Opens the synthesiser and the audio output; false when either cannot be opened, and then nothing can be
    // spoken.
    [[nodiscard]] virtual bool init() = 0;
    // Looks up the installed voices and chooses the first usable one; false when the voices cannot be listed
    // (the engine then keeps its own default voice, volume and rate).
    [[nodiscard]] virtual bool selectFirstVoice() = 0;
    // 0 (silent) to 100 (normal loudness).
    virtual void setVolume(int volume) = 0;
    // -10 (slowest) to 10 (fastest); 0 is the normal speed. Values outside are clamped.
    virtual void setRate(int rate) = 0;
    // Speaks `text` and returns when it has been spoken or interrupt() cut it short. An empty text returns at once.
    virtual void speak(const QString& text) = 0;
    // Ends the speak() in progress as soon as possible, dropping what is still queued for the audio output. When
    // no speak() is running, the next one returns at once instead. Any thread.
    virtual void interrupt() = 0;
    // Closes the audio output and lets go of the synthesiser.
    virtual void release() = 0;
};

#endif // READCORE_PLATFORM_SPEECH_SPEECHENGINE_H
