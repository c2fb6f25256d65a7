/*
 * Runs a verification or acceptance procedure from the command line. Options and settings give the
 * channel, modes, accuracy class, 0.7 coefficient and calibrator link. The device and calibrator
 * are then connected, and the device's parameter segments are read. The operator is wrapped in
 * RunLogOperator, so the run log streams to stdout while the run executes. After an evaluated run,
 * the filled result fields and the conclusion are printed, and a report file is written if asked.
 * The exit status is 0 when all passed, kExitPathFailed when some failed, and other statuses for
 * failures or signals.
 */
#include "calibrator/CalibratorLink.h"
#include "cli/DeviceCommand.h"
#include "cli/RunInterrupts.h"
#include "cli/RunIdLine.h"
#include "procedures/AcceptanceRun.h"
#include "procedures/Procedure.h"
#include "procedures/CalibrationPages.h"
#include "procedures/ProcedureRunHooks.h"
#include "procedures/VerificationReport.h"
#include "procedures/VerificationRun.h"
#include "records/StoreRecorder.h"
#include "device/MemoryAccess.h"
#include "device/MemoryImage.h"
#include "device/ParamPage.h"

#include <QLocale>
#include <cstdio>

namespace velt {

namespace {

// Exit status of an evaluated run in which not everything passed.
constexpr int kExitPathFailed = 3;
// A failed step is repeated at most this often on --no before the run ends.
constexpr int kRepeatsOnNo = 3;

// The run's operator on the command line: its run log printed on stdout as
// the lines complete, every other call passed on; a No to the finish
// question after a failure repeats the step a few times, then finishes.
class RunLogOperator : public Operator {
public:
    // inner_ is held by reference, so the wrapped operator must outlive this object. runLog_ is
    // the object name whose lines are printed.
    RunLogOperator(Operator& inner, QString runLog) : inner_(inner), runLog_(std::move(runLog)) {}
    // Prints any line still held, so the run log's last line is not lost.
    ~RunLogOperator() override { flush(); }

