/*
 * Runs the acceptance check of one device's input and output channel against the calibrator. run
 * picks the input channel from the device family and channel configuration, reconnects, then calls
 * iteration for three calibrator points. At each point the device is prepared in the first output
 * mode and takes its own measurement. The calibrator then measures the output in each of the three
 * modes, and each reading is stored in matrix_[mode][point]. evaluate judges the measuring error
 * from device readings 3 to 5 and each mode's conversion error from its matrix row; a true result
 * from step ends the run where it stands.
 */
#include "procedures/AcceptanceRun.h"

#include "device/MemoryImage.h"
#include "procedures/VerificationRun.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/Settings.h"

namespace velt {

namespace {

// The rows of each output mode: its setting row and its output measurement row.
struct ModeRows {
    OutputMode mode;
    int settingRow;
    int measuringRow;
};
// The order is shared: iteration's index k picks both the matrix_ row and the next mode to
// prepare, and evaluate reads the rows back in this order. The first entry's mode is the one
// prepared at the start of every point.
constexpr ModeRows kModeRows[] = {
    {OutputMode::Range05, 2, 4}, {OutputMode::Range020, 5, 6}, {OutputMode::Range420, 7, 8}};

} // namespace

AcceptanceRun::AcceptanceRun(DeviceSession& session, const Settings& settings, Operator& op, RunHooks hooks,
                             VerificationResults& results)
    : ProcedurePageRun(acceptancePageNames(), session, settings, op, std::move(hooks), results)
{
}

// Refuses without a calibrator connection; the voltage check is optional, and an empty function
// counts as passing.
bool AcceptanceRun::precheck(const std::function<bool()>& calibVoltageInvalid)
{
    if (!session_.calibratorConnected) {
        op_.showMessage(QStringLiteral("До поверки установите связь с КАЛМ."),
                        QStringLiteral("Установка размеров буфера порта"), MessageIcon::Error);
        return false;
    }
    return !(calibVoltageInvalid && calibVoltageInvalid());
}

void AcceptanceRun::nextPoint(int point)
{
    showSteps(otkStepNames(point));
}

RunOutcome AcceptanceRun::run(const RunRequest& request)
{
    const RunGuard guard(session_.run, GuardedRun::Acceptance);
    RunOutcome outcome;
    op_.setEnabled(names_.report, false);
    // A run left at a nonzero stage by an error or a cancel is only closed off here, and the
    // default outcome is returned.
    if (stage_ != 0 && (session_.errorFlag || session_.run.cancelRequested())) {
        finish();
        return outcome;
    }
    enterRunningState();

    const DeviceIdentity identity = session_.identity();
    const QString& family = identity.familyMajVer;
    const int n = request.channel;
    // 2 when the image has no ChanelConfig value.
    const int config =
        static_cast<int>(fieldValue(session_.image(identity.kind), identity.kind, family, "ChanelConfig").value_or(2));
    int m = verificationInputChannel(family, config, n, true);
    const QString both = QStringLiteral("  Поверка входного канала %1 и выходного канала %2 началась.");
    if (family == QLatin1String("41") || family == QLatin1String("42")) {
        log(both.arg(m).arg(n));
    } else {
        log(QStringLiteral("  Поверка канала ") + QString::number(n) + QStringLiteral(" началась."));
    }
    // Family 7 always uses input channel 1; it logs the single-channel line first and then the
    // pair line with m = 1.
    if (family == QLatin1String("7")) {
        m = 1;
        log(both.arg(m).arg(n));
    }
    if (hooks_.channels) {
        hooks_.channels(m, n);
    }
    beginRecord(RunKind::Acceptance, m, n, request);
    op_.showMessage(QStringLiteral("Подключите входной канал %1 прибора\r\nи выходной канал %2 прибора к КАЛМ.")
                        .arg(m)
                        .arg(n),
                    QStringLiteral("Проверьте правильность подключения прибора!"), MessageIcon::Information);

    outcome.conclusion = classLine(request.classText, request.coef07);
    outcome.allPassed = true;
    stage_ = 0;
    resetProgress(kAcceptanceProgressIncrement);
    matrix_ = {};

    // The kind is taken before reconnecting, so a different device answering afterwards ends the
    // run.
    const DeviceKind before = identity.kind;
    if (step(StepAction::Reconnect, 0) || kindChangedOnReconnect(before)) {
        return outcome;
    }
    for (int channel = 1; channel <= 4; ++channel) {
        op_.setEnabled(names_.radio(channel), false);
    }
    for (int i = 0; i < 3; ++i) {
        if (!iteration(i)) {
            return outcome;
        }
    }
    evaluate(m, n, request, outcome);

    noteVerdict(outcome);
    finish();
    // The conclusion is already filled, but evaluated stays false unless the run ended well.
    if (!endedWell()) {
        return outcome;
    }
    outcome.evaluated = true;
    op_.showMessage(outcome.conclusion, QStringLiteral("Результаты проверки"), MessageIcon::Information);
    op_.setEnabled(names_.report, true);
    op_.setEnabled(names_.start, true);
    return outcome;
}

bool AcceptanceRun::iteration(int i)
{
    const int calibratorPoint = 2 + i; // OTKIterationToCurrent: 4, 12, 20 mA
    setAllRows(0);
    nextPoint(i + 1);
    setRow(1, 1);
    if (step(StepAction::CalibratorCurrent, calibratorPoint)) {
        return false;
    }
    setRow(1, 2);
    setRow(2, 1);
    advance();
    if (step(StepAction::PrepareInput, static_cast<int>(OutputMode::Range05))) {
        return false;
    }
    // Settling starts once the input is prepared; a mode switch below uses its own time,
    // settingTimeDacMode.
    session_.startSettling(settings_.settingTimeDac);
    setRow(2, 2);
    setRow(3, 1);
    advance();
    // Device reading slot 3 + i: points 0, 1 and 2 fill slots 3, 4 and 5, which evaluate reads
    // back.
    if (step(StepAction::DeviceMeasurement, calibratorPoint, 3 + i)) {
        return false;
    }
    advance();
    for (int k = 0; k < 3; ++k) {
        const ModeRows& rows = kModeRows[k];
        setRow(rows.measuringRow - 1, 2);
        setRow(rows.measuringRow, 1);
        const int pending = k == 0 ? 111 : (k == 1 ? 11 : 1);
        // Calibrator slot 2 + i matches calibratorPoint, and calibratorReading at that index is
        // what gets stored.
        if (step(StepAction::CalibratorMeasurement, pending, 2 + i)) {
            return false;
        }
        // OTKIterationCurentToCurrentDestnation.
        matrix_[static_cast<std::size_t>(k)][static_cast<std::size_t>(i)] = session_.calibratorReading[2 + i];
        advance();
        // After the last mode no switch is made; the next point prepares the first mode again.
        if (k < 2) {
            const ModeRows& next = kModeRows[k + 1];
            setRow(rows.measuringRow, 2);
            setRow(next.settingRow, 1);
            if (step(StepAction::PrepareInput, static_cast<int>(next.mode))) {
                return false;
            }
            session_.startSettling(settings_.settingTimeDacMode);
            advance();
        }
    }
    return true;
}

void AcceptanceRun::evaluate(int inputChannel, int outputChannel, const RunRequest& request, RunOutcome& outcome)
{
    // One admissible error serves all four judgments.
    const float admissible = admissibleError(request.classIndex, request.coef07);
    const float error = measuringError(hooks_.deviceReading(3), hooks_.deviceReading(4), hooks_.deviceReading(5));
    const bool measuringPassed = showJudged(measuringField(inputChannel, names_.tail), error, admissible, outcome);
    recordPath({measuringPathName(), inputChannel, {hooks_.deviceReading(3), hooks_.deviceReading(4), hooks_.deviceReading(5)}},
               measuringField(inputChannel, names_.tail), admissible);
    outcome.conclusion += measuringVerdict(measuringPassed);
    setRow(kOtkRows, 2);
    op_.setText(names_.current, QString());
    // outputs[0..2] are the calibrator readings at the three points for this mode. Each mode
    // appends its verdict to the conclusion after the measuring one.
    for (int k = 0; k < 3; ++k) {
        const OutputMode mode = kModeRows[k].mode;
        const auto& outputs = matrix_[static_cast<std::size_t>(k)];
        const bool passed = showJudged(conversionField(mode, outputChannel, names_.tail),
                                       conversionError(mode, outputs[0], outputs[1], outputs[2]), admissible, outcome);
        recordPath({conversionPathName(mode), outputChannel, outputs, true, mode},
                   conversionField(mode, outputChannel, names_.tail), admissible);
        outcome.conclusion += conversionVerdict(mode, passed);
    }
}

} // namespace velt
