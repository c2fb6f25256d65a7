/*
 * Runs the calibrate command: it parses and range-checks the options, connects to the device at
 * the given port and address, checks the channel against what the device kind has, connects the
 * calibrator, then runs the ADC, DAC or all-channel procedure with a store recorder attached.
 * CalibrateOperator sits between the procedure and a NoAnswerOperator that wraps the context's
 * operator; it buffers log lines for stdout and settles questions. On failure, the
 * NoAnswerOperator's noAnswer flag picks exit 2 over 1. The exchange, the link and the procedure
 * all work on the one DeviceSession, which is filled from the options before the Exchange is made
 * on it.
 */
#include "calibrator/CalibratorLink.h"
#include "cli/CliCommands.h"
#include "cli/NoAnswerOperator.h"
#include "cli/RunInterrupts.h"
#include "cli/RunIdLine.h"
#include "device/Connect.h"
#include "device/ParamPage.h"
#include "link/Exchange.h"
#include "procedures/AdcCalibration.h"
#include "procedures/AllChannelCalibration.h"
#include "procedures/DacCalibration.h"
#include "procedures/Procedure.h"
#include "records/StoreRecorder.h"
#include "shell/DeviceSession.h"
#include "shell/LineSpeeds.h"

#include <cstdio>

namespace velt {

namespace {

// Exit statuses of the command: 0 when the procedure reported success, 2 when the failure came
// with the device or the calibrator not answering, and 1 for any other failure.
constexpr int kExitPassed = 0;
constexpr int kExitFailed = 1;
constexpr int kExitNoAnswer = 2;

// The procedure's face on the command line: its log lines on stdout (a line
// is printed once it is complete), messages on stderr, the finish question
// answered Yes (a run that cannot go on ends and restores the device rather
// than repeating the step for ever), the other questions by --yes (the
// program's global flag) or --no.
class CalibrateOperator : public Operator {
public:
    // inner answers every question that is not settled here; answerNo is the --no flag of the
    // command.
    CalibrateOperator(Operator& inner, bool answerNo) : inner_(inner), answerNo_(answerNo) {}
    // A line still held when the operator goes away is printed then, so the last log line is not
    // dropped.
    ~CalibrateOperator() override { flush(); }

