/*
 * Sends one raw request body from the command line to a device or calibrator on one port and
 * prints the reply. The options and body are checked first, then a single-port session is built
 * whose device and calibrator fields both carry the same port and speed index. An Exchange then
 * sends the body in one transaction. Nothing is printed unless the result is Success, and the exit
 * status is the result's enum value.
 */
#include "cli/CliCommands.h"
#include "cli/RequestBody.h"
#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"

#include <cstdio>

namespace velt {

int runExchange(CliContext& context, const QStringList& words)
{
    const auto options = parseCommandOptions(
        words, {QStringLiteral("--port"), QStringLiteral("--speed")},
        {QStringLiteral("--calibrator"), QStringLiteral("--no-retry"), QStringLiteral("--quiet")}, 1);
    // Both --port and exactly one positional word, the request body, are required.
    if (!options || !options->value(QStringLiteral("--port")) || options->positional.size() != 1) {
        return printUsage();
    }
    const QString body = options->positional.first();
    if (const auto fault = requestBodyFault(body)) {
        std::fprintf(stderr, "bad request body: %s\n", fault->toUtf8().constData());
        return printUsage();
    }
    const bool calibrator = options->has(QStringLiteral("--calibrator"));
    // Without --speed the stored default comes from speedKalm and the calibrator list when
    // --calibrator is given, otherwise from speed and the device list.
    const auto speedIndex = speedIndexOf(options->value(QStringLiteral("--speed")),
                                         calibrator ? context.settings.speedKalm : context.settings.speed,
                                         calibrator ? calibratorSpeedList() : deviceSpeedList());
    if (!speedIndex) {
        return printUsage();
    }

    const QString port = *options->value(QStringLiteral("--port"));
    DeviceSession session;
    session.portList = QStringList{port};
    session.selectedPortIndex = 0;
    session.shownSpeedIndex = *speedIndex;
    session.calibratorPort = port;
    session.calibratorSpeedIndex = *speedIndex;

    // --quiet silences the exchange's messages (an open failure is still reported).
    Exchange exchange(session, context.settings, context.op, context.lineMaker());
    QByteArray reply;
    // The body goes out as Latin-1 bytes, and --no-retry turns the exchange's retry off.
    const ExchangeResult result = exchange.transact(body.toLatin1(), &reply,
                                                    {.retry = !options->has(QStringLiteral("--no-retry")),
                                                     .showMessages = !options->has(QStringLiteral("--quiet")),
                                                     .calibrator = calibrator});
    if (result == ExchangeResult::Success) {
        QByteArray shown = reply;
        // A trailing carriage return is dropped so the printed line ends with just the newline: a
        // reply "OK\r" prints as "OK".
        if (shown.endsWith('\r')) {
            shown.chop(1);
        }
        std::printf("%s\n", shown.constData());
    }
    return static_cast<int>(result);
}

} // namespace velt
