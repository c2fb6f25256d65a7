#pragma once

#include "support/SimulatorProcess.h"

#include <gtest/gtest.h>

namespace velt::test {

// A suite whose tests share one simulator process: the two-channel converter
// at address 1 (9600 bit/s), its channel 2 wired to the calibrator at
// address 7 on the same link. Starting it once keeps end-to-end suites fast.
class WiredBenchSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        simulator = new SimulatorProcess({QStringLiteral("0:1:9600")}, {},
                                         {QStringLiteral("--calibrator"), QStringLiteral("7:9600"),
                                          QStringLiteral("--wire"), QStringLiteral("1:2")});
    }
    static void TearDownTestSuite()
    {
        delete simulator;
        simulator = nullptr;
    }

    static inline SimulatorProcess* simulator = nullptr;
};

} // namespace velt::test
