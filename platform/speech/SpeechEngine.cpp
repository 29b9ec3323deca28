/*
 * Gives the abstract speech engine its out-of-line virtual destructor.
 */
#include "platform/speech/SpeechEngine.h"

SpeechEngine::~SpeechEngine() = default;
