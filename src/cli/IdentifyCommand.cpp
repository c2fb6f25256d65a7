#include "cli/CliCommands.h"
#include "device/Connect.h"
#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"

#include <cstdio>

namespace velt {

namespace {
struct IdentifyOptions {
    QString port;
    std::optional<int> baud;
    std::optional<QString> address;
};

std::optional<IdentifyOptions> parseIdentify(CliArgs& args)
{
    IdentifyOptions options;
    while (!args.atEnd()) {
        const QString word = args.take();
        const auto value = args.takeValue();
        if (!value) {
            return std::nullopt;
        }
        if (word == QStringLiteral("--port")) {
            options.port = *value;
        } else if (word == QStringLiteral("--speed")) {
            bool ok = false;
            options.baud = value->toInt(&ok);
            if (!ok) {
                return std::nullopt;
            }
        } else if (word == QStringLiteral("--address")) {
            options.address = *value;
        } else {
            return std::nullopt;
        }
    }
    if (options.port.isEmpty()) {
        return std::nullopt;
    }
    return options;
}
} // namespace

int runIdentify(CliContext& context, CliArgs& args)
{
    const auto options = parseIdentify(args);
    if (!options) {
        return printUsage();
    }
    const int baud = options->baud.value_or(context.settings.speed);
    const int speedIndex = static_cast<int>(deviceSpeedList().indexOf(QString::number(baud)));
    if (speedIndex < 0) {
        std::fprintf(stderr, "speed %d is not in the speed list\n", baud);
        return printUsage();
    }

    // The command line has the factory range of addresses.
    const AddressRange range = connectAddressRange(true, false);
    int address = context.settings.address;
    if (options->address) {
        bool ok = false;
        const qlonglong typed = options->address->toLongLong(&ok);
        if (!ok || typed < range.min || typed > range.max) {
            context.op.showMessage(connectAddressMessage(range), QStringLiteral("Ошибка"), MessageIcon::Error);
            return 1;
        }
        address = static_cast<int>(typed);
    }

    DeviceSession session;
    session.portList = QStringList{options->port};
    Exchange exchange(session, context.settings, context.op, makeSystemSerialLine);
    const ConnectOutcome outcome = connectDevice(exchange, {address, 0, speedIndex, true, false}, ConnectHooks{});
    if (!outcome.completed) {
        return 1;
    }
    std::printf("kind=%d\ntype=%d\nversion=%s\nfamily=%s\ntemperature=%s\n", toInt(session.kind), outcome.typeCode,
                session.versionText.toUtf8().constData(), session.familyMajVer.toUtf8().constData(),
                outcome.temperatureText.toUtf8().constData());
    return 0;
}

} // namespace velt
