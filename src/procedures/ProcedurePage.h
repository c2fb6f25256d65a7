#pragma once

#include "procedures/ProcedureRecording.h"
#include "procedures/RunRecording.h"
#include "procedures/StepAction.h"
#include "procedures/VerificationMath.h"
#include "procedures/VerificationResults.h"

#include "shell/DeviceKind.h"

#include <QString>
#include <functional>

namespace velt {

class DeviceSession;
class Operator;
struct Settings;

// The object names of the controls one run page works with.
struct ProcedurePageNames {
    QString tail;        // result field tail: "" or "OTK"
    QString stepList;    // ListBoxPoverka / ListBoxOTK
    QString stepTitle;   // gbHodPoverki / gbHodPoverkiOTK
    QString runLog;      // MemoOtchetPoverka / MemoOtchetOTK
    QString instruction; // MemoPoverka / MemoOTK
    QString start;       // btnPoverka / btnOTK
    QString cancel;      // btnCancelPoverka / btnCancelOTK
    QString report;      // btnOtchet / btnOtchetOTK
    QString current;     // edCurrentPoverka / edCurrentOTK
    QString classCombo;  // chbClassTochnosti / chbClassTochnostiOTK
    QString classLabel;  // lbClassTochnosti / lbClassTochnostiOTK
    QString coef07;      // chbCoef07 / chbCoef07OTK
    QString factory;     // btnFactorySettings / btnFactorySettingsOTK
    QString radioStem;   // rbChanal<n>Poverka / rbChanal<n>OTK
    int rows = kPoverkaRows;

    QString radio(int channel) const;
};
const ProcedurePageNames& verificationPageNames();
// Channels the verification and acceptance pages offer for a device kind.
int verificationChannelCount(DeviceKind kind);
const ProcedurePageNames& acceptancePageNames();

// One step of the step runner as a run asks for it: the step, and the
// run's finishing routine, which the runner calls itself before it reports
// that the run must end.
struct StepCall {
    const ProcedurePageNames* page = nullptr;
    Step step;
    std::function<void()> finish;
};

// What a run needs beyond the session, the settings and the operator.
struct RunHooks {
    // The step runner; true when the run must end (the finish has run).
    std::function<bool(const StepCall&)> step;
    // Whether a device is connected and its parameters were read during the run.
    std::function<bool()> parametersKnown;
    // Puts the device's parameter image back as read before the run and
    // writes it; false when the write failed.
    std::function<bool()> restoreParameters;
    // The calibration progress bar (ProgressBarKalibr), 0..100.
    std::function<void(int percent)> calibrationProgress;
    // Re-enables the window's controls and reruns the page-change handler.
    std::function<void()> windowBack;
    // The input and output channel of the run, before its first step.
    std::function<void(int input, int output)> channels;
    // The device's reading kept by the measurement of variant 3, 4 or 5 (the
    // low, mid and high point).
    std::function<float(int variant)> deviceReading;
    // Where the run is recorded; none: not recorded.
    RunRecording* recording = nullptr;
};

// What the caller chose on the page.
struct RunRequest {
    int channel = 4; // the checked channel radio button (4 when none of 1..3)
    VerificationModes modes;
    int classIndex = 0;
    QString classText; // the class combo's text
    bool coef07 = true;
};

// How a run ended.
struct RunOutcome {
    // reached its evaluation and its finish restored the device (not ended by a
    // step, a refusal, a mismatch, a failed restore or a stop from outside)
    bool evaluated = false;
    bool allPassed = false;
    QString conclusion;
    QStringList filled; // result fields the run wrote, in order
};

// The machinery the verification and acceptance runs share: the run log,
// the step list, progress, the judgement shown in a result field and the
// finishing routine.
class ProcedurePageRun {
public:
    ProcedurePageRun(const ProcedurePageNames& names, DeviceSession& session, const Settings& settings, Operator& op,
                     RunHooks hooks, VerificationResults& results);
    virtual ~ProcedurePageRun() = default;

    // The stage counter: not 0 while a run is left unfinished.
    int stage() const { return stage_; }

protected:
    // "[" + time + "]" + text in the run log.
    void log(const QString& text);
    void setInstruction(const QString& text);
    void setRow(int row, int state); // rows from 1
    void setAllRows(int state);
    void showSteps(const StepNames& names);
    void resetProgress(double increment);
    void advance();
    // Runs one step; true when the run must end.
    bool step(StepAction action, int parameter, int variant = 0);
    // Shows an error in its field, coloured by its judgement, and notes it.
    bool showJudged(const QString& field, float error, float admissible, RunOutcome& outcome);
    // The running state of the page (both runs).
    void enterRunningState();
    // PoverkaFinish / OTKFinish.
    void finish();
    // The last finish restored the device (or had nothing to restore) and
    // no stop from outside ended the run: its verdict may be reported.
    bool endedWell() const { return endedWell_; }
    // Ends the run after its message box (mismatch after the reconnect).
    bool kindChangedOnReconnect(DeviceKind before);
    // The run's record: begun with its channels and class, a judged path
    // with its points, the verdict noted before the finish.
    void beginRecord(RunKind kind, int input, int output, const RunRequest& request);
    void recordPath(const PathPoints& points, const QString& field, float admissible);
    void noteVerdict(const RunOutcome& outcome);

    const ProcedurePageNames& names_;
    DeviceSession& session_;
    const Settings& settings_;
    Operator& op_;
    RunHooks hooks_;
    VerificationResults& results_;
    int stage_ = 0;
    bool endedWell_ = true;
    double increment_ = 0.0;
    double progress_ = 0.0;
    // Called by finish: what a run restores besides the device (the indicator's modes).
    std::function<void()> onFinish_;
    RunRecording noRecording_;
    RunRecording& recording_;
};

} // namespace velt
