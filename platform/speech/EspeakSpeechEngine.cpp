#include "platform/speech/EspeakSpeechEngine.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>

#include <QDebug>
#include <QFile>
#include <espeak-ng/espeak_ng.h>
#include <espeak-ng/speak_lib.h>

#include "platform/speech/AudioSink.h"
#include "platform/speech/QtAudioSink.h"

struct EspeakSynthesis
{
    // espeak-ng's synthesis callback: every event of a block carries the user data of the synthesis (the engine).
    static int onSamples(short* samples, int count, espeak_EVENT* events)
    {
        auto* engine = events != nullptr ? static_cast<EspeakSpeechEngine*>(events->user_data) : nullptr;
        if (engine == nullptr) {
            return 0;
        }
        return engine->deliver(samples, samples != nullptr ? count : 0) ? 0 : 1;
    }
};

namespace {

// espeak-ng's one synthesiser of the process. The lock guards the set-up and every use of the synthesiser (voice,
// parameters, synthesis, voice list); it is held for a whole synthesis.
class EspeakRuntime
{
public:
    static EspeakRuntime& instance()
    {
        static EspeakRuntime runtime;
        return runtime;
    }

    ~EspeakRuntime()
    {
        if (m_sampleRate > 0) {
            espeak_ng_Terminate();
        }
    }

    EspeakRuntime(const EspeakRuntime&) = delete;
    EspeakRuntime& operator=(const EspeakRuntime&) = delete;

    // Sets espeak-ng up on the first call: synchronous output into the synthesis callback. The sample rate, or 0
    // when espeak-ng cannot be set up; later calls give the first call's outcome. REQUIRES: `lock` holds mutex().
    int open(const std::unique_lock<std::mutex>& lock, const QByteArray& dataPath)
    {
        static_cast<void>(lock); // documents that the caller holds the lock
        if (m_tried) {
            return m_sampleRate;
        }
        m_tried = true;
        espeak_ng_InitializePath(dataPath.isEmpty() ? nullptr : dataPath.constData());
        espeak_ng_ERROR_CONTEXT context = nullptr;
        espeak_ng_STATUS status = espeak_ng_Initialize(&context);
        if (status != ENS_OK) {
            logStatus("espeak-ng cannot be set up", status);
            espeak_ng_ClearErrorContext(&context);
            return 0;
        }
        status = espeak_ng_InitializeOutput(ENOUTPUT_MODE_SYNCHRONOUS, 0, nullptr);
        if (status != ENS_OK) {
            logStatus("espeak-ng's output cannot be set up", status);
            espeak_ng_Terminate();
            return 0;
        }
        espeak_SetSynthCallback(&EspeakSynthesis::onSamples);
        m_sampleRate = std::max(espeak_ng_GetSampleRate(), 0);
        return m_sampleRate;
    }

    std::mutex& mutex() { return m_mutex; }

    static void logStatus(const char* what, espeak_ng_STATUS status)
    {
        char message[256] = {};
        espeak_ng_GetStatusCodeMessage(status, message, sizeof(message));
        qDebug() << "EspeakSpeechEngine:" << what << "-" << message;
    }

private:
    EspeakRuntime() = default;

    std::mutex m_mutex;
    bool m_tried = false; // Guarded by m_mutex.
    int m_sampleRate = 0; // Guarded by m_mutex.
};

// Whether `text` holds a character of one of the scripts.
bool holdsScript(const QString& text, std::initializer_list<QChar::Script> scripts)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        uint code = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text.at(i + 1));
            ++i;
        }
        if (std::find(scripts.begin(), scripts.end(), QChar::script(code)) != scripts.end()) {
            return true;
        }
    }
    return false;
}

} // namespace

EspeakSpeechEngine::EspeakSpeechEngine(std::unique_ptr<AudioSink> sink, const QString& dataPath)
    : m_sink(sink != nullptr ? std::move(sink) : std::make_unique<QtAudioSink>())
    , m_dataPath(QFile::encodeName(dataPath))
{ }

