/*
 * Holds the pieces shared by the three input calibration pages: per-page control names, step
 * texts, channel counts and the input behind an output. It also holds the pre-run checks, the five
 * measuring steps, page locking and unlocking, and the parameter restore that ends each run. A run
 * calls inputCalibrationGuards, lockPage and measureInputPoints in that order; its finish calls
 * beginInputFinish, restoreDeviceParameters, unlockPage and closeLog. Step rows move through
 * states 0, 1 and 2 via p.display.stepState.
 */
#include "procedures/CalibrationPages.h"

#include "device/MemoryImage.h"
#include "device/ParamPage.h"
#include "device/SettingsChecks.h"
#include "procedures/DacSteps.h"
#include "procedures/ParameterSave.h"
#include "procedures/Procedure.h"
#include "procedures/RunEnding.h"
#include "shell/DeviceDescription.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/Settings.h"

#include <QLocale>

namespace velt {

namespace {

// Every control name is a fixed prefix plus the page's stem, so stem "ACP" gives "edCodeACP" and
// "gbStepsACP". Channel radios are built as "rbChanal" + n + stem.
CalibrationPageNames makePage(const QString& stem, const QString& start, const QString& cancel, QStringList locked)
{
    CalibrationPageNames page;
    page.controls = {cancel,
                     QStringLiteral("edCode") + stem,
                     QStringLiteral("edCurrent") + stem,
                     QStringLiteral("MemoOtchet") + stem,
                     QStringLiteral("Memo1") + stem,
                     QStringLiteral("ListBox1") + stem};
    page.start = start;
    page.radioStem = stem;
    page.lockedWhileRunning = std::move(locked);
    page.stepGroup = QStringLiteral("gbSteps") + stem;
    return page;
}

// Gives five texts per DAC mode in run order: form low, read low, form high, read high, change
// coefficients. measured chooses between a calibrator reading and a typed true current.
QStringList dacModeSteps(int low, int high, bool measured)
{
    const QString second = measured ? QStringLiteral("Измерение КАЛМ тока ") : QStringLiteral("Ввод истинного значения тока ");
    const auto mA = [](int value) { return QString::number(value) + QStringLiteral(" мА"); };
    return {QStringLiteral("Формирование тока ") + mA(low), second + mA(low), QStringLiteral("Формирование тока ") + mA(high),
            second + mA(high), QStringLiteral("Изменение градуировочных коэф.")};
}

int channelConfigOf(DeviceKind kind, const QString& family, const QByteArray& image)
{
    // A missing ChanelConfig field counts as 2, which gives the full four inputs.
    return static_cast<int>(fieldValue(image, kind, family, "ChanelConfig").value_or(2));
}

} // namespace

const CalibrationPageNames& adcPage()
{
    static const CalibrationPageNames page =
        makePage(QStringLiteral("ACP"), QStringLiteral("btnCalibrACP"), QStringLiteral("btnCancelKalibrACP"),
                 {QStringLiteral("chbNeedGradT"), QStringLiteral("edCalibrTemperACP")});
    return page;
}

const CalibrationPageNames& dacPage()
{
    static const CalibrationPageNames page =
        makePage(QStringLiteral("CAP"), QStringLiteral("btnCalibrCAP"), QStringLiteral("btnCancelKalibrCAP"),
                 {QStringLiteral("chbCAP05Mode"), QStringLiteral("chbCAP420Mode")});
    return page;
}

const CalibrationPageNames& allChannelPage()
{
    static const CalibrationPageNames page =
        makePage(QStringLiteral("KalibrAll"), QStringLiteral("btnCalibrAll"), QStringLiteral("btnCancelKalibrAll"),
                 {QStringLiteral("edCalibrTemperAll")});
    return page;
}

QStringList adcStepTexts()
{
    // Six rows, 0..5: measureInputPoints uses rows 0..4 and writeAdcStep uses row 5.
    return {QStringLiteral("Запись начальных параметров"),   QStringLiteral("Формирование КАЛМ тока 4 мА"),
            QStringLiteral("Измерение входного тока 4 мА"),  QStringLiteral("Формирование КАЛМ тока 20 мА"),
            QStringLiteral("Измерение входного тока 20 мА"), QStringLiteral("Запись градуировочных коэф.")};
}

QStringList allChannelStepTexts()
{
    // Sixteen rows in all: six ADC rows, then five for 0-5 mA (rows 6..10) and five for 4-20 mA
    // (rows 11..15).
    return adcStepTexts() + dacModeSteps(1, 5, true) + dacModeSteps(4, 20, true);
}

QStringList dacStepTexts(bool mode05, bool running)
{
    // With running true the texts name calibrator readings; with running false they ask for typed
    // currents.
    return mode05 ? dacModeSteps(1, 5, running) : dacModeSteps(4, 20, running);
}

QString dacStepGroupCaption(bool mode05)
{
    return mode05 ? QStringLiteral("Этапы градуировки: Режим  0-5 мА") : QStringLiteral("Этапы градуировки: Режим  4-20 мА");
}

int enabledInputChannels(DeviceKind kind, const QString& family, const QByteArray& image)
{
    // Only four-channel Xx devices narrow the inputs by ChanelConfig: 0 gives 1, 1 gives 2, and
    // anything else gives 4.
    if (kind == DeviceKind::FourChannel && isXxFamily(family)) {
        switch (channelConfigOf(kind, family, image)) {
        case 0:
            return 1;
        case 1:
            return 2;
        default:
            return 4;
        }
    }
    return inputCount(kind);
}

int enabledOutputChannels(DeviceKind kind)
{
    // Never returns less than 1, so a kind without outputs still offers channel 1.
    return std::max(1, outputCount(kind));
}

int inputForOutput(DeviceKind kind, const QString& family, const QByteArray& image, int output)
{
    // OneChannel12 and single-input kinds always map to input 1. Four-channel Xx devices map
    // through their configuration, and other kinds use the same number.
    if (kind == DeviceKind::OneChannel12 || inputCount(kind) == 1) {
        return 1;
    }
    if (kind == DeviceKind::FourChannel && isXxFamily(family)) {
        return sourceInput(channelConfigOf(kind, family, image), output);
    }
    return output;
}

int configuredInputForOutput(Procedure& p, int output)
{
    const DeviceIdentity identity = p.session.identity();
    // Before mapping, the last parameter read segment is read again when ChanelConfig exists and
    // the segment starts at or before its offset.
    if (identity.kind == DeviceKind::FourChannel && isXxFamily(identity.familyMajVer)) {
        const FieldRow* config = findField(identity.kind, identity.familyMajVer, "ChanelConfig");
        const auto segment = paramReadSegments(identity.kind, identity.familyMajVer).last();
        if (config && segment.position <= config->offset) {
            p.memory.readSegment(segment.position, segment.length, {0, 0});
        }
    }
    return inputForOutput(identity.kind, identity.familyMajVer, p.session.image(identity.kind), output);
}

bool calibrationVoltagesInvalid(const Settings& settings, Operator& op)
{
    struct Point {
        const QString& text;
        const char* which;
        const char* key;
    };
    // The lower point is checked before the upper; the first bad one shows its message and ends
    // the check.
    const Point points[] = {{settings.calibPointMin, "нижней", "CalibPointMin"},
                            {settings.calibPointMax, "верхней", "CalibPointMax"}};
    for (const Point& point : points) {
        const auto number = typedSettingValue(point.text, NumberForm::Real);
        const double value = number.value_or(0);
        const QString tail = QStringLiteral("\r\nИзмените значение параметра \"") + QLatin1String(point.key) +
                             QStringLiteral("\" в ini-файле и перезагрузите программу.");
        const QString which = QString::fromUtf8(point.which);
        // A setting that is not a number is reported apart from one outside 0..10 V; both bounds
        // are inclusive.
        if (!number) {
            op.showMessage(QStringLiteral("Занчение ") + which + QStringLiteral(" калибровочной точки не является числом!") +
                               tail,
                           QStringLiteral("Ошибка"), MessageIcon::Error);
            return true;
        }
        if (value < 0 || value > 10) {
            op.showMessage(QStringLiteral("Занчение ") + which +
                               QStringLiteral(" калибровочной точки должно лежать в пределах 0..10В!") + tail,
                           QStringLiteral("Ошибка"), MessageIcon::Error);
            return true;
        }
    }
    return false;
}

std::optional<double> calibrationTemperature(const QString& text, Operator& op)
{
    const auto value = typedSettingValue(text, NumberForm::Real);
    // Accepts 10..70 °C inclusive; text that does not parse gets the same message.
    if (!value || *value < 10 || *value > 70) {
        op.showMessage(QStringLiteral("Температура внутри прибора должна лежать в диапазоне 10..70°C"),
                       QStringLiteral("Ошибка"), MessageIcon::Error);
        return std::nullopt;
    }
    return value;
}

bool calibratorReady(Procedure& p)
{
    if (p.session.calibratorConnected) {
        return true;
    }
    p.op.showMessage(QStringLiteral("До градуировки установите связь с КАЛМ."),
                     QStringLiteral("Установка размеров буфера порта"), MessageIcon::Error);
    return false;
}

bool reconnectSameKind(Procedure& p, const CalibrationPageNames& page, const std::function<void()>& finish)
{
    const DeviceKind before = p.session.identity().kind;
    // Finished means runStep has already run finish.
    if (runStep(p, {StepAction::Reconnect}, page.controls, finish) == StepOutcome::Finished) {
        return false;
    }
    // A device of another kind after reconnecting ends the run through finish.
    if (p.session.identity().kind != before) {
        p.op.showMessage(kOtherKindMessage, QStringLiteral("Ошибка"), MessageIcon::Error);
        finish();
        return false;
    }
    return true;
}

bool runListedStep(Procedure& p, const CalibrationPageNames& page, int row, const Step& step,
                   const std::function<void()>& finish, double progressStep)
{
    // The row is state 1 while the step runs and 2 when it completes. Progress moves only on
    // success, so a step that ended the run leaves its row at 1.
    p.display.stepState(page.controls, row, 1);
    if (runStep(p, step, page.controls, finish) == StepOutcome::Finished) {
        return false;
    }
    p.display.stepState(page.controls, row, 2);
    p.display.advanceCalibrationProgress(progressStep);
    return true;
}

bool inputCalibrationGuards(Procedure& p, bool temperatureCalibration, const QString& temperatureText)
{
    if (!calibratorReady(p)) {
        return false;
    }
    // The flag is stored before the temperature text is checked, so it stays set even when a later
    // guard fails.
    p.adc.temperatureCorrection = temperatureCalibration;
    if (temperatureCalibration) {
        const auto temperature = calibrationTemperature(temperatureText, p.op);
        if (!temperature) {
            return false;
        }
        p.adc.temperature = *temperature;
    }
    // The voltage settings are checked last; the result is true only when all three checks pass.
    return !calibrationVoltagesInvalid(p.settings, p.op);
}

void beginInputFinish(Procedure& p, const CalibrationPageNames& page, int rows)
{
    const StepControls& c = page.controls;
    p.settling.interval = 2000;
    p.op.setText(c.code, QString());
    p.op.setText(c.value, QString());
    p.op.setText(page.start, QStringLiteral("Градуировать"));
    // Rows 0..rows-1 return to state 0 before the wait for the device's reload.
    for (int row = 0; row < rows; ++row) {
        p.display.stepState(c, row, 0);
    }
    p.display.status(c, QStringLiteral("Ожидание перезагрузки прибора"));
    p.session.waitOutSettling();
}

bool measureInputPoints(Procedure& p, const CalibrationPageNames& page, const std::function<void()>& finish,
                        double progressStep)
{
    // Runs in this order: reconnect and check the kind, disable the four channel radios, run the
    // prepare step, then disable the memory menu items.
    if (!reconnectSameKind(p, page, finish)) {
        return false;
    }
    for (int n = 1; n <= 4; ++n) {
        p.op.setEnabled(QStringLiteral("rbChanal") + QString::number(n) + page.radioStem, false);
    }
    if (!runListedStep(p, page, 0, {StepAction::PrepareInput, kDacMode420}, finish, progressStep)) {
        return false;
    }
    for (const char* item : {"mnuEEPROMRead", "EEPROMToFile", "FileToEEPROM"}) {
        p.op.setEnabled(QString::fromLatin1(item), false);
    }
    // Rows 1..4 run the calibrator current for the first reference, its device measurement, then
    // the second reference and its measurement. The && chain stops at the first step that ended
    // the run.
    return runListedStep(p, page, 1, {StepAction::CalibratorCurrent, 0}, finish, progressStep) &&
           runListedStep(p, page, 2, {StepAction::DeviceMeasurement, 0, 1}, finish, progressStep) &&
           runListedStep(p, page, 3, {StepAction::CalibratorCurrent, 1}, finish, progressStep) &&
           runListedStep(p, page, 4, {StepAction::DeviceMeasurement, 1, 2}, finish, progressStep);
}

void lockPage(Procedure& p, const CalibrationPageNames& page)
{
    p.op.setVisible(QStringLiteral("ProgressBar1"), false);
    // restoreNeeded stays set until restoreDeviceParameters or unlockPage clears it. endedWell
    // starts true and is overwritten by restoreDeviceParameters.
    p.session.restoreNeeded = true;
    p.endedWell = true;
    p.op.setEnabled(page.start, false);
    for (const QString& name : page.lockedWhileRunning) {
        p.op.setEnabled(name, false);
    }
    p.op.setEnabled(page.controls.cancel, true);
    p.session.calibratorSetupPending = true;
}

void unlockPage(Procedure& p, const CalibrationPageNames& page, int enabledChannels)
{
    p.op.setEnabled(page.controls.cancel, false);
    p.op.setText(page.controls.cancel, QStringLiteral("Отмена"));
    // Radios above enabledChannels stay disabled; for example, 2 enables only the page's rbChanal1
    // and rbChanal2.
    for (int channel = 1; channel <= 4; ++channel) {
        p.op.setEnabled(QStringLiteral("rbChanal") + QString::number(channel) + page.radioStem,
                        channel <= enabledChannels);
    }
    for (const QString& name : page.lockedWhileRunning) {
        p.op.setEnabled(name, true);
    }
    p.op.setEnabled(page.start, true);
    p.op.setText(page.start, QStringLiteral("Градуировать"));
    p.session.restoreNeeded = false;
    // Clears the cancel and finish-confirmed flags, so the next run starts from cleared flags;
    // both progress bars go back to 0.
    p.session.run.clearCancel();
    p.session.run.clearFinishConfirmed();
    p.op.setVisible(QStringLiteral("ProgressBar1"), true);
    p.display.setProgress(0);
    p.display.setCalibrationProgress(0);
}

void restoreDeviceParameters(Procedure& p, const CalibrationPageNames& page, ManualReset reset)
{
    // Without known saved parameters nothing is written back, and the ending is settled directly.
    if (!savedParametersKnown(p)) {
        p.endedWell = settleRunEnding(p.session, p.op, p.recording, false, true);
        return;
    }
    const DeviceIdentity identity = p.session.identity();
    const DeviceKind kind = identity.kind;
    p.display.log(page.controls, QStringLiteral("Восстановление исходных параметров прибора"));
    p.display.status(page.controls, QStringLiteral("Восстановлние содержимого памяти прибора"));
    p.session.restoreNeeded = false;
    putBackSavedParameters(p);
    double from = 0;
    bool written = true;
    // Three one-channel kinds keep a manual correction. Any reset clears ManualScaleFactor and
    // ManualNullDreyf in the image and makes the parameter write's progress start at 10.
    const bool manual =
        kind == DeviceKind::OneChannel11 || kind == DeviceKind::Indicator || kind == DeviceKind::OneChannel12;
    if (reset != ManualReset::None && manual) {
        QByteArray image = p.session.image(kind);
        setFieldValue(image, kind, identity.familyMajVer, "ManualScaleFactor", 1, 0);
        setFieldValue(image, kind, identity.familyMajVer, "ManualNullDreyf", 1, 0);
        p.session.setImage(kind, image);
        from = 10;
        // The manual correction is written separately for OneChannel12 on any reset, and for
        // OneChannel11 only on the all-channel reset. A missing hook counts as a failed write.
        if (kind == DeviceKind::OneChannel12 || (kind == DeviceKind::OneChannel11 && reset == ManualReset::AllChannel)) {
            written = p.hooks.writeManualCorrection && p.hooks.writeManualCorrection({0, 10});
        }
    }
    // writeDeviceParameters is evaluated before written, so it runs even when the manual write
    // failed; either failure shows the message.
    written = writeDeviceParameters(p, {from, 100}) && written;
    if (!written) {
        p.op.showMessage(kRestoreFailedText, QStringLiteral("Ошибка"), MessageIcon::Error);
    }
    p.endedWell = settleRunEnding(p.session, p.op, p.recording, true, written);
}

void closeLog(Procedure& p, const CalibrationPageNames& page)
{
    // An empty log name gets no separator line.
    if (!page.controls.log.isEmpty()) {
        p.op.appendLine(page.controls.log, QStringLiteral("_____________________________________\r\n"));
    }
}

} // namespace velt
