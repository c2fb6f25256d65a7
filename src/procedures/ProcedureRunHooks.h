#pragma once

#include "procedures/ProcedurePage.h"

#include <functional>

namespace velt {

class Operator;
class Procedure;
struct Settings;

// The hooks of a verification or acceptance run over a running procedure:
// its step runner with the page's controls, the device readings it keeps,
// the channels it works on and the restore of the device's parameters.
RunHooks procedureRunHooks(Procedure& procedure, std::function<void(int percent)> calibrationProgress);


} // namespace velt
