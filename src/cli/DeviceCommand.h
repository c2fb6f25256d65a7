#pragma once

#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/NoAnswerOperator.h"
#include "device/Connect.h"
#include "device/WritePauseRecord.h"
#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/LineSpeeds.h"
#include "shell/Operator.h"

#include <memory>
#include <optional>

namespace velt {

constexpr int kExitFailed = 1;
constexpr int kExitNoAnswer = 2;

// One device command: the options every command takes, the connection
// made first, then the session and exchange the command works with.
struct DeviceCommand {
    explicit DeviceCommand(CliContext& cliContext) : context(cliContext), op(cliContext.op) {}
    // A pause after a closed write that is still running is left for the next command.
    ~DeviceCommand()
    {
        if (exchange) {
            keepWritePause(port(), session);
        }
    }
    DeviceCommand(const DeviceCommand&) = delete;
    DeviceCommand& operator=(const DeviceCommand&) = delete;

    QString port() const { return options.value(QStringLiteral("--port")).value_or(QString()); }

    // Parses --port, --speed, --address and the command's own options.
    // Nothing after the usage was printed.
    bool parse(const QStringList& words, const QStringList& valued, int positional)
    {
        QStringList allValued{QStringLiteral("--port"), QStringLiteral("--speed"), QStringLiteral("--address")};
        allValued += valued;
        const auto parsed = parseCommandOptions(words, allValued, {}, positional);
        if (!parsed || !parsed->value(QStringLiteral("--port"))) {
            return false;
        }
        options = *parsed;
        return true;
    }

    // Connects like identify; the exit status when it did not.
    std::optional<int> connect()
    {
        const auto speedIndex =
            speedIndexOf(options.value(QStringLiteral("--speed")), context.settings.speed, deviceSpeedList());
        if (!speedIndex) {
            return printUsage();
        }
        const AddressRange range = connectAddressRange(true, false);
        int address = context.settings.address;
        if (const auto typed = options.value(QStringLiteral("--address"))) {
            const auto value = number(*typed, range);
            if (!value) {
                return kExitFailed;
            }
            address = *value;
        }
        session.portList = QStringList{port()};
        // The previous command's closed write on this port may still be pausing.
        waitOutKeptWritePause(port());
        session.waitScale = 1.0;
        exchange = std::make_unique<Exchange>(session, context.settings, op, context.lineMaker());
        // Success is what the exit status says; the command prints no message box text.
        const ConnectRequest request{address, 0, *speedIndex, true, false};
        if (!connectDevice(*exchange, request, ConnectHooks{}).completed) {
            return failure();
        }
        return std::nullopt;
    }

    // An address within the range, or nothing after the range message.
    std::optional<int> number(const QString& text, const AddressRange& range)
    {
        bool ok = false;
        const qlonglong value = text.toLongLong(&ok);
        if (!ok || value < range.min || value > range.max) {
            op.showMessage(connectAddressMessage(range), QStringLiteral("Ошибка"), MessageIcon::Error);
            return std::nullopt;
        }
        return static_cast<int>(value);
    }

    int failure() const { return op.noAnswer ? kExitNoAnswer : kExitFailed; }

    CliContext& context;
    NoAnswerOperator op;
    CommandOptions options;
    DeviceSession session;
    std::unique_ptr<Exchange> exchange;
};

} // namespace velt
