#pragma once

#include <QString>
#include <functional>

namespace velt {

class Procedure;
struct CalibrationPageNames;

// What the ADC page hands over: the channel of rbChanal1ACP..4 and the
// temperature correction (chbNeedGradT, edCalibrTemperACP).
struct AdcCalibrationRequest {
    int channel = 1;
    bool temperatureCorrection = false;
    QString temperatureText;
};

// btnCalibrACPClick after the busy guard: the checks, the six steps, the
// coefficients and the finish. True when the device passed.
bool runAdcCalibration(Procedure& procedure, const AdcCalibrationRequest& request);

// Step 6 of the ADC calibration (shared with the all-channel run): computes
// the channel's coefficients from the means into the image (unless the means
// are equal; recalculate false keeps the image's), checks them, computes
// the temperature correction and writes them (the ADC coefficient step). False when the run
// ended (declined or failed; finish called).
bool writeAdcStep(Procedure& procedure, const CalibrationPageNames& page, bool recalculate,
                  const std::function<void()>& finish, double progressStep);

// The coefficients of the calibrated channel computed from the means into
// the image; whether they lie within the channel's limits.
bool putAdcCoefficients(Procedure& procedure);
// The limits of the coefficients now in the image.
bool adcCoefficientsWithinLimits(Procedure& procedure);
// The temperature correction of kinds 2 and 3 into the image; false (after
// "Градуировка по температуре не прошла.") when it fails.
bool putTemperatureCorrection(Procedure& procedure);

// FinishCalibrACP.
void finishAdcCalibration(Procedure& procedure);

} // namespace velt
