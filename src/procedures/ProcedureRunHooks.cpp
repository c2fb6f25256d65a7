/*
 * Builds the hooks through which a verification or acceptance run drives a procedure. Every hook
 * is a lambda that captures the procedure by reference, so the procedure must outlive the hooks.
 */
#include "procedures/ProcedureRunHooks.h"

#include "procedures/ParameterSave.h"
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
        // A step counts as done only when the runner reports Finished; any other outcome reads as
        // false.
        return runStep(procedure, call.step, controls, call.finish) == StepOutcome::Finished;
    };
    hooks.parametersKnown = [&procedure] { return savedParametersKnown(procedure); };
    hooks.restoreParameters = [&procedure] {
        // The saved parameters go back into the procedure first, so that the write sends them to
        // the device.
        putBackSavedParameters(procedure);
        return writeDeviceParameters(procedure, {0, 100});
    };
    hooks.calibrationProgress = std::move(calibrationProgress);
    hooks.channels = [&procedure](int input, int output) {
        procedure.channels.input = input;
        procedure.channels.output = output;
    };
    hooks.deviceReading = [&procedure](int variant) {
        const MeasuredPoints& points = procedure.points;
        // Variant 3 gives the farthest low reading, 4 the middle one, and any other value the high
        // one.
        return variant == 3 ? points.farthestLow : variant == 4 ? points.farthestMid : points.farthestHigh;
    };
    hooks.recording = &procedure.recording;
    return hooks;
}


} // namespace velt
