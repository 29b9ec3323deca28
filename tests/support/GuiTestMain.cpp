// The main of every widget test: headless by default, one QApplication for the whole binary, with the
// interface typeface the program installs at start-up.
#include <QApplication>
#include <gtest/gtest.h>

#include "qtreader/common/src/ui/InterfaceFont.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    InterfaceFont::install();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
