/*
 * Holds the arithmetic and texts of verification: the accuracy classes and admissible errors, the
 * reduced errors of the measuring and conversion paths, the pending-mode number that orders the
 * conversion paths, and the names of step lists, result fields and verdict lines. Every function
 * works from constant tables and its arguments; none keeps state between calls.
 */
#include "procedures/VerificationMath.h"

#include "procedures/ClassText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace velt {

namespace {

constexpr std::array<double, kAccuracyClassCount> kClasses{0.05, 0.1, 0.2, 0.25, 0.5};

// Ideal outputs per mode at the low, mid and high input points, and the
// factor that makes a deviation in mA a percent of the span.
struct ModeFigures {
    float low, mid, high;
    // 100 divided by the mode's span in mA: 0-5 mA gives 20, 0-20 mA gives 5, 4-20 mA gives 6.25.
    float percentPerMilliamp;
    const char* label;
    const char* field;
};

const ModeFigures& figures(OutputMode mode)
{
    static const ModeFigures table[] = {
        {0.0f, 2.5f, 5.0f, 100.0f * 0.2f, "0-5 мА: ", "CAP15"},
        {0.0f, 10.0f, 20.0f, 100.0f * 0.05f, "0-20 мА: ", "CAP020"},
        {4.0f, 12.0f, 20.0f, 100.0f * 0.0625f, "4-20 мА: ", "CAP420"},
    };
    // The modes are numbered from 1, so Range05 selects row 0 and Range420 row 2.
    return table[static_cast<int>(mode) - 1];
}

// The largest of the three deviations; NaN when any of them is one, so a
// reading that is no number can never be passed over as the smallest.
float largestDeviation(float a, float b, float c)
{
    if (std::isnan(a) || std::isnan(b) || std::isnan(c)) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    // With no NaN, the largest magnitude decides the error.
    return std::max({a, b, c});
}

const char* const kPassed = "Прибор успешно прошёл поверку\n\r";
const char* const kFailed = "Прибор не прошёл поверку\n\r";

} // namespace

int pendingModes(const VerificationModes& modes)
{
    // Example: 0-5 and 4-20 mA pending give 101; nextPendingMode(101) is 0-5 mA, taking off its
    // weight 100 leaves 1, which gives 4-20 mA.
    return (modes.range05 ? 100 : 0) + (modes.range020 ? 10 : 0) + (modes.range420 ? 1 : 0);
}

OutputMode nextPendingMode(int pending)
{
    if (pending >= 100) {
        return OutputMode::Range05;
    }
    // A pending value of 0 also yields 4-20 mA.
    return pending >= 10 ? OutputMode::Range020 : OutputMode::Range420;
}

int pendingWeight(OutputMode mode)
{
    switch (mode) {
    case OutputMode::Range05:
        return 100;
    case OutputMode::Range020:
        return 10;
    case OutputMode::Range420:
        break;
    }
    return 1;
}

double accuracyClassValue(int index)
{
    // The index is clamped, so -1 gives 0.05 and 7 gives 0.5, and at never throws.
    return kClasses.at(static_cast<std::size_t>(std::clamp(index, 0, kAccuracyClassCount - 1)));
}

QStringList accuracyClassTexts(const QLocale& locale)
{
    QStringList texts;
    for (const double value : kClasses) {
        texts.append(locale.toString(value));
    }
    return texts;
}

float admissibleError(int classIndex, bool coef07)
{
    // Example: class 0.25 with the coefficient gives 0.7 * 0.25 = 0.175 %.
    return static_cast<float>((coef07 ? 0.7 : 1.0) * accuracyClassValue(classIndex));
}

bool errorPasses(float error, float admissible)
{
    // NaN and infinities fail through isfinite; equal values pass.
    return std::isfinite(error) && admissible >= error;
}

float measuringError(float low, float mid, float high)
{
    constexpr float kLow = 4.0f, kMid = 12.0f, kHigh = 20.0f;
    const float deviation = largestDeviation(std::fabs(kLow - low), std::fabs(kMid - mid), std::fabs(kHigh - high));
    // Example: readings 4.02, 11.9 and 20.0 mA deviate by 0.02, 0.1 and 0, so the error is 0.1 /
    // 16 * 100 = 0.625 %.
    return deviation / (kHigh - kLow) * 100.0f;
}

float conversionError(OutputMode mode, float low, float mid, float high)
{
    const ModeFigures& f = figures(mode);
    const float deviation = largestDeviation(std::fabs(low - f.low), std::fabs(mid - f.mid), std::fabs(high - f.high));
    // Example in 0-20 mA: outputs -0.03, 10.05 and 19.98 deviate by 0.03, 0.05 and 0.02, so the
    // error is 0.05 * 5 = 0.25 %.
    return deviation * f.percentPerMilliamp;
}

