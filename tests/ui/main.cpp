// Test entry point for the window tests: they need a QApplication. They run
// offscreen unless told otherwise (test discovery runs without a display too).
#include <QApplication>

#include "support/UserDataHome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    velt::test::useTemporaryUserData();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