    void showMessage(const QString& text, const QString& caption, MessageIcon icon) override
    {
        flush();
        inner_.showMessage(text, caption, icon);
    }
    bool askYesNo(const QString& text, const QString& caption, MessageIcon icon) override
    {
        flush();
        const bool yes = inner_.askYesNo(text, caption, icon);
        // Only a No to a question captioned "Ошибка" is counted. The counter never resets, so No
        // is passed on as a repeat three times over the whole run. The fourth such No becomes
        // true, which finishes the run: repeats_ 1 to 3 give false, and 4 gives true.
        if (yes || caption != QStringLiteral("Ошибка")) {
            return yes;
        }
        return ++repeats_ > kRepeatsOnNo;
    }
    void appendLine(const QString& objectName, const QString& line) override
    {
        // A line is held rather than printed, because extendLastLine may still add to it; the line
        // held before is printed first. Lines of other objects are dropped.
        if (objectName == runLog_) {
            flush();
            pending_ = line;
        }
    }
    void extendLastLine(const QString& objectName, const QString& text) override
    {
        // Text that arrives for another object, or when no line is held, is ignored.
        if (objectName == runLog_ && pending_) {
            *pending_ += text;
        }
    }
    void flush()
    {
        if (pending_) {
            QString line = *pending_;
            // Trailing CR and LF are stripped, so each line ends with exactly one newline; for
            // example, "ok\r\n" prints as "ok".
            while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r'))) {
                line.chop(1);
            }
            std::printf("%s\n", line.toUtf8().constData());
            std::fflush(stdout);
            pending_.reset();
        }
    }

private:
    Operator& inner_;
    QString runLog_;
    std::optional<QString> pending_;
    int repeats_ = 0;
};

// --modes adc,05,020,420; nothing for an unknown word.
std::optional<VerificationModes> parseModes(const QString& text)
{
    // All modes start off, and each listed word turns one on, so repeats do no harm. An empty text
    // splits into one empty word and gives nothing.
    VerificationModes modes{false, false, false, false};
    for (const QString& word : text.split(QLatin1Char(','))) {
        if (word == QLatin1String("adc")) {
            modes.measurement = true;
        } else if (word == QLatin1String("05")) {
            modes.range05 = true;
        } else if (word == QLatin1String("020")) {
            modes.range020 = true;
        } else if (word == QLatin1String("420")) {
            modes.range420 = true;
        } else {
            return std::nullopt;
        }
    }
    return modes;
}

// --class 0.05 .. 0.5 ("." or ","): the class list index.
std::optional<int> parseClass(QString text)
{
    // A comma becomes a dot, so "0,1" and "0.1" both match the C-locale list. The index found is
    // what the request and report use.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const QStringList classes = accuracyClassTexts(QLocale::c());
    const qsizetype index = classes.indexOf(text);
    return index < 0 ? std::nullopt : std::optional<int>(static_cast<int>(index));
}

int runProcedure(CliContext& cliContext, QStringList words, bool acceptance)
{
    // The settings' "Коэф. 0.7" unless the line says otherwise.
    const bool coef07On = words.removeAll(QStringLiteral("--coef07")) > 0;
    const bool coef07Off = words.removeAll(QStringLiteral("--no-coef07")) > 0;
    if (coef07On && coef07Off) {
        return printUsage();
    }
    // --coef07 always turns it on, and --no-coef07 turns off the setting's value. For example,
    // with the setting on and no flag the result is true, and with the setting on plus --no-coef07
    // it is false.
    const bool coef07 = coef07On || (cliContext.settings.coef07 && !coef07Off);
    words.removeAll(QStringLiteral("--no")); // the default answer
    // Everything the run and its step runner say goes through the log printer.
    const ProcedurePageNames& names = acceptance ? acceptancePageNames() : verificationPageNames();
    RunLogOperator op(cliContext.op, names.runLog);
    // The context copy differs only in its operator, so DeviceCommand and everything built from it
    // talk through the log printer. cliContext itself still goes to RunIdLine.
    CliContext context{cliContext.settings, op, cliContext.history, cliContext.network, cliContext.networkLines};
    DeviceCommand command(context);
    const QStringList valued{QStringLiteral("--calibrator-port"), QStringLiteral("--calibrator-speed"),
                             QStringLiteral("--calibrator-address"), QStringLiteral("--channel"),
                             QStringLiteral("--modes"), QStringLiteral("--class"), QStringLiteral("--report")};
    // --calibrator-port and --channel are required; a missing one gives the usage.
    if (!command.parse(words, valued, 0) || !command.options.value(QStringLiteral("--calibrator-port")) ||
        !command.options.value(QStringLiteral("--channel"))) {
        return printUsage();
    }
    const CommandOptions& options = command.options;
    bool channelOk = false;
    const int channel = options.value(QStringLiteral("--channel"))->toInt(&channelOk);
    // Only the range 1-4 is checked here; the device's own channel count is checked after
    // connecting.
    if (!channelOk || channel < 1 || channel > 4) {
        return printUsage();
    }
    const Settings& s = context.settings;
    VerificationModes modes{s.verificationAdcMode, s.verificationAdcDac05Mode, s.verificationAdcDac020Mode,
                            s.verificationAdcDac420Mode};
    if (const auto text = options.value(QStringLiteral("--modes"))) {
        const auto parsed = parseModes(*text);
        // --modes is refused for an acceptance run even when it parses.
        if (!parsed || acceptance) {
            return printUsage();
        }
        modes = *parsed;
    }
    int classIndex = s.accuracyGrade;
    if (const auto text = options.value(QStringLiteral("--class"))) {
        const auto parsed = parseClass(*text);
        if (!parsed) {
            return printUsage();
        }
        classIndex = *parsed;
    }
    // Uses the option's speed when present, otherwise the settings' speed; an unknown speed gives
    // the usage.
    const auto calibratorSpeed =
        speedIndexOf(options.value(QStringLiteral("--calibrator-speed")), s.speedKalm, calibratorSpeedList());
    if (!calibratorSpeed) {
        return printUsage();
    }
    int calibratorAddress = s.addressKalm;
    if (const auto text = options.value(QStringLiteral("--calibrator-address"))) {
        bool ok = false;
        calibratorAddress = text->toInt(&ok);
        // An out-of-range address is reported through the operator and exits with kExitFailed, not
        // the usage.
        if (!ok || calibratorAddress < 0 || calibratorAddress > 254) {
            command.op.showMessage(QStringLiteral("Сетевой адрес КАЛМ должен лежать в пределах 0-254!"),
                                   QStringLiteral("Ошибка"), MessageIcon::Error);
            return kExitFailed;
        }
    }

    // Created before connecting. When the run is not evaluated, its exitStatus decides the result.
    const RunInterrupts interrupts(command.session.run);
    // A status comes back only when connecting failed, and it is returned as is.
    if (const auto status = command.connect()) {
        return *status;
    }
    DeviceSession& session = command.session;
    const DeviceIdentity identity = session.identity();
    // The channel is checked against the kind's verification channel count, now that the identity
    // is known.
    if (channel > verificationChannelCount(identity.kind)) {
        command.op.showMessage(QStringLiteral("У прибора нет канала %1.").arg(channel), QStringLiteral("Ошибка"),
                               MessageIcon::Error);
        return kExitFailed;
    }
    // The channel configuration of the "41"/"42" variant decides the input channel.
    MemoryAccess memory(*command.exchange);
    // Parameter segments 0 and 100 are read before anything else talks to the device; a failed
    // read ends with the command's failure.
    if (!readParamSegments(memory, {0, 100})) {
        return command.failure();
    }
    // The calibrator's port, speed and address are set on the session before the calibrator link
    // below is opened.
    session.calibratorPort = *options.value(QStringLiteral("--calibrator-port"));
    session.calibratorSpeedIndex = *calibratorSpeed;
    session.calibratorAddress = calibratorAddress;
    {
        // The link lives only in this block, with its messages off. No answer maps to
        // kExitNoAnswer, and any other failure maps to kExitFailed.
        CalibratorLink link(*command.exchange);
        link.setEnableMessages(false);
        if (!link.connectCalibrator()) {
            return link.lastResult() == ExchangeResult::NoAnswer ? kExitNoAnswer : kExitFailed;
        }
    }

    ProcedureHooks procedureHooks;
    // The reconnect request uses the address and speed known now. The lambda copies it but holds
    // command by reference, which stays valid because both live to the end of this function.
    const ConnectRequest reconnect{session.address, 0, session.connectionSpeedIndex, true, false, false, true};
    procedureHooks.reconnect = [&command, reconnect] {
        return connectDevice(*command.exchange, reconnect, ConnectHooks{}).completed;
    };
    StoreRecorder recorder(context.history, command.op);
    procedureHooks.recorder = &recorder;
    Procedure procedure(*command.exchange, procedureHooks);
    const RunIdLine runIdLine(cliContext, procedure.recording, recorder);
    // The run talks through the log-printing operator.
    VerificationResults results;
    RunRequest request;
    request.channel = channel;
    request.modes = modes;
    request.classIndex = classIndex;
    request.classText = accuracyClassTexts(QLocale()).at(classIndex);
    request.coef07 = coef07;
    // Captures the log printer by reference, so the calibration-voltage check reports through it.
    const auto calibVoltageInvalid = [&s, &op] { return calibrationVoltagesInvalid(s, op); };

    RunOutcome outcome;
    if (acceptance) {
        AcceptanceRun run(session, s, command.op, procedureRunHooks(procedure, {}), results);
        if (!run.precheck(calibVoltageInvalid)) {
            return kExitFailed;
        }
        outcome = run.run(request);
    } else {
        VerificationRun run(session, s, command.op, procedureRunHooks(procedure, {}), results);
        // The precheck may return a different set of modes, and the run uses those instead of the
        // parsed ones.
        const auto checked = run.precheck(modes, calibVoltageInvalid);
        if (!checked) {
            return kExitFailed;
        }
        request.modes = *checked;
        outcome = run.run(request);
    }
    // Prints the run log's last held line before the result fields, so the output stays in order.
    op.flush();
    // A run that was not evaluated prints no fields; the interrupts pick the exit status, falling
    // back to the command's failure.
    if (!outcome.evaluated) {
        return interrupts.exitStatus(command.failure());
    }
    // Each filled field prints as name=value, in the order the outcome lists them.
    for (const QString& field : outcome.filled) {
        std::printf("%s=%s\n", field.toUtf8().constData(), results.text(field).toUtf8().constData());
    }
    QString conclusion = outcome.conclusion;
    // CRs are removed, and the conclusion prints without an added newline.
    conclusion.remove(QLatin1Char('\r'));
    std::printf("%s", conclusion.toUtf8().constData());
    std::fflush(stdout);

    if (const auto path = options.value(QStringLiteral("--report"))) {
        ReportSource source;
        source.kind = identity.kind;
        source.family = identity.familyMajVer;
        source.versionText = identity.versionText;
        // The serial number comes from the image's "SerialNo" field, and 0 when that is absent.
        source.serialWord = static_cast<std::uint32_t>(
            fieldValue(session.image(identity.kind), identity.kind, QString(), "SerialNo").value_or(0));
        source.classIndex = classIndex;
        source.coef07 = coef07;
        source.fieldTail = names.tail;
        source.fieldText = [&results](const QString& field) { return results.text(field); };
        // The report dialog's rule for its first filter: ".rep" unless the name ends in it.
        if (!saveReport(reportFileName(*path, true), reportLines(source, QDateTime::currentDateTime()), command.op)) {
            return kExitFailed;
        }
    }
    // An evaluated run was neither stopped nor left unrestored: its verdict stands.
    return outcome.allPassed ? 0 : kExitPathFailed;
}

} // namespace

int runVerify(CliContext& context, const QStringList& words)
{
    return runProcedure(context, words, false);
}

int runAccept(CliContext& context, const QStringList& words)
{
    return runProcedure(context, words, true);
}

} // namespace velt
