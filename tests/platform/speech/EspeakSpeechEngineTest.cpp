// The speech engine on libespeak-ng, synthesising into a buffer: samples for English and Chinese text, the rate
// and the volume, interrupting a long text, and two engines speaking at once.
#include "platform/speech/EspeakSpeechEngine.h"

#include <memory>
#include <thread>

#include <QAudioDeviceInfo>
#include <QString>
#include <gtest/gtest.h>

#include "tests/support/BufferAudioSink.h"

namespace {

const QString kSentence = QStringLiteral("Hello, this is a short sentence.");

QString longText()
{
    QString text;
    for (int i = 0; i < 20; ++i) {
        text += QStringLiteral("This sentence is one of many that make the text long enough to interrupt. ");
    }
    return text;
}

// An engine over a buffer sink, set up as the read-aloud service sets it up.
struct BufferedEngine
{
    BufferedEngine()
        : sink(new BufferAudioSink)
        , engine(std::unique_ptr<AudioSink>(sink))
    { }

    bool setUp()
    {
        if (!engine.init() || !engine.selectFirstVoice()) {
            return false;
        }
        engine.setVolume(100);
        engine.setRate(0);
        return true;
    }

    // The number of samples `text` adds.
    int64_t samplesOf(const QString& text)
    {
        const size_t before = sink->samples().size();
        engine.speak(text);
        return static_cast<int64_t>(sink->samples().size() - before);
    }

