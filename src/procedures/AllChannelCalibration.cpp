/*
 * Runs the full calibration of one output channel and the input that feeds it, in one sixteen-row
 * step list with one result message. It first runs the ADC steps of the input as the ADC page
 * does, then each DAC mode of the output. p.dac carries the state shared across the modes: the
 * result text, whether every part passed and how many modes remain. finishAllChannelCalibration is
 * the finish on every exit and reads both coefficient sets back.
 */
#include "procedures/AllChannelCalibration.h"

#include "procedures/AdcCalibration.h"
#include "procedures/CalibrationPages.h"
#include "procedures/DacCalibration.h"
#include "procedures/DacSteps.h"
#include "procedures/Procedure.h"
#include "procedures/ProcedureRecording.h"
#include "shell/DeviceDescription.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/Settings.h"

namespace velt {

namespace {

constexpr double kAllProgressStep = 6;
// These are the rows the finish clears: six ADC rows and five for each DAC mode, matching
// allChannelStepTexts.
constexpr int kAllSteps = 16;
const QString kResultCaption = QStringLiteral("Градуировка ЦАП");

} // namespace

bool runAllChannelCalibration(Procedure& p, const AllChannelCalibrationRequest& request)
{
    const CalibrationPageNames& page = allChannelPage();
    const StepControls& c = page.controls;
    DeviceSession& session = p.session;
    const RunGuard guard(session.run, GuardedRun::AllChannelCalibration);
    const DeviceIdentity identity = session.identity();
    const DeviceKind kind = identity.kind;
    p.settling.interval = p.settings.settingTimeAdc;
    // Temperature correction is always on here for OneChannel11 and Indicator kinds, since the
    // request carries no flag for it.
    if (!inputCalibrationGuards(p, kind == DeviceKind::OneChannel11 || kind == DeviceKind::Indicator,
                                request.temperatureText)) {
        return false;
    }
    // The output is clamped to 1..the kind's output count. The input comes from the channel
    // configuration, which is read fresh on four-channel Xx devices.
    const int output = std::clamp(request.channel, 1, enabledOutputChannels(kind));
    const int input = configuredInputForOutput(p, output);
    p.channels.output = output;
    p.channels.input = input;
    if (isXxFamily(identity.familyMajVer) && kind == DeviceKind::FourChannel) {
        p.display.log(c, QStringLiteral("Полная градуировка входного канала ") + QString::number(input) +
                             QStringLiteral(" и выходного канала ") + QString::number(output) +
                             QStringLiteral(" началась."));
    } else {
        p.display.log(c, QStringLiteral("Полная градуировка канала ") + QString::number(output) +
                             QStringLiteral(" началась."));
    }
    p.op.showMessage(QStringLiteral("Подключите входной канал ") + QString::number(input) +
                         QStringLiteral(" прибора\r\nи выходной канал ") + QString::number(output) +
                         QStringLiteral(" прибора к КАЛМ."),
                     QStringLiteral("Проверьте правильность подключения прибора!"), MessageIcon::Information);

    session.run.clearFinishConfirmed();
    p.parameters.saved = false;
    p.points.lowReference = 4;
    p.points.highReference = 20;
    p.points.temperatureCodeSum = 0;
    p.points.temperatureSampleCount = 0;
    p.dac.resultText.clear();
    p.dac.passed = true;
    lockPage(p, page);
    beginCalibrationRecord(p, RunKind::AllChannelCalibration);

    const auto finish = [&p] { finishAllChannelCalibration(p); };
    if (!measureInputPoints(p, page, finish, kAllProgressStep)) {
        return false;
    }
    // Equal means leave the coefficients the image holds; they are checked
    // and written as usual and the run goes on to the outputs.
    const bool equal = p.points.highPointValue == p.points.lowPointValue;
    if (equal) {
        p.op.showMessage(QStringLiteral("Измеренные значения токов 4 и 20 мА равны!\r\n"), QStringLiteral("Ошибка"),
                         MessageIcon::Error);
    }
    if (!writeAdcStep(p, page, !equal, finish, kAllProgressStep)) {
        return false;
    }
    // Replaces the cleared result text with the ADC line. The ending records the text trimmed,
    // while the final message shows it untrimmed.
    p.dac.resultText =
        QStringLiteral("Канал ") + QString::number(input) + QStringLiteral(" АЦП успешно прошёл градуировку!\r\n");
    p.op.setText(c.code, QString());
    p.op.setText(c.value, QString());
    // From here the DAC settling interval applies until the finish sets the ADC one again.
    p.settling.interval = p.settings.settingTimeDac;
    p.op.setVisible(QStringLiteral("ProgressBar1"), false);
    // askDefaults is on only while the modes run and is cleared after finish.
    p.dac.askDefaults = true;
    p.dac.useDefaults = false;
    // The indicator has no output to calibrate.
    p.dac.modesLeft = kind == DeviceKind::Indicator ? 0 : 11;
    // The loop ends only when modesLeft reaches 0. Each runDacMode call gets the row where its
    // mode's five steps start: 6 for 0-5 mA (rows 6..10) and 11 for 4-20 mA (rows 11..15).
    while (p.dac.modesLeft != 0) {
        const int firstRow = dacModeOfModeSet(p.dac.modesLeft) == kDacMode05 ? 6 : 11;
        if (!runDacMode(p, page, firstRow, finish, kAllProgressStep)) {
            return false;
        }
    }
    // p.dac.passed starts true and chooses between a passed and a failed ending.
    p.recording.ending(p.dac.passed ? RunResult::Passed : RunResult::Failed, p.dac.resultText.trimmed());
    finish();
    p.dac.askDefaults = false;
    // If the restore in finish fails, the run returns false before the message, even when every
    // part passed.
    if (!p.endedWell) {
        return false;
    }
    p.op.showMessage(p.dac.resultText, kResultCaption, MessageIcon::Information);
    return p.dac.passed;
}

void finishAllChannelCalibration(Procedure& p)
{
    const CalibrationPageNames& page = allChannelPage();
    const StepControls& c = page.controls;
    DeviceSession& session = p.session;
    // Clears all sixteen rows, then waits for the device to reload.
    beginInputFinish(p, page, kAllSteps);
    const DeviceIdentity identity = session.identity();
    // A disconnected device is not read back. DAC coefficients are read only when the kind is not
    // Indicator.
    if (identity.connected) {
        p.hooks.readAdcCoefficients();
        if (identity.kind != DeviceKind::Indicator) {
            p.hooks.readDacCoefficients(p.channels.output);
        }
    }
    p.settling.interval = p.settings.settingTimeAdc;
    p.display.setCalibrationProgress(100);
    restoreDeviceParameters(p, page, ManualReset::AllChannel);
    p.display.status(c, QStringLiteral("Перед градуировкой установите связь с прибором, закройте все приложения, "
                                       "использующие порт, к которому он подключён."));
    // Radios are re-enabled up to the output count, since this page picks an output channel.
    unlockPage(p, page, enabledOutputChannels(identity.kind));
    p.op.setEnabled(QStringLiteral("btnFactorySettings"), true);
    closeLog(p, page);
    p.recording.complete();
}

} // namespace velt
