#include "ui/DemoMode.h"

#include "sim/SimLine.h"
#include "sim/SimSetup.h"

namespace velt {

DemoLines makeDemoLines(const Settings& settings)
{
    DemoLines demo;
    demo.portNames = {sim::kSimDevicePort, sim::kSimCalibratorPort};
    demo.deviceBus = sim::standardDemoBus(settings);
    demo.calibratorBus = std::make_shared<sim::SimBus>();
    demo.maker =
        sim::simLineMaker({{sim::kSimDevicePort, demo.deviceBus}, {sim::kSimCalibratorPort, demo.calibratorBus}});
    return demo;
}

} // namespace velt
