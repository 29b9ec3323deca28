#ifndef READCORE_TESTS_SUPPORT_FAKESPEECHENGINE_H
#define READCORE_TESTS_SUPPORT_FAKESPEECHENGINE_H

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/speech/SpeechEngine.h"

// A speech engine for the read-aloud tests. It records every call in order ("init", "selectFirstVoice",
// "volume 100", "rate 4", "speak <text>", "interrupt", "release") into a Record that the test shares with the
// engines it makes, and can fail init() or hold every speak() until the test lets it go or interrupt() comes.
//
//     auto record = std::make_shared<FakeSpeechEngine::Record>();
//     record->holdSpeak(true);
//     TextToSpeechWindowsContinuationService service(&readService, record->factory());
//     service.pause();
//     ASSERT_TRUE(record->waitForSpeaks(1));   // the first piece is being spoken, held
//     record->letSpeakFinish();
class FakeSpeechEngine : public SpeechEngine
{
public:
    // Shared between a test and its engines; every member is thread-safe.
    class Record : public std::enable_shared_from_this<Record>
    {
    public:
        // How long the waits below wait at most.
        static constexpr int kWaitMs = 10000;

        void failInit(bool fail);
        // While on, every speak() of a text blocks until letSpeakFinish() or interrupt().
        void holdSpeak(bool hold);
        // Lets one held speak() return (or the next one, when none is held yet).
        void letSpeakFinish();

        // Waits until `count` texts have begun to be spoken; false on timeout.
        bool waitForSpeaks(int count);
        // Waits until `count` speak() calls have returned; false on timeout.
        bool waitForSpokenCount(int count);
        // Waits until `call` has been recorded; false on timeout.
        bool waitForCall(const QString& call);

        QStringList calls() const;
        // The texts passed to speak(), in order.
        QStringList texts() const;
        // Whether every call but interrupt() came on one thread, and no call came after release().
        bool usedProperly() const;
        // The number of engines made by factory().
        int enginesMade() const;

        // A factory for the read-aloud service: each engine it makes records here. REQUIRES: the record is held
        // by a std::shared_ptr.
        std::function<std::unique_ptr<SpeechEngine>()> factory();

    private:
        friend class FakeSpeechEngine;

        void add(const QString& call, bool ownThread);

        mutable std::mutex m_mutex;
        std::condition_variable m_changed;
        bool m_failInit = false;
        bool m_hold = false;
        int m_passes = 0;
        bool m_interrupted = false;
        int m_speaks = 0;
        int m_spoken = 0;
        int m_made = 0;
        bool m_released = false;
        bool m_misused = false;
        std::thread::id m_thread;
        QStringList m_calls;
        QStringList m_texts;
    };

    explicit FakeSpeechEngine(std::shared_ptr<Record> record);
    ~FakeSpeechEngine() override;

    bool init() override;
    bool selectFirstVoice() override;
    void setVolume(int volume) override;
    void setRate(int rate) override;
    void speak(const QString& text) override;
    void interrupt() override;
    void release() override;

private:
    const std::shared_ptr<Record> m_record;
};

#endif // READCORE_TESTS_SUPPORT_FAKESPEECHENGINE_H
