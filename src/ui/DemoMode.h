#pragma once

#include "link/SerialLine.h"

#include <QStringList>
#include <memory>

namespace velt {

struct Settings;
namespace sim {
class SimBus;
class SimBench;
class SimCalibrator;
} // namespace sim

// The simulated lines of the demonstration mode: "SIM1" with one simulated
// device of every kind (and the XX variant) at 9600 bit/s, "SIM2" with the
// simulated calibrator at the settings' calibrator address and speed, and
// the bench wiring channel 1 of every device to the calibrator. Other port
// names open real ports.
struct DemoLines {
    QStringList portNames;
    std::shared_ptr<sim::SimBus> deviceBus;
    std::shared_ptr<sim::SimBus> calibratorBus;
    std::shared_ptr<sim::SimCalibrator> calibrator;
    std::shared_ptr<sim::SimBench> bench;
    LineMaker maker;
};

DemoLines makeDemoLines(const Settings& settings);

} // namespace velt
