/*
 * Repeats one step until it succeeds or the run is finished. Each pass clears the session's error
 * flag, performs the step and sets the flag only when neither Cancel nor a confirmed finish
 * explains a failure; the run flags then choose between going on, asking the person and finishing.
 * finishRun notes the ending to the recording before the finish callback runs, so this note is the
 * one kept.
 */
#include "procedures/StepRunner.h"

#include "procedures/FinishQuestion.h"
#include "procedures/Procedure.h"
#include "procedures/ProcedureRecording.h"
#include "procedures/StepDispatch.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"

namespace velt {

StepOutcome runStep(Procedure& p, const Step& step, const StepControls& controls, const std::function<void()>& finish)
{
    DeviceSession& session = p.session;
    const auto finishRun = [&] {
        // Cancel gives a Cancelled ending, anything else an Error ending.
        p.recording.ending(session.run.cancelRequested() ? RunResult::Cancelled : RunResult::Error,
                           stepEndingText(step.action, session.run.cancelRequested()));
        if (session.run.cancelRequested() && !controls.cancel.isEmpty()) {
            p.op.setText(controls.cancel, QStringLiteral("Отменяю..."));
            p.op.setEnabled(controls.cancel, false);
        }
        if (finish) {
            finish();
        }
        return StepOutcome::Finished;
    };
    for (;;) {
        if (session.run.stopRequested()) {
            // Stopped from outside (the command line was interrupted): no
            // further step, straight to the finish that restores the device.
            return finishRun();
        }
        session.errorFlag = false;
        if (!performStep(p, step, controls) && !session.run.cancelRequested() && !session.run.finishConfirmed()) {
            session.errorFlag = true;
        }
        if (session.operationToken().cancelled()) {
            // The operation was stopped from outside: finish without asking.
            session.run.cancelAndFinish();
        }
        if (!session.errorFlag && !session.run.cancelRequested()) {
            return StepOutcome::GoOn;
        }
        bool finishNow = session.run.finishConfirmed();
        if (!finishNow) {
            // Declining after Cancel clears the cancel; a step that succeeded then goes on, while
            // a failed one loops and is performed again.
            finishNow = askFinishQuestion(session, p.op, MessageIcon::Warning);
            if (!finishNow && session.run.cancelRequested()) {
                session.run.goOn();
            }
        }
        if (finishNow) {
            return finishRun();
        }
        // Reached only after the person declined: no error means the step itself succeeded,
        // otherwise the loop repeats it.
        if (!session.errorFlag) {
            return StepOutcome::GoOn;
        }
    }
}

} // namespace velt
