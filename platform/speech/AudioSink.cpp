/*
 * Gives the abstract audio sink its out-of-line virtual destructor.
 */
#include "platform/speech/AudioSink.h"

AudioSink::~AudioSink() = default;
