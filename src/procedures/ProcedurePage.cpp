/*
 * Shared machinery for the verification and acceptance pages. makeNames builds each page's control
 * names once, and ProcedurePageRun drives a run on that page through the operator. A run enters
 * the running state and then steps through hooks_.step, which calls finish itself when the run
 * must end. It shows judged errors in result fields and records its channels, class, paths and
 * verdict into recording_. finish returns the page to idle, restores the device's parameters when
 * the hooks report them known, settles the ending and completes the recording.
 */
#include "procedures/ProcedurePage.h"

#include "procedures/RunEnding.h"
#include "readings/ReadingsCycle.h"
#include "shell/DateTimeLocale.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/Settings.h"

#include <QTime>
#include <cmath>

namespace velt {

namespace {

ProcedurePageNames makeNames(bool acceptance)
{
    // The verification page has an empty tail, so some names are bare stems: stepTitle is
    // "gbHodPoverki" there and "gbHodPoverkiOTK" on the acceptance page.
    const QString tail = acceptance ? QStringLiteral("OTK") : QString();
    const QString stem = acceptance ? QStringLiteral("OTK") : QStringLiteral("Poverka");
    ProcedurePageNames n;
    n.tail = tail;
    n.stepList = QStringLiteral("ListBox") + stem;
    n.stepTitle = QStringLiteral("gbHodPoverki") + tail;
    n.runLog = QStringLiteral("MemoOtchet") + stem;
    n.instruction = QStringLiteral("Memo") + stem;
    n.start = acceptance ? QStringLiteral("btnOTK") : QStringLiteral("btnPoverka");
    n.cancel = QStringLiteral("btnCancel") + stem;
    n.report = QStringLiteral("btnOtchet") + tail;
    n.current = QStringLiteral("edCurrent") + stem;
    n.classCombo = QStringLiteral("chbClassTochnosti") + tail;
    n.classLabel = QStringLiteral("lbClassTochnosti") + tail;
    n.coef07 = QStringLiteral("chbCoef07") + tail;
    n.factory = QStringLiteral("btnFactorySettings") + tail;
    n.radioStem = stem;
    // The row count chosen here is what setAllRows and finish loop over.
    n.rows = acceptance ? kOtkRows : kPoverkaRows;
    return n;
}

const QString kLogRule = QStringLiteral("_____________________________________\r\n");
const QString kIdleInstruction = QStringLiteral("Перед поверкой установите связь с прибором, закройте все приложения, "
                                                "использующие порт, к которому он подключён.");

} // namespace

QString ProcedurePageNames::radio(int channel) const
{
    // On the verification page, radio(2) gives "rbChanal2Poverka".
    return QStringLiteral("rbChanal") + QString::number(channel) + radioStem;
}

const ProcedurePageNames& verificationPageNames()
{
    // The names are built on the first call and kept, so the returned reference stays valid after
    // the call.
    static const ProcedurePageNames names = makeNames(false);
    return names;
}

int verificationChannelCount(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::FourChannel:
        return 4;
    case DeviceKind::TwoChannel:
    case DeviceKind::OneChannel12:
        return 2;
    case DeviceKind::OneChannel11:
    case DeviceKind::Indicator:
        break;
    }
    // OneChannel11 and Indicator offer one channel.
    return 1;
}

const ProcedurePageNames& acceptancePageNames()
{
    static const ProcedurePageNames names = makeNames(true);
    return names;
}

// recording_ binds to the hook's recording when one is given, and otherwise to noRecording_, which
// has no recorder. noRecording_ is declared earlier in the class, so it is already constructed
// when recording_ binds to it.
ProcedurePageRun::ProcedurePageRun(const ProcedurePageNames& names, DeviceSession& session, const Settings& settings,
                                   Operator& op, RunHooks hooks, VerificationResults& results)
    : names_(names), session_(session), settings_(settings), op_(op), hooks_(std::move(hooks)), results_(results),
      noRecording_(nullptr, session, settings), recording_(hooks_.recording ? *hooks_.recording : noRecording_)
{
}

