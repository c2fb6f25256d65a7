/*
 * Calibrates the ADC of one input channel. runAdcCalibration runs the calibrator, temperature and
 * voltage checks, then measures the device at the 4 and 20 mA references. writeAdcStep turns the
 * two mean readings into coefficients in the session's memory image, and the write step then sends
 * them to the device. Two-channel and four-channel kinds keep whole-number cells per channel and
 * the other kinds keep one pair of real cells, so each helper branches on wholeCoefficients. The
 * finish lambda runs finishAdcCalibration on every exit after the page is locked: it reads the
 * coefficients back, restores the saved parameters and unlocks the page.
 */
#include "procedures/AdcCalibration.h"

#include "device/MemoryImage.h"
#include "procedures/CalibrationFormulas.h"
#include "procedures/CalibrationPages.h"
#include "procedures/DacSteps.h"
#include "procedures/Procedure.h"
#include "procedures/ProcedureRecording.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/Settings.h"

#include <QLocale>

#include <cmath>

namespace velt {

namespace {

// The ADC cells of a kind: whole numbers per channel on kinds 0 and 1, the
// one channel's reals on the others.
bool wholeCoefficients(DeviceKind kind)
{
    return kind == DeviceKind::TwoChannel || kind == DeviceKind::FourChannel;
}

// The five measuring steps and the write each advance the bar by this amount, reaching 99.96.
// finishAdcCalibration then sets the bar to 100.
constexpr double kAdcProgressStep = 16.66;

} // namespace

bool putAdcCoefficients(Procedure& p)
{
    // The image is copied out, edited and handed back with setImage at the end. A false return
    // therefore leaves the session's image unchanged.
    const DeviceIdentity identity = p.session.identity();
    const DeviceKind kind = identity.kind;
    const MeasuredPoints& d = p.points;
    const int channel = p.channels.input;
    QByteArray image = p.session.image(kind);
    if (wholeCoefficients(kind)) {
        // Example: means 800 and 4800 against 4 and 20 mA give NullDreyf 200 and ScaleCorr 160000.
        // The cells get the 16-bit stored forms, while the limits below are checked on these full
        // values.
        const auto c = wholeAdcCoefficients(d.lowReference, d.highReference, d.lowPointValue, d.highPointValue);
        if (!c) {
            return false;
        }
        setFieldValue(image, kind, identity.familyMajVer, "NullDreyf", channel, c->storedNullDreyf());
        setFieldValue(image, kind, identity.familyMajVer, "ScaleCorr", channel, c->storedScaleCorr());
        // The limits are taken per channel from the settings at index channel - 1. adcI04 bounds
        // NullDreyf and adcI20 bounds ScaleCorr, both inclusive.
        p.adc.withinLimits =
            withinLimits(c->nullDreyf, p.settings.adcI04.at(channel - 1).min, p.settings.adcI04.at(channel - 1).max) &&
            withinLimits(c->scaleCorr, p.settings.adcI20.at(channel - 1).min, p.settings.adcI20.at(channel - 1).max);
    } else {
        const auto c = realAdcCoefficients(d.lowReference, d.highReference, d.lowPointValue, d.highPointValue);
        if (!c) {
            return false;
        }
        // Real kinds have a single channel, so the cells of channel 1 are written whatever
        // p.channels.input holds.
        setFieldValue(image, kind, identity.familyMajVer, "NullDreyf", 1, c->nullDreyf);
        setFieldValue(image, kind, identity.familyMajVer, "ScaleCorr", 1, c->scaleCorr);
        p.adc.withinLimits = realAdcWithinLimits(*c);
    }
    p.session.setImage(kind, image);
    return true;
}

bool adcCoefficientsWithinLimits(Procedure& p)
{
    // Judges the coefficients already in the image, as used when they were not recomputed. A
    // missing field reads as 0.
    const DeviceIdentity identity = p.session.identity();
    const DeviceKind kind = identity.kind;
    const QByteArray image = p.session.image(kind);
    const int channel = wholeCoefficients(kind) ? p.channels.input : 1;
    const double zero = fieldValue(image, kind, identity.familyMajVer, "NullDreyf", channel).value_or(0);
    const double scale = fieldValue(image, kind, identity.familyMajVer, "ScaleCorr", channel).value_or(0);
    if (wholeCoefficients(kind)) {
        const auto c = static_cast<std::size_t>(channel - 1);
        // Whole-kind cells come back as doubles and are rounded to the nearest integer before the
        // per-channel bounds are applied.
        return withinLimits(std::llround(zero), p.settings.adcI04.at(c).min, p.settings.adcI04.at(c).max) &&
               withinLimits(std::llround(scale), p.settings.adcI20.at(c).min, p.settings.adcI20.at(c).max);
    }
    return realAdcWithinLimits({static_cast<float>(zero), static_cast<float>(scale)});
}

bool putTemperatureCorrection(Procedure& p)
{
    const DeviceIdentity identity = p.session.identity();
    const DeviceKind kind = identity.kind;
    QByteArray image = p.session.image(kind);
    // The stored ScaleCorrT1 enters the formula as k; a missing field gives 0.
    const int k = static_cast<int>(fieldValue(image, kind, identity.familyMajVer, "ScaleCorrT1").value_or(0));
    std::optional<double> y;
    // Takes the mean temperature code of the samples gathered while measuring; with no samples y
    // stays empty and the correction fails. Example: k 0, 30 °C, N 6800 and mean code 6700 give a
    // = 140 - 100 = 40 and y = 40 / 3 ≈ 13.3.
    if (p.points.temperatureSampleCount > 0) {
        const double x = p.points.temperatureCodeSum / p.points.temperatureSampleCount;
        const double n = kind == DeviceKind::Indicator ? kTemperatureCodeIndicator : kTemperatureCodeT1211;
        y = temperatureZeroOffset(p.adc.temperature, x, n, k);
    }
    // The offset must lie in -99..99 inclusive. On failure writeAdcStep drops the temperature
    // correction and goes on.
    if (!y || *y < -99 || *y > 99) {
        p.op.showMessage(QStringLiteral("Градуировка по температуре не прошла."), QStringLiteral("Ошибка"),
                         MessageIcon::Error);
        return false;
    }
    // Both values are cut toward zero before storing, so 13.3 is stored as 13 and -13.9 as -13.
    setFieldValue(image, kind, identity.familyMajVer, "NullDreyfT", 1, std::trunc(*y));
    setFieldValue(image, kind, identity.familyMajVer, "GradTpart", 1, std::trunc(p.adc.temperature));
    p.session.setImage(kind, image);
    p.op.setText(QStringLiteral("StatusBar:1"), QLocale().toString(p.adc.temperature, 'f', 0) + QStringLiteral(" °C"));
    return true;
}

bool writeAdcStep(Procedure& p, const CalibrationPageNames& page, bool recalculate, const std::function<void()>& finish,
                  double progressStep)
{
    // Row 5 is the last of the six ADC rows. It is set to state 1 here and to state 2 once the
    // write succeeds.
    p.display.stepState(page.controls, 5, 1);
    // putAdcCoefficients fails only on equal means, and the run is finished here.
    if (recalculate && !putAdcCoefficients(p)) {
        finish();
        return false;
    }
    // With recalculate false, as on equal means in the all-channel run, the image keeps its
    // coefficients and only their limits are read back.
    if (!recalculate) {
        p.adc.withinLimits = adcCoefficientsWithinLimits(p);
    }
    // Out-of-limit coefficients are written only if the operator answers yes. A no records a
    // failed ending and finishes the run.
    if (!p.adc.withinLimits && !p.op.askYesNo(kLimitQuestion, QStringLiteral("Внимание!"), MessageIcon::Question)) {
        p.recording.ending(RunResult::Failed, QStringLiteral("Градуировочные коэффициенты выходят за допустимые пределы."));
        finish();
        return false;
    }
    if (p.adc.temperatureCorrection && !putTemperatureCorrection(p)) {
        // The coefficients are written all the same, without new temperature values.
        p.adc.temperatureCorrection = false;
    }
    // Finished means runStep has already ended the run through finish, so only false is returned.
    if (runStep(p, {StepAction::WriteAdcCoefficients}, page.controls, finish) == StepOutcome::Finished) {
        return false;
    }
    p.display.stepState(page.controls, 5, 2);
    p.display.advanceCalibrationProgress(progressStep);
    return true;
}

bool runAdcCalibration(Procedure& p, const AdcCalibrationRequest& request)
{
    const CalibrationPageNames& page = adcPage();
    const StepControls& c = page.controls;
    DeviceSession& session = p.session;
    // The guard lives until return, so it spans every exit, including the calls to finish.
    const RunGuard guard(session.run, GuardedRun::AdcCalibration);
    const DeviceIdentity identity = session.identity();
    const DeviceKind kind = identity.kind;
    p.settling.interval = p.settings.settingTimeAdc;
    // Temperature correction is honoured only on OneChannel11 and Indicator kinds; on other kinds
    // the request flag is ignored.
    const bool temperature =
        request.temperatureCorrection && (kind == DeviceKind::OneChannel11 || kind == DeviceKind::Indicator);
    if (!inputCalibrationGuards(p, temperature, request.temperatureText)) {
        return false;
    }
    // Out-of-range channels are pulled into 1..4, so 0 becomes 1 and 7 becomes 4. The output is
    // the same number capped at the kind's output count.
    const int channel = std::clamp(request.channel, 1, 4);
    p.channels.input = channel;
    p.channels.output = std::min(channel, enabledOutputChannels(kind));
    p.op.showMessage(QStringLiteral("Подключите входной канал ") + QString::number(channel) +
                         QStringLiteral(" прибора к КАЛМ."),
                     QStringLiteral("Проверьте правильность подключения прибора!"), MessageIcon::Information);

    // Clears the finish confirmation and the saved-parameters flag left by an earlier run before
    // the page locks.
    session.run.clearFinishConfirmed();
    p.parameters.saved = false;
    p.display.log(c,
                  QStringLiteral("Градуировка канала ") + QString::number(channel) + QStringLiteral(" АЦП началась."));
    beginCalibrationRecord(p, RunKind::AdcCalibration);
    // The references are in mA: the formulas map the low mean to 4 and the high mean to 20. The
    // temperature code sums restart at zero.
    p.points.lowReference = 4;
    p.points.highReference = 20;
    p.points.temperatureCodeSum = 0;
    p.points.temperatureSampleCount = 0;
    lockPage(p, page);

    // From here on, every exit goes through finish.
    const auto finish = [&p] { finishAdcCalibration(p); };
    if (!measureInputPoints(p, page, finish, kAdcProgressStep)) {
        return false;
    }
    // Equal means would divide by zero in the coefficient formulas, so the run ends with an error
    // instead.
    if (p.points.highPointValue == p.points.lowPointValue) {
        p.op.showMessage(QStringLiteral("Измеренные значения токов 4 и 20 мА равны! Градуировка не возможна.\r\n"),
                         QStringLiteral("Ошибка"), MessageIcon::Error);
        p.recording.ending(RunResult::Error, QStringLiteral("Измеренные значения токов 4 и 20 мА равны!"));
        finish();
        return false;
    }
    if (!writeAdcStep(p, page, true, finish, kAdcProgressStep)) {
        return false;
    }
    // The passed ending is recorded before finish. finish's parameter restore sets endedWell, and
    // if the restore fails the function returns false without the success message.
    p.recording.ending(RunResult::Passed, QStringLiteral("Прибор успешно прошёл градуировку!"));
    finish();
    if (!p.endedWell) {
        return false;
    }
    p.op.showMessage(QStringLiteral("Прибор успешно прошёл градуировку!"), QStringLiteral("Градуировка АЦП"),
                     MessageIcon::Information);
    return true;
}

void finishAdcCalibration(Procedure& p)
{
    const CalibrationPageNames& page = adcPage();
    const StepControls& c = page.controls;
    DeviceSession& session = p.session;
    // Six rows are cleared, and the wait for the device to reload comes before the coefficients
    // are read back.
    beginInputFinish(p, page, 6);
    // Coefficients are read back only from a connected device.
    if (session.identity().connected) {
        p.hooks.readAdcCoefficients();
    }
    p.settling.interval = p.settings.settingTimeAdc;
    p.display.setCalibrationProgress(100);
    restoreDeviceParameters(p, page, ManualReset::Adc);
    p.display.status(c, QStringLiteral("Перед градуировкой установите связь с прибором, закройте все приложения, "
                                       "использующие порт, к которому он подключён."));
    const DeviceIdentity identity = session.identity();
    // Channel radios are re-enabled up to the input count. On four-channel Xx devices that count
    // follows ChanelConfig in the image.
    unlockPage(p, page, enabledInputChannels(identity.kind, identity.familyMajVer, session.image(identity.kind)));
    p.op.setEnabled(QStringLiteral("btnFactorySettings"), true);
    closeLog(p, page);
    p.recording.complete();
}

} // namespace velt
