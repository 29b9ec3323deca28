/*
 * Checks a test book copies into a temporary folder and dummy_engine_foundation returns 1 on a
 * thread.
 */
#include <gtest/gtest.h>
#include <thread>
#include "tests/support/TestFiles.h"
int dummy_engine_foundation();
TEST(DummyTest, Works) { TempFolder t; EXPECT_FALSE(t.copyTestBook("epub/wasteland.epub").empty()); int x=0; std::thread th([&]{x=dummy_engine_foundation();}); th.join(); EXPECT_EQ(x,1); }