    BufferAudioSink* sink; // owned by the engine
    EspeakSpeechEngine engine;
};

TEST(EspeakSpeechEngineTest, TheVoiceFollowsTheScript)
{
    // The voice with a Japanese voice installed, and without one.
    const struct
    {
        const char* text;
        const char* voice;
        const char* withoutJapanese;
    } cases[] = {
        {"Hello, world.", "en", "en"}, {"你好，世界。", "cmn", "cmn"}, {"Chapter 1 第一回", "cmn", "cmn"},
        {"Καλημέρα", "en", "en"},      {"3.14", "en", "en"},           {"", "en", "en"},
        {"こんにちは", "ja", "en"},    {"カタカナ", "ja", "en"},       {"吾輩は猫である。", "ja", "cmn"},
        {"ｶﾀｶﾅ", "ja", "en"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_STREQ(EspeakSpeechEngine::voiceFor(QString::fromUtf8(test.text), true), test.voice);
        EXPECT_STREQ(EspeakSpeechEngine::voiceFor(QString::fromUtf8(test.text), false), test.withoutJapanese);
    }
}

TEST(EspeakSpeechEngineTest, TheRateBecomesWordsPerMinute)
{
    const struct
    {
        int rate;
        int wordsPerMinute;
    } cases[] = {{0, 175}, {2, 210}, {4, 245}, {6, 280}, {10, 350}, {-4, 105}, {-10, 80}, {25, 350}, {-25, 80}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.rate);
        EXPECT_EQ(EspeakSpeechEngine::wordsPerMinute(test.rate), test.wordsPerMinute);
    }
}

TEST(EspeakSpeechEngineTest, ASentenceIsSpokenIntoTheSink)
{
    BufferedEngine voice;
    ASSERT_TRUE(voice.setUp());
    EXPECT_GT(voice.sink->sampleRate(), 0);
    for (const char* text : {"Hello, this is a short sentence.", "你好，世界。"}) {
        SCOPED_TRACE(text);
        const size_t before = voice.sink->samples().size();
        const int64_t audibleBefore = voice.sink->audibleSamples();
        voice.engine.speak(QString::fromUtf8(text));
        EXPECT_GT(voice.sink->samples().size(), before);
        EXPECT_GT(voice.sink->audibleSamples(), audibleBefore);
    }
    voice.engine.release();
    EXPECT_FALSE(voice.sink->isOpen());
}

TEST(EspeakSpeechEngineTest, JapaneseTextIsSpokenWithTheJapaneseVoiceOfThisMachine)
{
    BufferedEngine voice;
    ASSERT_TRUE(voice.setUp());
    // Debian's espeak-ng data has a Japanese voice.
    EXPECT_TRUE(voice.engine.hasJapaneseVoice());
    EXPECT_GT(voice.samplesOf(QStringLiteral("こんにちは、せかい。")), 0);
}

TEST(EspeakSpeechEngineTest, AFasterRateGivesFewerSamplesAndVolumeZeroSilence)
{
    BufferedEngine voice;
    ASSERT_TRUE(voice.setUp());
    const int64_t normal = voice.samplesOf(kSentence);
    voice.engine.setRate(10);
    const int64_t fast = voice.samplesOf(kSentence);
    EXPECT_LT(fast, normal * 3 / 4);

    voice.engine.setRate(0);
    voice.engine.setVolume(0);
    const int64_t audible = voice.sink->audibleSamples();
    EXPECT_GT(voice.samplesOf(kSentence), 0);
    EXPECT_EQ(voice.sink->audibleSamples(), audible);
}

TEST(EspeakSpeechEngineTest, AnInterruptDuringALongTextMakesSpeakReturnEarly)
{
    BufferedEngine voice;
    ASSERT_TRUE(voice.setUp());
    const int64_t whole = voice.samplesOf(longText());

    // The first block of samples waits in the sink until the interrupt flushes it.
    voice.sink->holdWrites(true);
    const size_t before = voice.sink->samples().size();
    const int writes = voice.sink->writes();
    std::thread interrupter([&voice, writes] {
        if (voice.sink->waitForWrites(writes + 1)) {
            voice.engine.interrupt();
        }
    });
    voice.engine.speak(longText());
    interrupter.join();
    const int64_t interrupted = static_cast<int64_t>(voice.sink->samples().size() - before);
    EXPECT_GT(interrupted, 0);
    EXPECT_LT(interrupted, whole / 10);
    EXPECT_EQ(voice.sink->flushes(), 1);

    // The interrupt has been spent: the next text is spoken whole.
    voice.sink->holdWrites(false);
    EXPECT_GT(voice.samplesOf(kSentence), 0);
}

TEST(EspeakSpeechEngineTest, AnInterruptBeforeSpeakEndsTheNextTextOnly)
{
    BufferedEngine voice;
    ASSERT_TRUE(voice.setUp());
    voice.engine.interrupt();
    EXPECT_EQ(voice.samplesOf(kSentence), 0);
    EXPECT_GT(voice.samplesOf(kSentence), 0);
}

TEST(EspeakSpeechEngineTest, NothingIsSpokenWithoutASetUpOrWhenTheSinkDoesNotOpen)
{
    BufferedEngine unset;
    EXPECT_EQ(unset.samplesOf(kSentence), 0);

    auto* sink = new BufferAudioSink(false);
    EspeakSpeechEngine engine {std::unique_ptr<AudioSink>(sink)};
    EXPECT_FALSE(engine.init());
    EXPECT_FALSE(engine.selectFirstVoice());
    engine.speak(kSentence);
    EXPECT_TRUE(sink->samples().empty());
}

TEST(EspeakSpeechEngineTest, TwoEnginesSpeakingAtOnceEachGetTheirOwnSamples)
{
    BufferedEngine english;
    BufferedEngine chinese;
    ASSERT_TRUE(english.setUp());
    ASSERT_TRUE(chinese.setUp());
    chinese.engine.setRate(6);
    const QString englishText = kSentence;
    const QString chineseText = QStringLiteral("你好，世界。今天天气很好。");
    english.engine.speak(englishText);
    chinese.engine.speak(chineseText);
    const std::vector<int16_t> englishAlone = english.sink->samples();
    const std::vector<int16_t> chineseAlone = chinese.sink->samples();

    std::thread other([&] {
        for (int i = 0; i < 3; ++i) {
            chinese.engine.speak(chineseText);
        }
    });
    for (int i = 0; i < 3; ++i) {
        english.engine.speak(englishText);
    }
    other.join();

    // espeak-ng varies its output a little from one synthesis to the next: each sink holds about four times its
    // own text, none of the other engine's.
    const double englishAll = static_cast<double>(english.sink->samples().size());
    const double chineseAll = static_cast<double>(chinese.sink->samples().size());
    EXPECT_NEAR(englishAll, 4.0 * englishAlone.size(), 0.4 * englishAlone.size());
    EXPECT_NEAR(chineseAll, 4.0 * chineseAlone.size(), 0.4 * chineseAlone.size());
}

TEST(EspeakSpeechEngineTest, TheSystemOutputIsRequired)
{
    if (!QAudioDeviceInfo::defaultOutputDevice().isNull()) {
        GTEST_SKIP() << "this machine has an audio output";
    }
    EspeakSpeechEngine engine;
    EXPECT_FALSE(engine.init());
}

} // namespace
