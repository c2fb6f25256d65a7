#include "cli/WriteOutcome.h"

#include "cli/DeviceCommand.h"
#include "cli/RunInterrupts.h"
#include "device/WriteState.h"

#include <cstdio>

namespace velt {

int writeOutcome(DeviceCommand& command, const RunInterrupts& interrupts, bool written, bool sayPlace)
{
    if (written && !interrupts.interrupted()) {
        return 0;
    }
    if (sayPlace) {
        std::printf("address=%d\nspeed=%d\n", command.session.address.load(),
                    baudOfSpeedIndex(command.session.connectionSpeedIndex));
        std::fflush(stdout);
    }
    const QString state = writtenStateText(command.session);
    if (interrupts.interrupted()) {
        QString text = QStringLiteral("Запись в прибор остановлена.");
        if (!state.isEmpty()) {
            text += QStringLiteral("\r\n") + state;
        }
        command.op.showMessage(text, QStringLiteral("Прерывание"), MessageIcon::Warning);
        return kExitInterrupted;
    }
    if (!state.isEmpty()) {
        command.op.showMessage(state, QStringLiteral("Состояние памяти прибора"), MessageIcon::Warning);
    }
    return command.failure();
}

} // namespace velt
