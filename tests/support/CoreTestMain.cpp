// The main of Qt service tests that need an event loop but no window.
#include <cstring>

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // CTest lists the tests of every test program before each run: a list needs no application.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
