#pragma once

#include "procedures/StepControls.h"

#include <QString>

namespace velt {

class Operator;

// The calibration progress bar (the main one is ProgressBar1).
inline const QString kCalibrationProgress = QStringLiteral("ProgressBarKalibr");

// What a running procedure shows on its page: the run log, the status
// line (mirrored in the status bar's step panel), the step list's states
// and the two progress bars.
class RunDisplay {
public:
    explicit RunDisplay(Operator& op) : op_(op) {}

    // "[hh:mm:ss]  text" added to the log memo.
    void log(const StepControls& controls, const QString& text);
    void status(const StepControls& controls, const QString& text);
    void stepState(const StepControls& controls, int row, int state);
    // ProgressBar1, remembered so that reads inside a measurement keep it.
    void setProgress(int percent);
    int progress() const { return progress_; }
    // The calibration progress bar: set, or moved on by a step.
    void setCalibrationProgress(double percent);
    void advanceCalibrationProgress(double step);

private:
    Operator& op_;
    int progress_ = 0;
    double calibrationProgress_ = 0;
};

// The timestamp of a log line: "[" + time + "]".
QString logStamp();

// How a measured value is shown: general format with 6 significant digits
// (5 when negative) from a magnitude of 1, otherwise fixed with 4 decimals.
QString measuredValueText(double value);
// A raw code in general format with 5 significant digits.
QString rawCodeText(double code);

} // namespace velt
