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

// CheckACPCalibVoltage: CalibPointMin and CalibPointMax of the settings must
// be numbers within 0..10 V. True (after its message) when they are not and
// the procedure must not start.
bool checkACPCalibVoltage(const Settings& settings, Operator& op);

} // namespace velt
