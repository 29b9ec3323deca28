#ifndef READCORE_TESTS_SUPPORT_ENGINETESTPLATFORM_H
#define READCORE_TESTS_SUPPORT_ENGINETESTPLATFORM_H

class CapturingLogger;

// Installs what the application's start-up installs, for engine tests without Qt: a CapturingLogger behind the
// process-wide log producer and a PlainFSManager as the process-wide file-system manager. The first call
// installs both; every call returns the same logger. Call it before creating any engine object (e.g. in
// SetUp), and clear() the logger where a test counts lines:
//
//     CapturingLogger& log = installEngineTestPlatform();
//     log.clear();
//     ... exercise the engine ...
//     EXPECT_EQ(log.linesWithTag("UnixFileInputStream").size(), 1u);
//
// Fails the current test when another producer or manager was installed first.
CapturingLogger& installEngineTestPlatform();

#endif // READCORE_TESTS_SUPPORT_ENGINETESTPLATFORM_H
