// The system's audio output: without an output device the sink does not open.
#include "platform/speech/QtAudioSink.h"

#include <QAudioDeviceInfo>
#include <gtest/gtest.h>

namespace {

TEST(QtAudioSinkTest, OpensOnlyWithAnOutputDevice)
{
    const bool hasOutput = !QAudioDeviceInfo::defaultOutputDevice().isNull();
    QtAudioSink sink;
    EXPECT_EQ(sink.open(22050), hasOutput);
    // Flushing and writing to a sink that is not open does nothing.
    sink.flush();
    sink.begin();
    const int16_t samples[4] = {1, 2, 3, 4};
    sink.write(samples, 4);
    sink.drain();
    sink.close();
}

} // namespace