EspeakSpeechEngine::~EspeakSpeechEngine()
{
    release();
}

bool EspeakSpeechEngine::init()
{
    release();
    int sampleRate = 0;
    {
        EspeakRuntime& runtime = EspeakRuntime::instance();
        std::unique_lock<std::mutex> lock(runtime.mutex());
        sampleRate = runtime.open(lock, m_dataPath);
        if (sampleRate > 0) {
            espeak_VOICE japanese {};
            japanese.languages = "ja";
            const espeak_VOICE** voices = espeak_ListVoices(&japanese);
            m_japaneseVoice = voices != nullptr && voices[0] != nullptr;
        }
    }
    if (sampleRate <= 0) {
        return false;
    }
    if (!m_sink->open(sampleRate)) {
        return false;
    }
    m_ready = true;
    return true;
}

bool EspeakSpeechEngine::selectFirstVoice()
{
    if (!m_ready) {
        return false;
    }
    EspeakRuntime& runtime = EspeakRuntime::instance();
    std::unique_lock<std::mutex> lock(runtime.mutex());
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    return voices != nullptr && voices[0] != nullptr;
}

void EspeakSpeechEngine::setVolume(int volume)
{
    m_volume = std::clamp(volume, 0, 100);
}

void EspeakSpeechEngine::setRate(int rate)
{
    m_rate = std::clamp(rate, -10, 10);
}

void EspeakSpeechEngine::speak(const QString& text)
{
    if (text.isEmpty() || !m_ready) {
        return;
    }
    // A new text clears an earlier flush of the sink first: an interrupt that comes after this point flushes
    // the sink again, one that came before is seen by the check below.
    m_sink->begin();
    if (m_interrupted.exchange(false)) {
        return;
    }
    const QByteArray utf8 = text.toUtf8();
    {
        EspeakRuntime& runtime = EspeakRuntime::instance();
        std::unique_lock<std::mutex> lock(runtime.mutex());
        if (!m_interrupted.load()) {
            espeak_ng_SetVoiceByName(voiceFor(text, m_japaneseVoice));
            espeak_ng_SetParameter(espeakRATE, wordsPerMinute(m_rate), 0);
            espeak_ng_SetParameter(espeakVOLUME, m_volume, 0);
            const espeak_ng_STATUS status = espeak_ng_Synthesize(utf8.constData(), static_cast<size_t>(utf8.size()) + 1,
                                                                 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, this);
            if (status != ENS_OK && status != ENS_SPEECH_STOPPED && !m_interrupted.load()) {
                EspeakRuntime::logStatus("a text cannot be synthesised", status);
            }
        }
    }
    if (!m_interrupted.load()) {
        m_sink->drain();
    }
    // The interrupt of this text (if any) has done its work.
    m_interrupted.store(false);
}

void EspeakSpeechEngine::interrupt()
{
    m_interrupted.store(true);
    m_sink->flush();
}

void EspeakSpeechEngine::release()
{
    if (m_ready) {
        m_sink->close();
        m_ready = false;
    }
}

int EspeakSpeechEngine::wordsPerMinute(int rate)
{
    const int r = std::clamp(rate, -10, 10);
    return std::clamp(espeakRATE_NORMAL * (10 + r) / 10, espeakRATE_MINIMUM, espeakRATE_MAXIMUM);
}

const char* EspeakSpeechEngine::voiceFor(const QString& text, bool japaneseVoice)
{
    // Kana are Japanese only; kanji without kana may as well be Chinese.
    if (japaneseVoice && holdsScript(text, {QChar::Script_Hiragana, QChar::Script_Katakana})) {
        return "ja";
    }
    return holdsScript(text, {QChar::Script_Han}) ? "cmn" : "en";
}

bool EspeakSpeechEngine::deliver(const int16_t* samples, int count)
{
    if (m_interrupted.load()) {
        return false;
    }
    if (count > 0) {
        m_sink->write(samples, count);
    }
    return !m_interrupted.load();
}
