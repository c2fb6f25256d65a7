/*
 * Assembles the demonstration's simulated lines: a device bus built from the settings, a separate
 * bus holding one simulated calibrator at the settings' calibrator address and speed, a bench tied
 * to that calibrator, and a line maker that maps the two simulated port names to their buses.
 */
#include "ui/DemoMode.h"

#include "sim/SimBench.h"
#include "sim/SimCalibrator.h"
#include "sim/SimLine.h"
#include "sim/SimSetup.h"

namespace velt {

DemoLines makeDemoLines(const Settings& settings)
{
    DemoLines demo;
    demo.portNames = {sim::kSimDevicePort, sim::kSimCalibratorPort};
    demo.deviceBus = sim::standardDemoBus(settings);
    demo.calibratorBus = std::make_shared<sim::SimBus>();
    demo.calibrator = std::make_shared<sim::SimCalibrator>(
        sim::SimCalibratorConfig{settings.addressKalm, settings.speedKalm, sim::kCalibratorModel7000});
    demo.calibratorBus->addStation(demo.calibrator);
    demo.bench = std::make_shared<sim::SimBench>(demo.calibrator);
    for (const auto& station : demo.deviceBus->stations()) {
        // Only stations that cast to SimDevice are wired, each on channel 1.
        if (auto device = std::dynamic_pointer_cast<sim::SimDevice>(station)) {
            demo.bench->wire(device, 1);
        }
    }
    demo.maker =
        sim::simLineMaker({{sim::kSimDevicePort, demo.deviceBus}, {sim::kSimCalibratorPort, demo.calibratorBus}});
    return demo;
}

} // namespace velt
