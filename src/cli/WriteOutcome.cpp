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
    const QString state = writtenStateText(command.session);
    // Where the device answers now matters only once a write to it began; a
    // write refused before its first block leaves the device where it was.
    if (sayPlace && !state.isEmpty()) {
        std::printf("address=%d\nspeed=%d\n", command.session.address.load(),
                    baudOfSpeedIndex(command.session.connectionSpeedIndex));
        std::fflush(stdout);
    }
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
