#include "procedures/ProcedureRunHooks.h"

#include "procedures/Procedure.h"
#include "shell/NumberText.h"
#include "shell/Operator.h"
#include "shell/Settings.h"

#include <QLocale>

namespace velt {

RunHooks procedureRunHooks(Procedure& procedure, std::function<void(int percent)> calibrationProgress)
{
    RunHooks hooks;
    hooks.step = [&procedure](const StepCall& call) {
        const ProcedurePageNames& page = *call.page;
        const StepControls controls{page.cancel, QString(), page.current, page.runLog, page.instruction, page.stepList};
        return procedure.kalibrActionProc(call.action, call.parameter, call.finish, controls, call.variant) ==
               StepOutcome::Finished;
    };
    hooks.parametersKnown = [&procedure] { return procedure.parametersKnown(); };
    hooks.restoreParameters = [&procedure] {
        procedure.putBackSavedParameters();
        return procedure.writeParameters({0, 100});
    };
    hooks.calibrationProgress = std::move(calibrationProgress);
    hooks.channels = [&procedure](int input, int output) {
        procedure.data.calibratedChannel = input;
        procedure.data.outputChannel = output;
    };
    hooks.deviceReading = [&procedure](int variant) {
        const ProcedureData& data = procedure.data;
        return variant == 3 ? data.farthestLow : variant == 4 ? data.farthestMid : data.farthestHigh;
    };
    hooks.recording = &procedure.recording;
    return hooks;
}


} // namespace velt
