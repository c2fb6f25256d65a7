#include "cli/CliCommands.h"
#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"

#include <cstdio>

namespace velt {

namespace {
struct ExchangeOptions {
    QString port;
    std::optional<int> baud;
    bool calibrator = false;
    bool retry = true;
    bool quiet = false;
    QByteArray body;
};

std::optional<ExchangeOptions> parseExchange(CliArgs& args)
{
    ExchangeOptions options;
    while (!args.atEnd()) {
        const QString word = args.take();
        if (word == QStringLiteral("--port")) {
            const auto value = args.takeValue();
            if (!value) {
                return std::nullopt;
            }
            options.port = *value;
        } else if (word == QStringLiteral("--speed")) {
            const auto value = args.takeValue();
            bool ok = false;
            const int baud = value ? value->toInt(&ok) : 0;
            if (!ok) {
                return std::nullopt;
            }
            options.baud = baud;
        } else if (word == QStringLiteral("--calibrator")) {
            options.calibrator = true;
        } else if (word == QStringLiteral("--no-retry")) {
            options.retry = false;
        } else if (word == QStringLiteral("--quiet")) {
            options.quiet = true;
        } else if (!word.startsWith(QStringLiteral("--")) && options.body.isEmpty()) {
            options.body = word.toLatin1();
        } else {
            return std::nullopt;
        }
    }
    if (options.port.isEmpty() || options.body.isEmpty()) {
        return std::nullopt;
    }
    return options;
}
} // namespace

int runExchange(CliContext& context, CliArgs& args)
{
    const auto options = parseExchange(args);
    if (!options) {
        return printUsage();
    }
    const QStringList& speeds = options->calibrator ? calibratorSpeedList() : deviceSpeedList();
    const int baud = options->baud.value_or(options->calibrator ? context.settings.speedKalm : context.settings.speed);
    const int speedIndex = speeds.indexOf(QString::number(baud));
    if (speedIndex < 0) {
        std::fprintf(stderr, "speed %d is not in the speed list\n", baud);
        return printUsage();
    }

    DeviceSession session;
    session.portList = QStringList{options->port};
    session.selectedPortIndex = 0;
    session.shownSpeedIndex = speedIndex;
    session.calibratorPort = options->port;
    session.calibratorSpeedIndex = speedIndex;

    // --quiet silences the exchange's messages (an open failure is still reported).
    Exchange exchange(session, context.settings, context.op, makeSystemSerialLine);
    QByteArray reply;
    const ObmenResult result = exchange.obmen(nullptr, kShownSpeed, options->calibrator, options->retry,
                                              !options->quiet, options->body, &reply);
    if (result == ObmenResult::Success) {
        QByteArray shown = reply;
        if (shown.endsWith('\r')) {
            shown.chop(1);
        }
        std::printf("%s\n", shown.constData());
    }
    return static_cast<int>(result);
}

} // namespace velt
