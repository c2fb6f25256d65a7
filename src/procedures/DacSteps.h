#pragma once

namespace velt {

class Procedure;
struct StepControls;

// Output modes the DAC calibration works in (cbRezhim indexes).
constexpr int kDacMode05 = 1;
constexpr int kDacMode420 = 3;

// The mode a mode-set code stands for: the 4-20 mA mode below 10, the
// 0-5 mA mode otherwise.
int dacModeOfModeSet(int code);

// The nominal current of a DAC point: 0 is 1 mA, 1 is 5 mA, 2 is 4 mA, 4 is
// 20 mA; and the mode the point belongs to.
int dacPointNominal(int point);
int dacPointMode(int point);

// The image set up for a DAC point: the output in the point's mode, the
// stored cells of the point's mode checked against the channel's limits
// (the defaults question once per run, the defaults written when agreed).
// False when writing the defaults failed and the run is to finish.
bool setUpDacPoint(Procedure& procedure, int point, int* nominal);

// The device-output step: the parameters saved, the point set up and
// written, so the device drives the point's nominal current; the settling
// timer is started. False on failure or finish.
bool driveDacPoint(Procedure& procedure, int point, const StepControls& controls);

// The DAC coefficient step: the image's DAC segment written. False on failure.
bool writeDacCoefficientsStep(Procedure& procedure);

} // namespace velt