QString errorText(float error, const QLocale& locale)
{
    const double value = error;
    if (!std::isfinite(value)) {
        return QStringLiteral("не число");
    }
    // Example: 12.3456 shows as "12.35%", 0.0625 as "0.0625%", with the locale's decimal
    // separator.
    return (value >= 1.0 ? locale.toString(value, 'g', 4) : locale.toString(value, 'f', 4)) + QLatin1Char('%');
}

double verificationProgressIncrement(const VerificationModes& modes)
{
    // Example: all four paths give 7 * 3 + 5 + 2 = 28 advances, so each adds 100 / 28, about 3.57
    // %.
    return 100.0 / (7 * modes.conversionCount() + (modes.measurement ? 5 : 0) + 2);
}

StepNames verificationStepNames(int mode)
{
    if (mode == 1) {
        return {QStringLiteral("Этапы поверки: Измерение 4-20 мА"),
                {QStringLiteral("Установка параметров"), QStringLiteral("Формирование КАЛМ тока 4 мА"),
                 QStringLiteral("Измерение входного тока 4 мА"), QStringLiteral("Формирование КАЛМ тока 12 мА"),
                 QStringLiteral("Измерение входного тока 12 мА"), QStringLiteral("Формирование КАЛМ тока 20 мА"),
                 QStringLiteral("Измерение входного тока 20 мА")}};
    }
    static const char* const kTitles[] = {"Этапы поверки: Преобр-е 4-20 мА -> 0-5 мА",
                                          "Этапы поверки: Преобр-е 4-20 мА -> 0-20 мА",
                                          "Этапы поверки: Преобр-е 4-20 мА -> 4-20 мА"};
    const QString output = QStringLiteral("Измерение выходного тока");
    // Any mode other than 1 is clamped to 2..4; the empty seventh row keeps every list at
    // kPoverkaRows rows.
    return {QString::fromUtf8(kTitles[std::clamp(mode, 2, 4) - 2]),
            {QStringLiteral("Формирование КАЛМ тока 4 мА"), output, QStringLiteral("Формирование КАЛМ тока 12 мА"),
             output, QStringLiteral("Формирование КАЛМ тока 20 мА"), output, QString()}};
}

StepNames otkStepNames(int point)
{
    static const char* const kCurrents[] = {"4", "12", "20"};
    // The point is clamped to 1..3, so 0 reads as 4 mA and 5 as 20 mA.
    const QString current = QString::fromLatin1(kCurrents[std::clamp(point, 1, 3) - 1]) + QStringLiteral(" мА");
    const QString calibratorMeasures = QStringLiteral("Измерение КАЛМ тока ") + current;
    return {QStringLiteral("Этапы поверки: Поверка током ") + current,
            {QStringLiteral("Формирование КАЛМ тока ") + current, QStringLiteral("Установка режима ЦАП 0-5 мА"),
             QStringLiteral("Измерение входного тока ") + current, calibratorMeasures,
             QStringLiteral("Установка режима ЦАП 0-20 мА"), calibratorMeasures,
             QStringLiteral("Установка режима ЦАП 4-20 мА"), calibratorMeasures}};
}

QString modeLabel(OutputMode mode)
{
    return QString::fromUtf8(figures(mode).label);
}

QString measuringField(int channel, const QString& tail)
{
    return QStringLiteral("edRelError") + QString::number(channel) + QStringLiteral("ACP") + tail;
}

QString conversionField(OutputMode mode, int channel, const QString& tail)
{
    // Example: measuringField(2, "OTK") gives "edRelError2ACPOTK", conversionField(Range420, 1,
    // "") gives "edRelError1CAP420".
    return QStringLiteral("edRelError") + QString::number(channel) + QLatin1String(figures(mode).field) + tail;
}

QString measuringVerdict(bool passed)
{
    return QStringLiteral("Канал измерения: ") + QString::fromUtf8(passed ? kPassed : kFailed);
}

QString conversionVerdict(OutputMode mode, bool passed)
{
    return QStringLiteral("Канал преобразования режима ") + modeLabel(mode) +
           QString::fromUtf8(passed ? kPassed : kFailed);
}

QString classLine(const QString& classText, bool coef07)
{
    // The coefficient text follows a comma only with the coefficient; the line ends in CR LF.
    return QStringLiteral("Класс точности ") + classText + (coef07 ? QStringLiteral(", ") + coefficient07Text() : QString()) +
           QStringLiteral("\r\n");
}

} // namespace velt
