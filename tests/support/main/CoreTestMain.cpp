// Test entry point for the core tests: a QCoreApplication makes the main
// thread Qt's own, as in the programs.
#include <QCoreApplication>

#include "support/UserDataHome.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    velt::test::useTemporaryUserData();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