    void showMessage(const QString& text, const QString& caption, MessageIcon icon) override
    {
        // The held log line is printed before the message, so stdout and stderr output keep the
        // order in which the procedure produced them.
        flush();
        inner_.showMessage(text, caption, icon);
    }
    bool askYesNo(const QString& text, const QString& caption, MessageIcon icon) override
    {
        flush();
        // A question starting with "Завершить " is taken as the finish question. It is answered
        // Yes without asking the inner operator and is echoed to stderr with its caption, so a
        // failed step ends the run instead of being repeated.
        if (text.startsWith(QStringLiteral("Завершить "))) {
            QString line = QStringLiteral("[") + caption + QStringLiteral("] ") + text + QStringLiteral(" -> Да");
            std::fprintf(stderr, "%s\n", line.toUtf8().constData());
            return true;
        }
        // --no wins over a --yes given before the command.
        return inner_.askYesNo(text, caption, icon) && !answerNo_;
    }
    void appendLine(const QString& objectName, const QString& line) override
    {
        (void)objectName;
        // A new line completes the previous one, so that one is printed and the new one is held,
        // because extendLastLine may still add to it. Example: appendLine("a"), extendLastLine("
        // b"), appendLine("c") prints "a b" and holds "c".
        flush();
        pending_ = line;
        hasPending_ = true;
    }
    void extendLastLine(const QString& objectName, const QString& text) override
    {
        (void)objectName;
        // Text is added even when no line is held; it is then printed as a line of its own at the
        // next flush.
        pending_ += text;
        hasPending_ = true;
    }
    void flush()
    {
        if (hasPending_) {
            // Surrounding whitespace is trimmed and stdout is flushed at once, so a reader on a
            // pipe sees each line as soon as it is complete.
            std::printf("%s\n", pending_.trimmed().toUtf8().constData());
            std::fflush(stdout);
            pending_.clear();
            hasPending_ = false;
        }
    }

private:
    Operator& inner_;
    bool answerNo_;
    // The last line, printed once it is complete (a plain string and a flag:
    // an optional string here trips GCC's may-be-uninitialised check at -O3).
    QString pending_;
    bool hasPending_ = false;
};

// The fallback is returned as it stands, without the range check, when the option was not typed.
// Otherwise the result is the number when it parses and lies in [min, max], and nothing if not.
// Example: "--channel 5" against 1..4 gives nothing, and so the usage.
std::optional<int> addressOf(const std::optional<QString>& typed, int fallback, int min, int max)
{
    if (!typed) {
        return fallback;
    }
    bool ok = false;
    const int value = typed->toInt(&ok);
    return ok && value >= min && value <= max ? std::optional<int>(value) : std::nullopt;
}

} // namespace

int runCalibrate(CliContext& context, const QStringList& words)
{
    // These options take a value. --yes and --no are the only flags, and at most one positional
    // word (adc, dac or all) is accepted.
    const QStringList valued{QStringLiteral("--port"),
                             QStringLiteral("--speed"),
                             QStringLiteral("--address"),
                             QStringLiteral("--calibrator-port"),
                             QStringLiteral("--calibrator-speed"),
                             QStringLiteral("--calibrator-address"),
                             QStringLiteral("--channel"),
                             QStringLiteral("--modes"),
                             QStringLiteral("--temperature")};
    const auto options = parseCommandOptions(words, valued, {QStringLiteral("--yes"), QStringLiteral("--no")}, 1);
    // --port, --calibrator-port and --channel must be given; the other values fall back to the
    // settings.
    if (!options || options->positional.size() != 1 || !options->value(QStringLiteral("--port")) ||
        !options->value(QStringLiteral("--calibrator-port")) || !options->value(QStringLiteral("--channel"))) {
        return printUsage();
    }
    const QString what = options->positional.first();
    if (what != QStringLiteral("adc") && what != QStringLiteral("dac") && what != QStringLiteral("all")) {
        return printUsage();
    }
    const auto channel = addressOf(options->value(QStringLiteral("--channel")), 1, 1, 4);
    const auto address = addressOf(options->value(QStringLiteral("--address")), context.settings.address, 0, 255);
    const auto calibratorAddress =
        addressOf(options->value(QStringLiteral("--calibrator-address")), context.settings.addressKalm, 0, 254);
    // Speeds become indexes into the device and calibrator speed lists; a speed not in its list is
    // noted on stderr and leads to the usage.
    const auto speed = speedIndexOf(options->value(QStringLiteral("--speed")), context.settings.speed, deviceSpeedList());
    const auto calibratorSpeed = speedIndexOf(options->value(QStringLiteral("--calibrator-speed")),
                                              context.settings.speedKalm, calibratorSpeedList());
    bool mode05 = true;
    bool mode420 = true;
    if (const auto modes = options->value(QStringLiteral("--modes"))) {
        const QStringList chosen = modes->split(QLatin1Char(','));
        // --modes narrows the DAC modes. For example, "--modes 420" leaves only mode420 set, and
        // any word other than 05 or 420, such as 020, gives the usage. Without the option both
        // modes run.
        mode05 = chosen.contains(QStringLiteral("05"));
        mode420 = chosen.contains(QStringLiteral("420"));
        for (const QString& mode : chosen) {
            if (mode != QStringLiteral("05") && mode != QStringLiteral("420")) {
                return printUsage();
            }
        }
    }
    // Any rejected value ends with the usage exit status before a port is opened.
    if (!channel || !address || !calibratorAddress || !speed || !calibratorSpeed || (!mode05 && !mode420)) {
        return printUsage();
    }
    const bool answerNo = options->flags.contains(QStringLiteral("--no"));

    // Questions go through CalibrateOperator, then NoAnswerOperator, then the context's operator;
    // failure() reads noAnswer's flag to choose between 2 and 1.
    NoAnswerOperator noAnswer(context.op);
    CalibrateOperator op(noAnswer, answerNo);
    DeviceSession session;
    // Made on the session's run state before anything is exchanged; at the end, exitStatus turns
    // the status the run failed with into the command's exit status.
    const RunInterrupts interrupts(session.run);
    // The device port is the only entry of the port list, and the session carries both the device
    // and the calibrator addresses for the exchange.
    session.portList = QStringList{*options->value(QStringLiteral("--port"))};
    session.calibratorPort = *options->value(QStringLiteral("--calibrator-port"));
    session.calibratorSpeedIndex = *calibratorSpeed;
    session.calibratorAddress = *calibratorAddress;
    session.address = *address;
    Exchange exchange(session, context.settings, op, context.lineMaker());
    const auto failure = [&noAnswer] { return noAnswer.noAnswer ? kExitNoAnswer : kExitFailed; };

    // The device is connected first, because the channel check below needs its identity.
    if (!connectDevice(exchange, {*address, 0, *speed, true, false}, ConnectHooks{}).completed) {
        return failure();
    }
    // The window offers only the channels the device has; so does the command line.
    const DeviceKind kind = session.identity().kind;
    // adc checks the channel against the device's inputs, while dac and all check it against its
    // outputs; a count of 0 skips the check. Example: --channel 3 on a kind with 2 outputs is
    // refused with exit 1.
    const int channels = what == QStringLiteral("adc") ? inputCount(kind) : outputCount(kind);
    if (channels > 0 && *channel > channels) {
        op.showMessage(QStringLiteral("У прибора нет канала %1.").arg(*channel), QStringLiteral("Ошибка"),
                       MessageIcon::Error);
        return kExitFailed;
    }
    // Built without hooks, so after a Cancel the link finishes without asking; its messages are
    // turned off for the command line.
    CalibratorLink link(exchange);
    link.setEnableMessages(false);
    if (!link.connectCalibrator()) {
        // A calibrator that did not answer gives exit 2, and any other connect failure gives 1.
        return link.lastResult() == ExchangeResult::NoAnswer ? kExitNoAnswer : kExitFailed;
    }

    StoreRecorder recorder(context.history, op);
    ProcedureHooks hooks;
    hooks.recorder = &recorder;
    // The procedure records through the store recorder set in its hooks, and RunIdLine is tied to
    // that recording and recorder.
    Procedure procedure(exchange, hooks);
    const RunIdLine runIdLine(context, procedure.recording, recorder);
    const QString temperature = options->value(QStringLiteral("--temperature")).value_or(QString());
    bool passed = false;
    // adc gets the temperature and whether one was given, and all uses "25" when none was given;
    // dac takes the chosen modes instead of a temperature.
    if (what == QStringLiteral("adc")) {
        passed = runAdcCalibration(procedure, {*channel, !temperature.isEmpty(), temperature});
    } else if (what == QStringLiteral("dac")) {
        passed = runDacCalibration(procedure, {*channel, mode05, mode420});
    } else {
        passed = runAllChannelCalibration(procedure, {*channel, temperature.isEmpty() ? QStringLiteral("25") : temperature});
    }
    // The held line is printed here rather than left to the destructor, because op outlives
    // runIdLine, procedure and recorder, which are destroyed first on return.
    op.flush();
    // A run that reports its success was neither stopped nor left unrestored
    // (a signal after its finish changes nothing it did or recorded).
    return passed ? kExitPassed : interrupts.exitStatus(failure());
}

} // namespace velt
