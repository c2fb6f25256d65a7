#pragma once

#include "procedures/StepAction.h"

#include <functional>

namespace velt {

class Procedure;
struct StepControls;

// What a step of the step runner leads to.
enum class StepOutcome {
    GoOn,     // the step is done: go on
    Finished, // the procedure has been finished (the finish routine ran)
};

// The step runner: performs the step until it succeeds, asking after a
// failure or Cancel whether to finish (Yes runs finish) and repeating the
// step when the person declines. A stop from outside finishes without
// asking, and a step not yet begun is then not performed.
StepOutcome runStep(Procedure& procedure, const Step& step, const StepControls& controls,
                    const std::function<void()>& finish);

} // namespace velt
