/*
 * Runs the DAC calibration of one output channel. runDacCalibration checks the kind, the
 * calibrator and the chosen modes, locks the page and resets the shared p.dac state, then calls
 * runDacMode until the mode-set count p.dac.modesLeft reaches zero. Each mode drives two currents
 * through listed steps and measures them with the calibrator. newCoefficients then turns the true
 * currents into new zero and scale cells, checks them against the channel's limits and puts them
 * into the session image, and the coefficient step writes that image. finishDacCalibration is
 * handed to the steps as the finish callback; it waits out the device restart, reads the DAC cells
 * back, restores the device parameters and unlocks the page.
 */
#include "procedures/DacCalibration.h"

#include "device/MemoryImage.h"
#include "procedures/CalibrationFormulas.h"
#include "procedures/CalibrationPages.h"
#include "procedures/DacSteps.h"
#include "procedures/Procedure.h"
#include "procedures/ProcedureRecording.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/Settings.h"

namespace velt {

namespace {

// Caption of the result messages and of the refusal on the indicator.
const QString kResultCaption = QStringLiteral("Градуировка ЦАП");

// One line of p.dac.resultText per mode, for example channel 2 in the 4-20 mA mode followed by the
// outcome, ending in CR LF so that the lines of both modes stack in one message.
QString resultLine(int channel, bool mode05, const QString& outcome)
{
    return QStringLiteral("Канал ") + QString::number(channel) + QStringLiteral(" режима ЦАП ") +
           (mode05 ? QStringLiteral("0-5 мА ") : QStringLiteral("4-20 мА ")) + outcome + QStringLiteral("\r\n");
}

// Step 5 of a mode: the new cells from the true currents, checked and put
// into the image. False when the run ended.
bool newCoefficients(Procedure& p, bool mode05, const std::function<void()>& finish)
{
    const DeviceIdentity identity = p.session.identity();
    const DeviceKind kind = identity.kind;
    const QString& family = identity.familyMajVer;
    const int output = p.channels.output;
    // Zero-based index into the per-channel limit arrays; output is 1-based after the clamp in
    // runDacCalibration.
    const auto c = static_cast<std::size_t>(output - 1);
    const char* zeroName = mode05 ? "NullDreif05" : "NullDreif420";
    const char* scaleName = mode05 ? "MasKoef05" : "MasKoef420";
    QByteArray image = p.session.image(kind);
    // A cell missing from the image counts as 0, and each value is narrowed to 16 bits before the
    // formulas.
    const auto e = static_cast<std::uint16_t>(fieldValue(image, kind, family, zeroName, output).value_or(0));
    const auto h = static_cast<std::uint16_t>(fieldValue(image, kind, family, scaleName, output).value_or(0));
    // The calibrator slots carry the same numbers as the DAC points: 0 and 1 are the 1 and 5 mA
    // points of the 0-5 mode, and 2 and 4 are the 4 and 20 mA points of the 4-20 mode.
    const auto slot = [&p](int index) { return p.session.calibratorReading.at(static_cast<std::size_t>(index)).load(); };
    const float f = slot(mode05 ? 0 : 2);
    const float g = slot(mode05 ? 1 : 4);
    const auto coefficients = mode05 ? dac05Coefficients(e, h, f, g) : dac420Coefficients(e, h, f, g);
    // The formulas give no result when the two true currents are equal. The run then ends with an
    // error record and the finish.
    if (!coefficients) {
        p.op.showMessage(mode05 ? QStringLiteral("Точные значения токов 1 и 5 мА равны!\r\n")
                                : QStringLiteral("Точные значения токов 4 и 20 мА равны!\r\n"),
                         QStringLiteral("Ошибка"), MessageIcon::Error);
        p.recording.ending(RunResult::Error, QStringLiteral("Точные значения токов равны!"));
        finish();
        return false;
    }
    // Per-channel limits: dacI01 and dacI05 bound the 0-5 mode cells, and dacI04 and dacI20 bound
    // the 4-20 mode cells.
    const DacLimits zeroLimits = mode05 ? p.settings.dacI01.at(c) : p.settings.dacI04.at(c);
    const DacLimits scaleLimits = mode05 ? p.settings.dacI05.at(c) : p.settings.dacI20.at(c);
    const bool inside = withinLimits(coefficients->zero, zeroLimits.min, zeroLimits.max) &&
                        withinLimits(coefficients->scale, scaleLimits.min, scaleLimits.max);
    // Out-of-limit cells are kept only if the operator agrees. A refusal records this mode as not
    // calibrated, marks the run failed and finishes it, so no later mode runs.
    if (!inside && !p.op.askYesNo(kLimitQuestion, QStringLiteral("Внимание!"), MessageIcon::Warning)) {
        p.dac.resultText += resultLine(output, mode05, QStringLiteral("калибровка не проведена"));
        p.op.showMessage(p.dac.resultText, kResultCaption, MessageIcon::Information);
        p.dac.passed = false;
        p.recording.ending(RunResult::Failed, p.dac.resultText.trimmed());
        finish();
        return false;
    }
    // The stored forms go into a copy of the image, which then replaces the session's image. The
    // device is written later, by runDacMode's WriteDacCoefficients step.
    setFieldValue(image, kind, family, zeroName, output, coefficients->storedZero());
    setFieldValue(image, kind, family, scaleName, output, coefficients->storedScale());
    p.session.setImage(kind, image);
    p.dac.resultText += resultLine(output, mode05, QStringLiteral("успешно прошёл градуировку!"));
    return true;
}

} // namespace

// The mode comes from the count that is left. With 11 (both modes) the 0-5 mode runs first; 10 is
// then taken off, and the remaining 1 runs the 4-20 mode. Rows firstRow to firstRow+3 are the
// listed steps, and row firstRow+4 is the coefficient step, set to state 1 before it and to state
// 2 after it.
bool runDacMode(Procedure& p, const CalibrationPageNames& page, int firstRow, const std::function<void()>& finish,
                double progressStep)
{
    const int code = p.dac.modesLeft;
    const bool mode05 = dacModeOfModeSet(code) == kDacMode05;
    p.session.restoreNeeded = true;
    // The chain stops at the first step that ends the run, so no later step is driven.
    if (!runListedStep(p, page, firstRow, {StepAction::DeviceOutputCurrent, code, 0}, finish, progressStep) ||
        !runListedStep(p, page, firstRow + 1, {StepAction::CalibratorMeasurement, code, 0}, finish, progressStep) ||
        !runListedStep(p, page, firstRow + 2, {StepAction::DeviceOutputCurrent, code, 2}, finish, progressStep) ||
        !runListedStep(p, page, firstRow + 3, {StepAction::CalibratorMeasurement, code, 2}, finish, progressStep)) {
        return false;
    }
    p.display.stepState(page.controls, firstRow + 4, 1);
    if (!newCoefficients(p, mode05, finish)) {
        return false;
    }
    // A finished outcome of the write ends the mode without counting it off.
    if (runStep(p, {StepAction::WriteDacCoefficients}, page.controls, finish) == StepOutcome::Finished) {
        return false;
    }
    // Settling restarts after the write. The count then drops by 10 for the 0-5 mode or by 1 for
    // the 4-20 mode, so the caller's loop picks the next mode or stops at 0.
    p.settling.start();
    p.display.stepState(page.controls, firstRow + 4, 2);
    p.display.advanceCalibrationProgress(progressStep);
    p.dac.modesLeft -= mode05 ? 10 : 1;
    return true;
}

bool runDacCalibration(Procedure& p, const DacCalibrationRequest& request)
{
    const CalibrationPageNames& page = dacPage();
    const StepControls& c = page.controls;
    DeviceSession& session = p.session;
    // The guard marks the session's run as a DAC calibration for this whole scope, the early
    // returns included.
    const RunGuard guard(session.run, GuardedRun::DacCalibration);
    const DeviceIdentity identity = session.identity();
    p.settling.interval = p.settings.settingTimeDac;
    if (identity.kind == DeviceKind::Indicator) {
        p.op.showMessage(QStringLiteral("У индикатора нет токового выхода: градуировка ЦАП невозможна."),
                         kResultCaption, MessageIcon::Error);
        return false;
    }
    // Nothing is locked yet, so these returns need no finish.
    if (!calibratorReady(p) || (!request.mode05 && !request.mode420)) {
        return false;
    }
    lockPage(p, page);
    for (const char* item : {"mnuEEPROMRead", "EEPROMToFile", "FileToEEPROM"}) {
        p.op.setEnabled(QString::fromLatin1(item), false);
    }
    // The requested channel is forced into 1 to the number of enabled outputs; for example, 3 on a
    // kind with 2 outputs gives 2.
    const int output = std::clamp(request.channel, 1, enabledOutputChannels(identity.kind));
    p.channels.output = output;
    p.channels.input = configuredInputForOutput(p, output);
    p.op.showMessage(QStringLiteral("Подключите выходной канал ") + QString::number(output) +
                         QStringLiteral(" прибора к КАЛМ."),
                     QStringLiteral("Проверьте правильность подключения прибора!"), MessageIcon::Information);
    session.run.clearFinishConfirmed();
    p.parameters.saved = false;
    p.display.log(c,
                  QStringLiteral("Градуировка канала ") + QString::number(output) + QStringLiteral(" ЦАП началась."));
    beginCalibrationRecord(p, RunKind::DacCalibration);
    // 1 stands for the 4-20 mode and 10 for the 0-5 mode: both modes give 11, the 0-5 mode alone
    // gives 10 and the 4-20 mode alone gives 1.
    p.dac.modesLeft = (request.mode420 ? 1 : 0) + (request.mode05 ? 10 : 0);
    const int modes = (request.mode420 ? 1 : 0) + (request.mode05 ? 1 : 0);
    // Each mode gets five progress shares: with both modes each share is 10, with one mode it is
    // 20. The check above rules out zero modes.
    const double progressStep = 100.0 / (modes * 5);
    // The defaults question of setUpDacPoint is asked at most once per run, and no answer is
    // assumed until it is asked.
    p.dac.askDefaults = true;
    p.dac.useDefaults = false;
    p.dac.resultText.clear();
    p.dac.passed = true;

    const auto finish = [&p] { finishDacCalibration(p); };
    if (!reconnectSameKind(p, page, finish)) {
        return false;
    }
    for (int n = 1; n <= 4; ++n) {
        p.op.setEnabled(QStringLiteral("rbChanal") + QString::number(n) + page.radioStem, false);
    }
    // This step runs once, before the first mode; a finished outcome ends the run here.
    if (runStep(p, {StepAction::CalibratorCurrent, 0}, c, finish) == StepOutcome::Finished) {
        return false;
    }
    session.stopSettling();
    while (p.dac.modesLeft != 0) {
        const bool mode05 = dacModeOfModeSet(p.dac.modesLeft) == kDacMode05;
        p.op.setSteps(c.steps, dacStepTexts(mode05, true));
        p.op.setText(page.stepGroup, dacStepGroupCaption(mode05));
        p.op.setEnabled(QStringLiteral("pnCAPMessages"), true);
        p.op.setEnabled(c.status, true);
        if (!runDacMode(p, page, 0, finish, progressStep)) {
            return false;
        }
    }
    // The record closes as passed only if no mode was refused. The finish runs before the result
    // is shown, and when p.endedWell is false afterwards no result message appears.
    p.recording.ending(p.dac.passed ? RunResult::Passed : RunResult::Failed, p.dac.resultText.trimmed());
    finish();
    if (!p.endedWell) {
        return false;
    }
    p.op.showMessage(p.dac.resultText, kResultCaption, MessageIcon::Information);
    return p.dac.passed;
}

// Called through the finish callback by any step that ends the run, and once at the normal end of
// runDacCalibration.
void finishDacCalibration(Procedure& p)
{
    const CalibrationPageNames& page = dacPage();
    const StepControls& c = page.controls;
    DeviceSession& session = p.session;
    // A settling of 2000 covers the device restart; afterwards the interval goes back to the ADC
    // settling time.
    p.settling.interval = 2000;
    p.op.setText(c.value, QString());
    for (int row = 0; row < 5; ++row) {
        p.display.stepState(c, row, 0);
    }
    p.display.status(c, QStringLiteral("Ожидание перезагрузки прибора"));
    session.waitOutSettling();
    // The cells are read back only if the device is still connected after the wait, so the page
    // shows what the device stored.
    if (session.identity().connected) {
        p.hooks.readDacCoefficients(p.channels.output);
    }
    p.settling.interval = p.settings.settingTimeAdc;
    restoreDeviceParameters(p, page, ManualReset::None);
    p.op.setText(c.status, QString());
    p.op.setEnabled(c.status, false);
    p.op.setEnabled(QStringLiteral("pnCAPMessages"), true);
    closeLog(p, page);
    unlockPage(p, page, enabledOutputChannels(session.identity().kind));
    p.recording.complete();
}

} // namespace velt