void ProcedurePageRun::beginRecord(RunKind kind, int input, int output, const RunRequest& request)
{
    recording_.begin(kind, input, output);
    QStringList modes;
    const std::pair<bool, const char*> named[] = {{request.modes.measurement, "adc"},
                                                  {request.modes.range05, "05"},
                                                  {request.modes.range020, "020"},
                                                  {request.modes.range420, "420"}};
    for (const auto& [chosen, name] : named) {
        // Acceptance records all four modes whatever was requested, while verification records
        // only the chosen ones. For example, measurement plus range420 gives "adc" and "420".
        if (chosen || kind == RunKind::Acceptance) {
            modes.append(QLatin1String(name));
        }
    }
    // The admissible error is derived from the class index and the coef07 choice.
    recording_.conditions(request.classText, admissibleError(request.classIndex, request.coef07), request.coef07,
                          modes);
}

void ProcedurePageRun::recordPath(const PathPoints& points, const QString& field, float admissible)
{
    recordPathPoints(recording_, points, admissible);
    // Conversion paths use conversionError with the path's mode, and measuring paths use
    // measuringError; both take the three point values.
    const float error = points.conversion ? conversionError(points.mode, points.values[0], points.values[1],
                                                            points.values[2])
                                          : measuringError(points.values[0], points.values[1], points.values[2]);
    // A field with no judgement in results_ is recorded as not passed.
    recording_.pathResult({field, points.path, points.channel, results_.text(field), error, admissible,
                           results_.passed(field).value_or(false)});
}

void ProcedurePageRun::noteVerdict(const RunOutcome& outcome)
{
    QString conclusion = outcome.conclusion;
    // Carriage returns are removed and the outer whitespace trimmed before the conclusion goes
    // into the record.
    conclusion.remove(QLatin1Char('\r'));
    recording_.ending(outcome.allPassed ? RunResult::Passed : RunResult::Failed, conclusion.trimmed());
}

void ProcedurePageRun::log(const QString& text)
{
    op_.appendLine(names_.runLog,
                   QLatin1Char('[') + timeOfDayText(QTime::currentTime(), dateTimeLocale()) + QLatin1Char(']') + text);
}

void ProcedurePageRun::setInstruction(const QString& text)
{
    op_.setText(names_.instruction, text);
}

void ProcedurePageRun::setRow(int row, int state)
{
    // Callers number rows from 1, while the operator's step list counts from 0.
    op_.setStepState(names_.stepList, row - 1, state);
}

void ProcedurePageRun::setAllRows(int state)
{
    for (int row = 1; row <= names_.rows; ++row) {
        setRow(row, state);
    }
}

void ProcedurePageRun::showSteps(const StepNames& names)
{
    op_.setText(names_.stepTitle, names.title);
    op_.setSteps(names_.stepList, names.rows);
}

void ProcedurePageRun::resetProgress(double increment)
{
    // Progress restarts from zero. Each advance adds the increment and reports the rounded total:
    // an increment of 12.5 gives 13, 25, 38 (lround of 37.5) and then 50.
    increment_ = increment;
    progress_ = 0.0;
}

void ProcedurePageRun::advance()
{
    progress_ += increment_;
    if (hooks_.calibrationProgress) {
        hooks_.calibrationProgress(static_cast<int>(std::lround(progress_)));
    }
}

bool ProcedurePageRun::step(StepAction action, int parameter, int variant)
{
    // The finish lambda lets the runner end the run through this page's own finish before it
    // returns true.
    return hooks_.step(StepCall{&names_, {action, parameter, variant}, [this] { finish(); }});
}

bool ProcedurePageRun::showJudged(const QString& field, float error, float admissible, RunOutcome& outcome)
{
    // The stored result, the field's text and colour, and the outcome all use the same judgement.
    // Once any field fails, allPassed stays false.
    const bool passed = errorPasses(error, admissible);
    const QString text = errorText(error);
    results_.set(field, text, passed);
    op_.setText(field, text);
    op_.setJudged(field, passed);
    outcome.filled.append(field);
    outcome.allPassed = outcome.allPassed && passed;
    return passed;
}

