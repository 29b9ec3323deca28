#ifndef READCORE_TESTS_SUPPORT_ENGINETESTPLATFORM_H
#define READCORE_TESTS_SUPPORT_ENGINETESTPLATFORM_H

class CapturingLogger;

// Installs what the application's start-up installs, for engine tests without Qt: a CapturingLogger behind the
// process-wide log producer and a PlainFSManager as the process-wide file-system manager, in place of whatever was
// installed (the application's own objects, or none). Every call returns the same logger. Call it before creating
// any engine object (e.g. in SetUp), and clear() the logger where a test counts lines:
//
//     CapturingLogger& log = installEngineTestPlatform();
//     log.clear();
//     ... exercise the engine ...
//     EXPECT_EQ(log.linesWithTag("UnixFileInputStream").size(), 1u);
//
// What was installed before comes back when the test that called it ends (when called outside a test: its suite;
// outside a suite: never), so the tests that follow in the same process run on what they install themselves.
// Thread-safety: any thread; engine objects made meanwhile must have stopped using the platform by the test's end.
CapturingLogger& installEngineTestPlatform();

#endif // READCORE_TESTS_SUPPORT_ENGINETESTPLATFORM_H
