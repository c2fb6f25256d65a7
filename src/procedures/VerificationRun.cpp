/*
 * Runs the verification page: precheck settles which modes to verify, then run reconnects, picks
 * the input and output channels, and walks the measuring stage and then each pending conversion
 * stage, point by point. Every device or calibrator action goes through step, which returns true
 * when the run must stop; each stage then returns false, so run leaves at once without setting
 * evaluated. stage_ carries progress across the stages: it is 0 when measuring begins, rises per
 * point and is 4 when conversion begins. Errors are judged against admissibleError and written by
 * showJudged, and finish is called before any verdict is shown.
 */
#include "procedures/VerificationRun.h"

#include "device/MemoryImage.h"
#include "device/ParamPage.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/Settings.h"

namespace velt {

namespace {

// Only the two family texts "41" and "42" count; any other text, an empty one included, does not.
bool isXxFamily(const QString& family)
{
    return family == QLatin1String("41") || family == QLatin1String("42");
}

const QString kSettling = QStringLiteral("Ожидание окончания переходных процессов");

} // namespace

// sourceInput decides only when both hold; for any other family, or with measuring alone, the
// input is the output channel itself.
int verificationInputChannel(const QString& family, int channelConfig, int outputChannel, bool conversion)
{
    return isXxFamily(family) && conversion ? sourceInput(channelConfig, outputChannel) : outputChannel;
}

VerificationRun::VerificationRun(DeviceSession& session, const Settings& settings, Operator& op, RunHooks hooks,
                                 VerificationResults& results)
    : ProcedurePageRun(verificationPageNames(), session, settings, op, std::move(hooks), results)
{
}

// The checks run in a fixed order and stop at the first refusal, each with its own message except
// the voltage check, whose callback shows its own.
std::optional<VerificationModes> VerificationRun::precheck(const VerificationModes& chosen,
                                                           const std::function<bool()>& calibVoltageInvalid)
{
    if (!session_.calibratorConnected) {
        op_.showMessage(QStringLiteral("До поверки установите связь с КАЛМ."),
                        QStringLiteral("Установка размеров буфера порта"), MessageIcon::Error);
        return std::nullopt;
    }
    VerificationModes modes = chosen;
    // The indicator's choice is replaced wholesale by this fixed set, so its own flags can never
    // add a conversion mode.
    if (session_.identity().kind == DeviceKind::Indicator) {
        modes = {true, false, false, false};
    }
    if (!modes.any()) {
        op_.showMessage(QStringLiteral("Выберете в параметрах хотя бы один режим поверки!"),
                        QStringLiteral("Внимание!"), MessageIcon::Error);
        return std::nullopt;
    }
    // Checked before anything is locked: a refusal leaves the page usable.
    if (calibVoltageInvalid && calibVoltageInvalid()) {
        return std::nullopt;
    }
    return modes;
}

void VerificationRun::nextMode(int mode)
{
    if (mode >= 1 && mode <= 4) {
        showSteps(verificationStepNames(mode));
    }
}

void VerificationRun::logChannels(const QString& family, const VerificationModes& modes, int input, int output)
{
    const QString in = QString::number(input);
    const QString out = QString::number(output);
    // The text names the input when measuring is chosen, the output when a conversion mode is, and
    // both when both are.
    if (modes.measurement && modes.conversion()) {
        log(QStringLiteral("  Поверка входного канала ") + in + QStringLiteral(" и выходного канала ") + out +
            QStringLiteral(" началась."));
    } else if (modes.measurement) {
        log(QStringLiteral("  Поверка входного канала ") + in + QStringLiteral(" началась."));
    } else {
        log(QStringLiteral("  Поверка выходного канала ") + out + QStringLiteral(" началась."));
    }
    (void)family;
}

RunOutcome VerificationRun::run(const RunRequest& request)
{
    // The guard marks the session's run as a verification for as long as this call lasts, on every
    // return path.
    const RunGuard guard(session_.run, GuardedRun::Verification);
    RunOutcome outcome;
    op_.setEnabled(names_.report, false);
    // When stage_ was left above 0 and the session has an error or a cancel pending, the call only
    // finishes the page and returns the default outcome.
    if (stage_ != 0 && (session_.errorFlag || session_.run.cancelRequested())) {
        finish();
        return outcome;
    }
    const VerificationModes& modes = request.modes;
    enterRunningState();
    op_.setEnabled(QStringLiteral("mnuParam"), false);

    // Channels: n the chosen one (the output), m the input that feeds it.
    const DeviceIdentity identity = session_.identity();
    const int n = request.channel;
    // A missing channel configuration counts as 2.
    const int config = static_cast<int>(
        fieldValue(session_.image(identity.kind), identity.kind, identity.familyMajVer, "ChanelConfig").value_or(2));
    int m = verificationInputChannel(identity.familyMajVer, config, n, modes.conversion());
    if (isXxFamily(identity.familyMajVer)) {
        logChannels(identity.familyMajVer, modes, m, n);
    } else {
        log(QStringLiteral("  Поверка канала ") + QString::number(n) + QStringLiteral(" началась."));
    }
    // For family "7" the input becomes channel 1 whenever a conversion mode is chosen, else the
    // output channel, and the channels are logged again with that input.
    if (identity.familyMajVer == QLatin1String("7")) {
        m = modes.conversion() ? 1 : n;
        logChannels(identity.familyMajVer, modes, m, n);
    }
    QString connectText = QStringLiteral("Подключите входной канал ") + QString::number(m) +
                          QStringLiteral(" прибора к КАЛМ.\r\n");
    if (modes.conversion()) {
        connectText += QStringLiteral("Подключите выходной канал ") + QString::number(n) +
                       QStringLiteral(" прибора к КАЛМ.");
    }
    // The hook, when set, learns both channels before the record starts and before the operator is
    // asked to connect them.
    if (hooks_.channels) {
        hooks_.channels(m, n);
    }
    beginRecord(RunKind::Verification, m, n, request);
    op_.showMessage(connectText, QStringLiteral("Проверьте правильность подключения прибора!"),
                    MessageIcon::Information);

    outcome.conclusion = classLine(request.classText, request.coef07);
    outcome.allPassed = true;
    // pending holds the conversion modes still to verify; conversionStage subtracts each mode's
    // weight once that mode is judged.
    int pending = pendingModes(modes);
    // Without measuring, the run starts at stage 4 and the measuring stage is skipped entirely.
    stage_ = modes.measurement ? 0 : 4;
    resetProgress(verificationProgressIncrement(modes));

    for (const char* item : {"EEPROMToFile", "FileToEEPROM", "mnuEEPROMRead", "mnuParam"}) {
        op_.setEnabled(QLatin1String(item), false);
    }
    const DeviceKind before = identity.kind;
    if (step(StepAction::Reconnect, 0)) {
        return outcome;
    }
    advance();
    // The device kind read before the reconnect is compared with the one after it; a change ends
    // the run.
    if (kindChangedOnReconnect(before)) {
        return outcome;
    }
    for (int channel = 1; channel <= 4; ++channel) {
        op_.setEnabled(names_.radio(channel), false);
    }
    // With measuring chosen the first title is mode 1; otherwise it is the first pending
    // conversion mode, numbered as its OutputMode value plus 1.
    nextMode(stage_ == 0 ? 1 : static_cast<int>(nextPendingMode(pending)) + 1);
    if (!modes.measurement) {
        // Without the measuring stage, the calibrator's point 2 is set here, before settling is
        // stopped.
        if (step(StepAction::CalibratorCurrent, 2)) {
            return outcome;
        }
        advance();
    }
    session_.stopSettling();

    // measuringStage leaves stage_ at 4, so the conversion check below runs after it in the same
    // call; with nothing pending its loop does nothing.
    if (stage_ == 0 && !measuringStage(m, outcome, request)) {
        return outcome;
    }
    if (stage_ >= 4 && !conversionStage(n, pending, outcome, request)) {
        return outcome;
    }

    // The verdict is noted and the page finished before endedWell is asked, so a run that did not
    // end well still leaves the page finished but shows no results and keeps the report disabled.
    noteVerdict(outcome);
    finish();
    if (!endedWell()) {
        return outcome;
    }
    outcome.evaluated = true;
    op_.showMessage(outcome.conclusion, QStringLiteral("Результаты проверки"), MessageIcon::Information);
    op_.setEnabled(names_.report, true);
    op_.setEnabled(names_.start, true);
    return outcome;
}

bool VerificationRun::measuringStage(int inputChannel, RunOutcome& outcome, const RunRequest& request)
{
    // All rows are cleared and the measuring title shown; a row goes to 1 when its step starts and
    // to 2 when it is done, row 1 being the input preparation.
    setAllRows(0);
    nextMode(1);
    setRow(1, 1);
    if (session_.identity().kind == DeviceKind::Indicator) {
        session_.wait(500);
    }
    // Each point: the calibrator drives it, the device reads it.
    if (step(StepAction::PrepareInput, static_cast<int>(OutputMode::Range420))) {
        return false;
    }
    setRow(1, 2);
    setRow(2, 1);
    advance();
    struct Point {
        int calibratorPoint;
        int variant;
    };
    // The calibrator sets points 2, 3 and 4, and the device reading taken at each is stored under
    // variants 3, 4 and 5, the three readings the error is computed from.
    const Point points[] = {{2, 3}, {3, 4}, {4, 5}};
    for (int i = 0; i < 3; ++i) {
        // Each point uses two rows: i = 0 drives on row 2 and reads on row 3, i = 1 uses rows 4
        // and 5, i = 2 rows 6 and 7.
        const int generateRow = 2 + 2 * i;
        if (step(StepAction::CalibratorCurrent, points[i].calibratorPoint)) {
            return false;
        }
        setInstruction(kSettling);
        setRow(generateRow, 2);
        setRow(generateRow + 1, 1);
        // The last point skips both advances here; the advance after the loop counts it, and row 7
        // is marked done only once the error is computed.
        if (i < 2) {
            advance();
        }
        if (step(StepAction::DeviceMeasurement, points[i].calibratorPoint, points[i].variant)) {
            return false;
        }
        if (i < 2) {
            setRow(generateRow + 1, 2);
            setRow(generateRow + 2, 1);
            // stage_ goes from 0 to 2 over the first two points and is then set to 4 at the end.
            ++stage_;
            advance();
            setInstruction(kSettling);
        }
    }
    advance();
    const float error = measuringError(hooks_.deviceReading(3), hooks_.deviceReading(4), hooks_.deviceReading(5));
    const QString field = measuringField(inputChannel, names_.tail);
    setRow(7, 2);
    // The same admissible error judges the field and is stored with the recorded path.
    const bool passed = showJudged(field, error, admissibleError(request.classIndex, request.coef07), outcome);
    recordPath({measuringPathName(), inputChannel, {hooks_.deviceReading(3), hooks_.deviceReading(4), hooks_.deviceReading(5)}},
               field, admissibleError(request.classIndex, request.coef07));
    outcome.conclusion += measuringVerdict(passed);
    op_.setText(names_.current, QString());
    stage_ = 4;
    return true;
}

bool VerificationRun::conversionStage(int outputChannel, int pending, RunOutcome& outcome, const RunRequest& request)
{
    // Each pass takes the next pending mode, runs its three points and subtracts that mode's
    // weight, so the loop ends when no mode remains.
    while (pending != 0) {
        const OutputMode mode = nextPendingMode(pending);
        // The mode's title (the step runner's output measurement shows it
        // in the original; here it comes once, before the rows are marked).
        nextMode(static_cast<int>(mode) + 1);
        // Rows 2 up to kPoverkaRows are cleared for each mode, since the mode before left them
        // marked.
        for (int row = 2; row <= kPoverkaRows; ++row) {
            setRow(row, 0);
        }
        setRow(1, 1);
        if (step(StepAction::PrepareInput, static_cast<int>(mode))) {
            return false;
        }
        advance();
        // Each point: the calibrator drives the input, then measures the output.
        for (int i = 0; i < 3; ++i) {
            // Here the drive rows are 1, 3 and 5 and the output is measured on rows 2, 4 and 6.
            const int generateRow = 1 + 2 * i;
            if (step(StepAction::CalibratorCurrent, 2 + i)) {
                return false;
            }
            setRow(generateRow, 2);
            advance();
            setRow(generateRow + 1, 1);
            // Settling starts with the DAC setting time from the settings before the calibrator
            // measures the output, and stage_ rises once per point.
            session_.startSettling(settings_.settingTimeDac);
            ++stage_;
            if (step(StepAction::CalibratorMeasurement, pending, 2 + i)) {
                return false;
            }
            setRow(generateRow + 1, 2);
            advance();
            if (i < 2) {
                setRow(generateRow + 2, 1);
            }
        }
        const float error = conversionError(mode, session_.calibratorReading[2], session_.calibratorReading[3],
                                            session_.calibratorReading[4]);
        const QString field = conversionField(mode, outputChannel, names_.tail);
        // The field and its label are enabled, the label named by replacing the field's first two
        // characters with "lb": "edRelError1CAP15" gives "lbRelError1CAP15".
        op_.setEnabled(field, true);
        op_.setEnabled(QStringLiteral("lb") + field.mid(2), true);
        const bool passed = showJudged(field, error, admissibleError(request.classIndex, request.coef07), outcome);
        recordPath({conversionPathName(mode), outputChannel,
                    {session_.calibratorReading[2], session_.calibratorReading[3], session_.calibratorReading[4]}, true, mode},
                   field, admissibleError(request.classIndex, request.coef07));
        outcome.conclusion += conversionVerdict(mode, passed);
        pending -= pendingWeight(mode);
    }
    return true;
}

} // namespace velt
