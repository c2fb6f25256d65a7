/*
 * Zeroes the progress bar and re-enables the link buttons through the given Operator; btnConnect
 * and btnSearch come back only for LinkButtons::All.
 */
#include "shell/Operator.h"

namespace velt {

void linkButtonsBackOn(Operator& op, LinkButtons buttons)
{
    op.setProgress(0);
    if (buttons == LinkButtons::All) {
        op.setEnabled(QStringLiteral("btnConnect"), true);
    }
    op.setEnabled(QStringLiteral("btnConnectKALM"), true);
    if (buttons == LinkButtons::All) {
        op.setEnabled(QStringLiteral("btnSearch"), true);
    }
}

} // namespace velt
