#pragma once

#include "procedures/StepAction.h"

namespace velt {

class Procedure;
struct StepControls;

// Performs a step's action once; false when it failed or the person chose
// to finish (the session's flags tell which).
bool performStep(Procedure& procedure, const Step& step, const StepControls& controls);

} // namespace velt
