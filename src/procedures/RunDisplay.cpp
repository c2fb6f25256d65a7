/*
 * Formats numbers and times for a running procedure's page, and writes log lines, status text,
 * step states and progress through the operator. Each write to a page control is skipped when the
 * step gives that control an empty name.
 */
#include "procedures/RunDisplay.h"

#include "shell/Operator.h"
#include "shell/StepStatus.h"

#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cmath>

namespace velt {

namespace {

// A general-format number without group separators.
QString general(double value, int digits)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'g', digits);
}

} // namespace

QString logStamp()
{
    return QLatin1Char('[') + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")) + QLatin1Char(']');
}

QString measuredValueText(double value)
{
    if (std::fabs(value) >= 1.0) {
        // For example, 12.3456789 shows as 12.3457 and -12.3456789 as -12.346; values below 1 in
        // magnitude take the fixed branch, so 0.5 shows as 0.5000 with the locale's decimal point.
        return general(value, value < 0 ? 5 : 6);
    }
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', 4);
}

QString rawCodeText(double code)
{
    return general(code, 5);
}

void RunDisplay::log(const StepControls& controls, const QString& text)
{
    if (!controls.log.isEmpty()) {
        op_.appendLine(controls.log, logStamp() + QStringLiteral("  ") + text);
    }
}

void RunDisplay::status(const StepControls& controls, const QString& text)
{
    if (!controls.status.isEmpty()) {
        op_.setText(controls.status, text);
    }
    // The status bar's step panel gets the text even when the page has no status control.
    op_.setText(kStepStatusName, text);
}

void RunDisplay::stepState(const StepControls& controls, int row, int state)
{
    if (!controls.steps.isEmpty()) {
        op_.setStepState(controls.steps, row, state);
    }
}

void RunDisplay::setProgress(int percent)
{
    progress_ = percent;
    op_.setProgress(percent);
}

void RunDisplay::setCalibrationProgress(double percent)
{
    calibrationProgress_ = percent;
    // The stored value stays unrounded so that steps add up exactly; only the shown number is
    // rounded, so 33.5 shows as 34.
    op_.setText(kCalibrationProgress, QString::number(static_cast<int>(std::lround(percent))));
}

void RunDisplay::advanceCalibrationProgress(double step)
{
    // The value is capped at 100: 95 advanced by 10 shows 100.
    setCalibrationProgress(std::min(100.0, calibrationProgress_ + step));
}

} // namespace velt
