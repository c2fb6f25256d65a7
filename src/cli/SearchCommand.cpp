/*
 * Runs the device search from the command line. Repeated --port and --speed options and an
 * optional --addresses range become SearchOptions. Search then runs over a fresh session and
 * exchange, and each row it finds is printed as port, speed, address and type, separated by tabs.
 */
#include "cli/CliCommands.h"
#include "device/Search.h"
#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"

#include <algorithm>
#include <cstdio>

namespace velt {

int runSearch(CliContext& context, const QStringList& words)
{
    const auto parsed = parseCommandOptions(
        words, {QStringLiteral("--port"), QStringLiteral("--speed"), QStringLiteral("--addresses")}, {});
    const auto addresses = parsed ? parsed->value(QStringLiteral("--addresses")) : std::nullopt;
    // --addresses must hold a dash, as in 1-20; without one the usage is printed.
    if (!parsed || (addresses && !addresses->contains(QLatin1Char('-')))) {
        return printUsage();
    }

    // Like the window's option lists: every port and every speed unless
    // chosen; each is probed once, speeds in list order.
    SearchOptions options;
    options.ports = parsed->all(QStringLiteral("--port"));
    // Repeated ports are dropped so each is probed once; with none given, every port cliPortList
    // knows is searched.
    options.ports.removeDuplicates();
    if (options.ports.isEmpty()) {
        options.ports = cliPortList(context);
    }
    for (const QString& speed : parsed->all(QStringLiteral("--speed"))) {
        // Each --speed must name an entry of deviceSpeedList or the usage is printed; a speed
        // typed twice is kept once.
        const auto index = speedIndexOf(speed, 0, deviceSpeedList());
        if (!index) {
            return printUsage();
        }
        if (!options.speedIndexes.contains(*index)) {
            options.speedIndexes.append(*index);
        }
    }
    if (options.speedIndexes.isEmpty()) {
        for (int i = 0; i < deviceSpeedList().size(); ++i) {
            options.speedIndexes.append(i);
        }
    }
    // Sorted so speeds are probed in list order, whatever order they were typed in.
    std::sort(options.speedIndexes.begin(), options.speedIndexes.end());
    if (addresses) {
        // Split at the first dash: "5-10" gives "5" and "10". checkSearchRange fills the bounds,
        // and any message it returns is shown before exiting with 1.
        const qsizetype dash = addresses->indexOf(QLatin1Char('-'));
        const auto failure =
            checkSearchRange(addresses->left(dash), addresses->mid(dash + 1), &options.minAddress, &options.maxAddress);
        if (failure) {
            context.op.showMessage(*failure, QStringLiteral("Ошибка"), MessageIcon::Error);
            return 1;
        }
        // A range clears oneDeviceMode, which is otherwise left as SearchOptions sets it.
        options.oneDeviceMode = false;
    }

    DeviceSession session;
    session.portList = options.ports;
    Exchange exchange(session, context.settings, context.op, context.lineMaker());
    Search search(exchange, SearchHooks{});
    search.run(options);
    for (const SearchRow& row : search.rows()) {
        std::printf("%s\t%s\t%s\t%s\n", row.port.toUtf8().constData(), row.speed.toUtf8().constData(),
                    row.address.toUtf8().constData(), row.type.toUtf8().constData());
    }
    // Exits with 0 whether or not any device was found.
    return 0;
}

} // namespace velt
