/*
 * Lists the ports the command line knows: the built list with the settings' extra ports, plus the
 * network's ports.
 */
#include "cli/CliCommands.h"
#include "link/PortList.h"

#include <cstdio>

namespace velt {

QStringList cliPortList(const CliContext& context)
{
    return withNetworkPorts(buildPortList(context.settings.extraPorts), context.network.ports);
}

int runPorts(CliContext& context, const QStringList& words)
{
    if (!words.isEmpty()) {
        // The command takes no words; any word prints the usage instead.
        return printUsage();
    }
    for (const QString& name : cliPortList(context)) {
        std::printf("%s\n", name.toUtf8().constData());
    }
    return 0;
}

} // namespace velt
