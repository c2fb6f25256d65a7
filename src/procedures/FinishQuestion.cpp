/*
 * Asks the person whether to end the running calibration or verification, taking the text and
 * caption from the run's flags. cancelQuestion wraps it for a Cancel: the finish is marked
 * confirmed before asking and taken back on No.
 */
#include "procedures/FinishQuestion.h"

#include "shell/DeviceSession.h"

namespace velt {

bool askFinishQuestion(const DeviceSession& session, Operator& op, MessageIcon icon)
{
    if (session.run.stopRequested()) {
        return true; // nobody to ask: the run was stopped from outside
    }
    const QString text = session.run.verificationRunning() ? QStringLiteral("Завершить поверку?")
                                                           : QStringLiteral("Завершить градуировку?");
    const QString caption = session.run.cancelRequested() ? QStringLiteral("Внимание!") : QStringLiteral("Ошибка");
    return op.askYesNo(text, caption, icon);
}

bool cancelQuestion(DeviceSession& session, Operator& op, MessageIcon icon)
{
    session.run.confirmFinish();
    if (askFinishQuestion(session, op, icon)) {
        return true;
    }
    // A No undoes the Cancel with goOn, so the run carries on.
    session.run.goOn();
    return false;
}

} // namespace velt
