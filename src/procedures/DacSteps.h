#pragma once

namespace velt {

class Procedure;
struct StepControls;

// Output modes the DAC calibration works in (cbRezhim indexes).
constexpr int kDacMode05 = 1;
constexpr int kDacMode420 = 3;

// KalibrovkaCAPRezhim: the 4-20 mA mode for a mode-set code below 10, the
// 0-5 mA mode otherwise.
int kalibrovkaCAPRezhim(int code);

// The nominal current of a DAC point: 0 is 1 mA, 1 is 5 mA, 2 is 4 mA, 4 is
// 20 mA; and the mode the point belongs to.
int dacPointNominal(int point);
int dacPointMode(int point);

// SetValuesAndCompareCAPCoefWithLimits: the image set up for the point, the
// stored cells of the point's mode checked against the channel's limits
// (the defaults question once per run, the defaults written when agreed).
// False when writing the defaults failed and the run is to finish.
bool setValuesAndCompareCAPCoefWithLimits(Procedure& procedure, int point, int* nominal);

// GenerateCurrent (step action 0): the device drives the point's nominal
// current; the settling timer is started. False on failure or finish.
bool generateCurrent(Procedure& procedure, int point, const StepControls& controls);

// GradCAPWrite (step action 7): the image's DAC segment written. False on failure.
bool gradCAPWrite(Procedure& procedure);

} // namespace velt
