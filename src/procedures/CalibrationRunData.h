#pragma once

#include <QString>

namespace velt {

// What an ADC calibration keeps between its steps (the all-channel run's
// input part too).
struct AdcRunData {
    // The temperature correction of kinds 2 and 3 is made, at this
    // temperature inside the device, °C.
    bool temperatureCorrection = false;
    double temperature = 25;
    // The coefficients last computed lie within their limits.
    bool withinLimits = true;
};

// What a DAC calibration keeps between its modes (the all-channel run's
// output part too).
struct DacRunData {
    // Modes still to calibrate: 10 the 0-5 mA mode plus 1 the 4-20 mA mode.
    int modesLeft = 0;
    // The result lines, one per mode.
    QString resultText;
    // The defaults question is still to be asked, and its answer.
    bool askDefaults = false;
    bool useDefaults = false;
    // No mode was declined.
    bool passed = true;
};

} // namespace velt
