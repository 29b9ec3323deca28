#ifndef READCORE_TESTS_QTREADER_COMMON_UI_HEADLESSWEBENGINE_H
#define READCORE_TESTS_QTREADER_COMMON_UI_HEADLESSWEBENGINE_H

// For the test programs that start the web engine, headless and possibly as root: the offscreen platform unless
// one is chosen, the renderer without its sandbox, software rendering. These settings belong to those tests
// only. Call first in main(), before the application object exists.
//
// Linking this also gives the program the leak suppressions for the web engine and the system libraries it
// loads, which the tests do not own.
void prepareHeadlessWebEngine();

#endif // READCORE_TESTS_QTREADER_COMMON_UI_HEADLESSWEBENGINE_H
