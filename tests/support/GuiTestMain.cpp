// The main of every widget test: headless by default, one QApplication for the whole binary, with the
// interface typeface the program installs at start-up.
#include <cstring>

#include <QApplication>
#include <gtest/gtest.h>

#include "qtreader/common/src/ui/InterfaceFont.h"

int main(int argc, char** argv)
{
    // CTest lists the tests of every test program before each run: a list needs no application and no typeface,
    // which would take a second of every listing under the sanitizers.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    InterfaceFont::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
