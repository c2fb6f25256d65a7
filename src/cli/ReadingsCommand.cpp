// velt-orn-cli readings: live readings of a device on the command line, one
// tab-separated row per cycle, optionally archived; Ctrl+C stops them with
// the archive closed.
#include "cli/CliCommands.h"
#include "cli/NoAnswerOperator.h"
#include "device/Connect.h"
#include "device/MemoryAccess.h"
#include "device/SettingsChecks.h"
#include "link/Exchange.h"
#include "readings/ReadingsArchive.h"
#include "readings/ReadingsCycle.h"
#include "readings/ReadingsPoller.h"
#include "shell/DateTimeLocale.h"
#include "shell/DeviceSession.h"
#include "shell/LineSpeeds.h"
#include "shell/Operator.h"

#include <QDateTime>
#include <QLocale>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace velt {

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitNoAnswer = 2;
constexpr int kExitInterrupted = 130;
constexpr double kDefaultPeriodSeconds = 1.0;

// Written only by onInterrupt; volatile sig_atomic_t lets the handler set it and the polling loop
// below see the write.
volatile std::sig_atomic_t interrupted = 0;

extern "C" void onInterrupt(int)
{
    interrupted = 1;
}

// Gives nothing for a missing text, a non-number, "0" or "-3", so --cycles is required and must be
// at least 1.
std::optional<int> positiveNumber(const std::optional<QString>& text)
{
    bool ok = false;
    const int value = text ? text->toInt(&ok) : 0;
    return ok && value > 0 ? std::optional<int>(value) : std::nullopt;
}

} // namespace

