/*
 * Connects to a device on the given port and prints what it is, one key=value line each for kind,
 * type, version, family and temperature. The speed, and an address in the factory range, come from
 * the options or fall back to the stored settings. A bad speed prints the usage, and a bad address
 * or a failed connect returns 1.
 */
#include "cli/CliCommands.h"
#include "device/Connect.h"
#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"

#include <cstdio>

namespace velt {

int runIdentify(CliContext& context, const QStringList& words)
{
    const auto options = parseCommandOptions(
        words, {QStringLiteral("--port"), QStringLiteral("--speed"), QStringLiteral("--address")}, {});
    if (!options || !options->value(QStringLiteral("--port"))) {
        return printUsage();
    }
    const auto speedIndex =
        speedIndexOf(options->value(QStringLiteral("--speed")), context.settings.speed, deviceSpeedList());
    if (!speedIndex) {
        return printUsage();
    }

    // The command line has the factory range of addresses.
    const AddressRange range = connectAddressRange(true, false);
    int address = context.settings.address;
    if (const auto typedText = options->value(QStringLiteral("--address"))) {
        bool ok = false;
        const qlonglong typed = typedText->toLongLong(&ok);
        // The whole text must parse as an integer inside the range, so "12x" fails at parsing and
        // a number above range.max fails the bound.
        if (!ok || typed < range.min || typed > range.max) {
            context.op.showMessage(connectAddressMessage(range), QStringLiteral("Ошибка"), MessageIcon::Error);
            return 1;
        }
        address = static_cast<int>(typed);
    }

    DeviceSession session;
    session.portList = QStringList{*options->value(QStringLiteral("--port"))};
    Exchange exchange(session, context.settings, context.op, context.lineMaker());
    // The last field passes the enableMessages setting, where DeviceCommand::connect passes false.
    const ConnectRequest request{address, 0, *speedIndex, true, context.settings.enableMessages};
    const ConnectOutcome outcome = connectDevice(exchange, request, ConnectHooks{});
    if (!outcome.completed) {
        return 1;
    }
    const DeviceIdentity identity = session.identity();
    // The type code and temperature text come from the connect outcome, the rest from the
    // session's identity.
    std::printf("kind=%d\ntype=%d\nversion=%s\nfamily=%s\ntemperature=%s\n", toInt(identity.kind), outcome.typeCode,
                identity.versionText.toUtf8().constData(), identity.familyMajVer.toUtf8().constData(),
                outcome.temperatureText.toUtf8().constData());
    return 0;
}

} // namespace velt
