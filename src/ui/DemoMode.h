#pragma once

#include "link/SerialLine.h"

#include <QStringList>
#include <memory>

namespace velt {

struct Settings;
namespace sim {
class SimBus;
}

// The simulated lines of the demonstration mode: "SIM1" with one simulated
// device of every kind (and the XX variant) at 9600 bit/s, "SIM2" kept for
// the simulated calibrator. Other port names open real ports.
struct DemoLines {
    QStringList portNames;
    std::shared_ptr<sim::SimBus> deviceBus;
    std::shared_ptr<sim::SimBus> calibratorBus;
    LineMaker maker;
};

DemoLines makeDemoLines(const Settings& settings);

} // namespace velt