int runReadings(CliContext& context, const QStringList& words)
{
    const auto options =
        parseCommandOptions(words,
                            {QStringLiteral("--port"), QStringLiteral("--speed"), QStringLiteral("--address"),
                             QStringLiteral("--cycles"), QStringLiteral("--period"), QStringLiteral("--archive")},
                            {QStringLiteral("--add-date")});
    // When the options cannot be parsed or --port is absent, the usage is printed.
    if (!options || !options->value(QStringLiteral("--port"))) {
        return printUsage();
    }
    const std::optional<int> cycles = positiveNumber(options->value(QStringLiteral("--cycles")));
    const auto speedIndex =
        speedIndexOf(options->value(QStringLiteral("--speed")), context.settings.speed, deviceSpeedList());
    if (!cycles || !speedIndex) {
        return printUsage();
    }
    // Wraps the context's operator so that a device that does not answer during connecting or
    // polling turns exit status 1 into 2.
    NoAnswerOperator op(context.op);
    const AddressRange range = connectAddressRange(true, false);
    int address = context.settings.address;
    if (const auto typed = options->value(QStringLiteral("--address"))) {
        bool ok = false;
        const qlonglong value = typed->toLongLong(&ok);
        // An address that is not a whole number, or lies outside the range connectAddressRange
        // gives, is refused before any port is opened.
        if (!ok || value < range.min || value > range.max) {
            op.showMessage(connectAddressMessage(range), QStringLiteral("Ошибка"), MessageIcon::Error);
            return kExitFailed;
        }
        address = static_cast<int>(value);
    }

    DeviceSession session;
    // Only the one named port is tried.
    session.portList = QStringList{*options->value(QStringLiteral("--port"))};
    Exchange exchange(session, context.settings, op, context.lineMaker());
    if (!connectDevice(exchange, ConnectRequest{address, 0, *speedIndex, true, false}, ConnectHooks{}).completed) {
        // op.noAnswer tells a silent device (2) from any other failure (1).
        return op.noAnswer ? kExitNoAnswer : kExitFailed;
    }
    const DeviceIdentity identity = session.identity();

    // The period is checked as the window checks edFd: a text that is not a
    // number gets the same message as one below the kind's minimum.
    double seconds = kDefaultPeriodSeconds;
    if (const auto typed = options->value(QStringLiteral("--period"))) {
        // A text typedSettingValue cannot read becomes -1, so it takes the same path as a period
        // below the kind's minimum.
        seconds = typedSettingValue(*typed, NumberForm::Real).value_or(-1);
    }
    const std::optional<int> periodMs = pollPeriodMs(seconds, identity.kind);
    if (!periodMs) {
        op.showMessage(pollPeriodMessage(identity.kind), QStringLiteral("Ошибка"), MessageIcon::Error);
        return kExitFailed;
    }

    ReadingsArchive archive(op);
    const auto archivePath = options->value(QStringLiteral("--archive"));
    // The archive is opened only with --archive. A failure to open it ends the command with 1
    // before polling starts, with the device already connected.
    if (archivePath && !archive.open(*archivePath, options->has(QStringLiteral("--add-date")), identity.channelCount,
                                     QDateTime::currentDateTime())) {
        return kExitFailed;
    }

    MemoryAccess memory(exchange);
    session.exchangeLogEnabled = context.settings.log;
    session.readingsRunning = true;
    // The show hook is built before the poller it stops, so it reaches the poller through this
    // pointer, which is set right after the poller is made.
    ReadingsPoller* pollerRef = nullptr;
    ReadingsHooks hooks;
    hooks.readBlock = measurementReader(memory, identity.kind);
    hooks.showCycle = [&](const Measurement& measurement, int cycle) {
        // Each row starts with the time of day, then the cycle's readings. With the exchange log
        // on, the log lines since the last row follow, and clearing the log keeps each row to its
        // own cycle's exchanges.
        QStringList row{timeOfDayText(QTime::currentTime(), dateTimeLocale())};
        row += showCycle(identity.kind, measurement, context.settings.numSignesToDisplay,
                         context.settings.measureDiagnostics, QLocale())
                   .rowItems;
        if (session.exchangeLogEnabled) {
            QString logged;
            for (const QString& line : session.exchangeLog()) {
                logged += QLatin1Char(' ') + line;
            }
            session.clearExchangeLog();
            row.append(logged);
        }
        std::printf("%s\n", row.join(QLatin1Char('\t')).toUtf8().constData());
        // Flushed at once so a reader on a pipe sees each row as soon as it is made.
        std::fflush(stdout);
        // Without an archive polling goes on; with one, a failed write stops it.
        const bool keepOn = !archive.isOpen() || archive.writeRow(row);
        // cycle counts from 0, so with --cycles 3 the stop is requested after cycle 2, the third
        // row.
        if (!keepOn || cycle + 1 >= *cycles) {
            pollerRef->requestStop();
        }
    };
    bool failed = false;
    // finish reports whether reading failed; the flag decides the exit status after the loop.
    hooks.finish = [&failed](bool readFailed) { failed = readFailed; };
    ReadingsPoller poller(identity.kind, *periodMs, std::move(hooks));
    pollerRef = &poller;

    // Reset because an earlier run in the same process may have left it set.
    interrupted = 0;
    // Ctrl+C only sets the flag. The loop below turns it into a stop request within about 10 ms,
    // so polling ends normally and the archive is still closed.
    const auto previous = std::signal(SIGINT, onInterrupt);
    poller.start();
    while (poller.running()) {
        if (interrupted != 0) {
            poller.requestStop();
        }
        QThread::msleep(10);
    }
    // Waits for the poller to end before the old handler is put back and the archive closed.
    poller.wait();
    std::signal(SIGINT, previous);
    session.readingsRunning = false;
    archive.close();
    // A read failure outranks Ctrl+C and gives 2 or 1 even after an interrupt. Otherwise an
    // interrupt gives 130 and a completed run gives 0.
    if (failed) {
        return op.noAnswer ? kExitNoAnswer : kExitFailed;
    }
    return interrupted != 0 ? kExitInterrupted : 0;
}

} // namespace velt
