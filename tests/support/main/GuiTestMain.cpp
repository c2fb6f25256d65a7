// Test entry point for the tests that draw without windows (the records'
// certificates need fonts): a QGuiApplication on the offscreen platform
// unless another is asked for.
#include <QGuiApplication>

#include "support/UserDataHome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    velt::test::useTemporaryUserData();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
