#include "cli/CliCommands.h"
#include "link/PortList.h"

#include <cstdio>

namespace velt {

QStringList cliPortList(const Settings& settings)
{
    return buildPortList(settings.extraPorts);
}

int runPorts(CliContext& context, const QStringList& words)
{
    if (!words.isEmpty()) {
        return printUsage();
    }
    for (const QString& name : cliPortList(context.settings)) {
        std::printf("%s\n", name.toUtf8().constData());
    }
    return 0;
}

} // namespace velt
