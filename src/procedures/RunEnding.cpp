/*
 * Decides how a finish routine's run ends after its restore. A failed restore takes precedence
 * over a stop request, and overrule replaces any ending already noted.
 */
#include "procedures/RunEnding.h"

#include "procedures/RunRecording.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"

namespace velt {

bool settleRunEnding(const DeviceSession& session, Operator& op, RunRecording& recording, bool restoreRan,
                     bool restored)
{
    if (!restored) {
        recording.overrule(RunResult::Error, kRestoreFailedText);
        return false;
    }
    if (session.run.stopRequested()) {
        const QString& text = restoreRan ? kStoppedRestoredText : kStoppedUnchangedText;
        recording.overrule(RunResult::Cancelled, text);
        // The operator sees the same text that the record keeps.
        op.showMessage(text, QStringLiteral("Внимание!"), MessageIcon::Warning);
        return false;
    }
    return true;
}

} // namespace velt