void ProcedurePageRun::enterRunningState()
{
    // finish re-enables these same three controls.
    for (const QString& name : {names_.classCombo, names_.classLabel, names_.coef07}) {
        op_.setEnabled(name, false);
    }
    op_.setVisible(QStringLiteral("ProgressBar1"), false);
    // Clearing the finish confirmation keeps a confirmation from an earlier run from applying to
    // this one.
    session_.run.clearFinishConfirmed();
    op_.setEnabled(names_.start, false);
    op_.setEnabled(names_.cancel, true);
    session_.calibratorSetupPending = true;
    op_.setEnabled(names_.factory, false);
}

bool ProcedurePageRun::kindChangedOnReconnect(DeviceKind before)
{
    // If the device kind is unchanged since before the reconnect, the run goes on.
    if (session_.identity().kind == before) {
        return false;
    }
    op_.showMessage(QStringLiteral("Вы подключили прибор с другим числом каналов, чем у прибора, с которым "
                                   "установлена связь.\r\nУстановите связь заново на закладке \"Связь\"!"),
                    QStringLiteral("Ошибка"), MessageIcon::Error);
    // The Error ending is recorded first, and finish then completes the recording.
    recording_.ending(RunResult::Error, QStringLiteral("Подключён прибор с другим числом каналов"));
    finish();
    return true;
}

void ProcedurePageRun::finish()
{
    for (const QString& name : {names_.classLabel, names_.classCombo, names_.coef07}) {
        op_.setEnabled(name, true);
    }
    op_.setText(names_.current, QString());
    // The error flag and the stage counter are reset, so stage() reads 0 once no run is left
    // unfinished.
    session_.errorFlag = false;
    stage_ = 0;
    for (int channel = 1; channel <= 4; ++channel) {
        op_.setEnabled(names_.radio(channel), true);
    }
    QStringList empty;
    // The step list is refilled with as many empty rows as the page has, under the idle title.
    for (int row = 0; row < names_.rows; ++row) {
        empty.append(QString());
    }
    showSteps({QString::fromUtf8(kIdleStepTitle), empty});

    // A restore runs only when the hook exists and reports the parameters known. Otherwise
    // restored stays true, and onFinish_ still runs.
    const bool restoreRuns = hooks_.parametersKnown && hooks_.parametersKnown();
    bool restored = true;
    if (restoreRuns) {
        log(QStringLiteral("  Восстановление исходных параметров прибора"));
        setInstruction(QStringLiteral("Восстановлние содержимого памяти прибора"));
        // When a restore runs, onFinish_ is called before restoreParameters writes the device.
        if (onFinish_) {
            onFinish_();
        }
        restored = hooks_.restoreParameters();
        if (!restored) {
            op_.showMessage(kRestoreFailedText, QStringLiteral("Ошибка"), MessageIcon::Error);
        }
    } else if (onFinish_) {
        onFinish_();
    }
    // settleRunEnding receives whether a restore ran and whether it succeeded. Its result is what
    // endedWell() reports.
    endedWell_ = settleRunEnding(session_, op_, recording_, restoreRuns, restored);

    setInstruction(kIdleInstruction);
    op_.setEnabled(names_.cancel, false);
    op_.setText(names_.cancel, QStringLiteral("Отмена"));

    op_.appendLine(names_.runLog, kLogRule);
    // Cancel is cleared only after the restore and the ending have been settled.
    session_.run.clearCancel();
    if (hooks_.windowBack) {
        hooks_.windowBack();
    }
    op_.setVisible(QStringLiteral("ProgressBar1"), true);
    // Both progress bars go back to 0.
    if (hooks_.calibrationProgress) {
        hooks_.calibrationProgress(0);
    }
    op_.setProgress(0);
    op_.setEnabled(QStringLiteral("mnuParam"), true);
    op_.setEnabled(names_.report, true);
    // The recording is completed only after every ending or verdict noted during the run and the
    // ending settled above.
    recording_.complete();
    // The running state took "Завод. уст." away; the idle page has it again.
    op_.setEnabled(names_.factory, true);
}

} // namespace velt
