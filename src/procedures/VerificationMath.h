#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

namespace velt {

// The paths a verification checks, as the modes dialog and the settings
// hold them.
struct VerificationModes {
    bool measurement = true;
    bool range05 = true;
    bool range020 = true;
    bool range420 = true;

    bool any() const { return measurement || range05 || range020 || range420; }
    bool conversion() const { return range05 || range020 || range420; }
    int conversionCount() const { return int(range05) + int(range020) + int(range420); }
    bool operator==(const VerificationModes&) const = default;
};

// Conversion output modes, numbered as the device's output mode field and
// the step names number them.
enum class OutputMode { Range05 = 1, Range020 = 2, Range420 = 3 };
constexpr OutputMode kOutputModes[] = {OutputMode::Range05, OutputMode::Range020, OutputMode::Range420};

// The pending conversion modes: 100 for 0-5 mA, 10 for 0-20 mA, 1 for 4-20 mA.
int pendingModes(const VerificationModes& modes);
// The next mode of the pending byte, 0-5 mA first.
OutputMode nextPendingMode(int pending);
// What the mode takes off the pending byte once it has run.
int pendingWeight(OutputMode mode);

// The accuracy classes in list order: 0.05, 0.1, 0.2, 0.25, 0.5.
constexpr int kAccuracyClassCount = 5;
double accuracyClassValue(int index);
// The class list as the combo boxes show it, in the locale's notation.
QStringList accuracyClassTexts(const QLocale& locale = QLocale());
// The admissible reduced error in percent: the class value, times 0.7 with
// the coefficient.
float admissibleError(int classIndex, bool coef07);
// Passes when the admissible error is at least the error; both are compared
// as the single-precision figures the run keeps, so an error of exactly the
// admissible value passes. An error that is no number fails.
bool errorPasses(float error, float admissible);

// Reduced error of the measuring path in percent from the device readings at
// 4, 12 and 20 mA; NaN when any reading is NaN (the errors below likewise).
float measuringError(float low, float mid, float high);
// Reduced error of a conversion path in percent from the output currents the
// calibrator measured at the three input points. Every term is taken by its
// magnitude, the low point of the 0-5 and 0-20 mA modes too: an output
// stuck below zero there must count.
float conversionError(OutputMode mode, float low, float mid, float high);

// The text a result field shows: 4 significant digits from 1 % up, 4
// decimals below, then "%", in the locale's notation; "не число" for an
// error that is no number.
QString errorText(float error, const QLocale& locale = QLocale());

// Progress increments in percent of one advance.
double verificationProgressIncrement(const VerificationModes& modes);
constexpr double kAcceptanceProgressIncrement = 100.0 / 24.0;

// The step list of a stage: its title and its rows.
struct StepNames {
    QString title;
    QStringList rows;
};
// The step list of a verification mode: 1 measurement, 2..4 conversion to 0-5, 0-20, 4-20 mA;
// seven rows.
StepNames verificationStepNames(int mode);
// OTKNextMode: input point 1..3 (4, 12, 20 mA); eight rows.
StepNames otkStepNames(int point);
// The step list's title between runs.
inline constexpr const char* kIdleStepTitle = "Этапы поверки";
constexpr int kPoverkaRows = 7;
constexpr int kOtkRows = 8;

// The mode's label in the conclusion: "0-5 мА: " ...
QString modeLabel(OutputMode mode);

// The result fields of a channel on the verification page (tail "") or the
// acceptance page (tail "OTK").
QString measuringField(int channel, const QString& tail);
QString conversionField(OutputMode mode, int channel, const QString& tail);

// The judgement lines of the conclusion.
QString measuringVerdict(bool passed);
QString conversionVerdict(OutputMode mode, bool passed);
// The conclusion's first line.
QString classLine(const QString& classText, bool coef07);

} // namespace velt
