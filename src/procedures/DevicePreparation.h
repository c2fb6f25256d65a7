#pragma once

namespace velt {

class Procedure;
struct StepControls;

// The input preparation step: reads the device's parameters once per run
// (the finish restores them), then sets the calibrated channel to a plain
// 4-20 mA measurement with the output in the DAC mode (1, 2 or 3) and
// writes the parameters. False on failure or when the person chose to finish.
bool prepareInputMeasurement(Procedure& procedure, int dacMode, const StepControls& controls);

// The item texts of cbRezhim by mode index.
const char* dacModeText(int mode);

} // namespace velt
