#pragma once

#include <functional>

namespace velt {

class Procedure;
struct CalibrationPageNames;

// What the DAC page hands over: the output channel of rbChanal1CAP..4 and
// the modes checked (chbCAP05Mode, chbCAP420Mode; at least one).
struct DacCalibrationRequest {
    int channel = 1;
    bool mode05 = true;
    bool mode420 = true;
};

// btnCalibrCAPClick after the busy guard: both modes' five steps, the new
// coefficients with their limits, the result text and the finish. True when
// every chosen mode passed.
bool runDacCalibration(Procedure& procedure, const DacCalibrationRequest& request);

// One mode of the DAC calibration (the mode of DacModeSet), its five steps
// from list row firstRow; DacModeSet counts the mode off afterwards. False
// when the run ended there (finish called).
bool runDacMode(Procedure& procedure, const CalibrationPageNames& page, int firstRow,
                const std::function<void()>& finish, double progressStep);

// FinishCalibrCAP.
void finishDacCalibration(Procedure& procedure);

} // namespace velt
