#include "cli/CliCommands.h"
#include "device/Search.h"
#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"

#include <algorithm>
#include <cstdio>

namespace velt {

namespace {
struct SearchCommandOptions {
    QStringList ports;
    QList<int> speedIndexes;
    std::optional<QString> addresses;
};

std::optional<SearchCommandOptions> parseSearch(CliArgs& args)
{
    SearchCommandOptions options;
    while (!args.atEnd()) {
        const QString word = args.take();
        const auto value = args.takeValue();
        if (!value) {
            return std::nullopt;
        }
        if (word == QStringLiteral("--port")) {
            if (!options.ports.contains(*value)) {
                options.ports.append(*value);
            }
        } else if (word == QStringLiteral("--speed")) {
            const int index = static_cast<int>(deviceSpeedList().indexOf(*value));
            if (index < 0) {
                std::fprintf(stderr, "speed %s is not in the speed list\n", value->toUtf8().constData());
                return std::nullopt;
            }
            if (!options.speedIndexes.contains(index)) {
                options.speedIndexes.append(index);
            }
        } else if (word == QStringLiteral("--addresses") && value->contains(QLatin1Char('-'))) {
            options.addresses = *value;
        } else {
            return std::nullopt;
        }
    }
    return options;
}
} // namespace

int runSearch(CliContext& context, CliArgs& args)
{
    auto parsed = parseSearch(args);
    if (!parsed) {
        return printUsage();
    }

    // Like the window's option lists: every port and every speed unless
    // chosen; speeds are probed in list order.
    SearchOptions options;
    options.ports = parsed->ports.isEmpty() ? cliPortList(context.settings) : parsed->ports;
    if (parsed->speedIndexes.isEmpty()) {
        for (int i = 0; i < deviceSpeedList().size(); ++i) {
            options.speedIndexes.append(i);
        }
    } else {
        options.speedIndexes = parsed->speedIndexes;
        std::sort(options.speedIndexes.begin(), options.speedIndexes.end());
    }
    if (parsed->addresses) {
        const qsizetype dash = parsed->addresses->indexOf(QLatin1Char('-'));
        const auto failure = checkSearchRange(parsed->addresses->left(dash), parsed->addresses->mid(dash + 1),
                                              &options.minAddress, &options.maxAddress);
        if (failure) {
            context.op.showMessage(*failure, QStringLiteral("Ошибка"), MessageIcon::Error);
            return 1;
        }
        options.oneDeviceMode = false;
    }

    DeviceSession session;
    session.portList = options.ports;
    Exchange exchange(session, context.settings, context.op, makeSystemSerialLine);
    Search search(exchange, SearchHooks{});
    search.run(options);
    for (const SearchRow& row : search.rows()) {
        std::printf("%s\t%s\t%s\t%s\n", row.port.toUtf8().constData(), row.speed.toUtf8().constData(),
                    row.address.toUtf8().constData(), row.type.toUtf8().constData());
    }
    return 0;
}

} // namespace velt
