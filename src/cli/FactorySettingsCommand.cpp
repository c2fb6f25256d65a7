#include "cli/CliCommands.h"
#include "cli/DeviceCommand.h"
#include "cli/RunInterrupts.h"
#include "cli/RunIdLine.h"
#include "records/StoreRecorder.h"
#include "device/FactorySettings.h"
#include "procedures/ProcedureRecording.h"

#include <cstdio>

namespace velt {

// factory-settings: the device's factory settings written (the password is
// the setting [Param] FactoryPassword) and its whole memory read back. The
// device then answers at address 1 and speed index 5, which are printed.
int runFactorySettings(CliContext& context, const QStringList& words)
{
    DeviceCommand command(context);
    if (!command.parse(words, {}, 0)) {
        return printUsage();
    }
    const RunInterrupts interrupts(command.session.run);
    if (const auto exit = command.connect()) {
        return *exit;
    }
    StoreRecorder recorder(context.history, command.op);
    RunRecording recording(&recorder, command.session, context.settings);
    const RunIdLine runIdLine(context, recording, recorder);
    MemoryPages pages;
    const FactoryOutcome outcome = recordedFactorySettings(*command.exchange, context.settings.factoryPassword, pages, recording);
    if (!outcome.written) {
        return interrupts.exitStatus(command.failure());
    }
    // The device has moved even when the read-back failed: say where it is.
    std::printf("address=%d\nspeed=%d\n", command.session.address.load(),
                baudOfSpeedIndex(command.session.connectionSpeedIndex));
    return interrupts.exitStatus(outcome.readBack ? 0 : command.failure());
}

} // namespace velt
