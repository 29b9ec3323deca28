// espeak-ng without its data: no engine of the process can be set up. Apart from the other engine tests,
// because espeak-ng is set up once per process.
#include <memory>

#include <QString>
#include <gtest/gtest.h>

#include "platform/speech/EspeakSpeechEngine.h"
#include "tests/support/BufferAudioSink.h"
#include "tests/support/TestFiles.h"

namespace {

TEST(EspeakSpeechEngineMissingDataTest, InitFailsForEveryEngine)
{
    TempFolder empty;
    const QString dataPath = QString::fromStdString(empty.path());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        auto* sink = new BufferAudioSink;
        EspeakSpeechEngine engine(std::unique_ptr<AudioSink>(sink), dataPath);
        EXPECT_FALSE(engine.init());
        EXPECT_FALSE(sink->isOpen());
        engine.speak(QStringLiteral("Hello."));
        EXPECT_TRUE(sink->samples().empty());
    }
}

} // namespace
