#pragma once

#include "procedures/Procedure.h"

#include <QString>
#include <QStringList>

namespace velt {

// The controls of one calibration page of the "Градуировка" tab.
struct CalibrationPageNames {
    StepControls controls;
    QString start;                  // the "Градуировать" button
    QString radioStem;              // rbChanal<n><stem>
    QStringList lockedWhileRunning; // disabled for the run, enabled by the finish
    QString stepGroup;              // group box around the step list
};
const CalibrationPageNames& adcPage();
const CalibrationPageNames& dacPage();
const CalibrationPageNames& allChannelPage();

// SetKalibrItems: the six ADC steps and the sixteen all-channel steps.
QStringList adcStepTexts();
QStringList allChannelStepTexts();
// The DAC steps before a run (the first mode chosen; "Ввод истинного
// значения") and while a mode runs (KalibrCAPNextMode; "Измерение КАЛМ").
QStringList dacStepTexts(bool mode05, bool running);
// "Этапы градуировки: Режим  0-5 мА" / "...  4-20 мА".
QString dacStepGroupCaption(bool mode05);

// Channels whose radio buttons a page enables: for the ADC page the inputs
// (on the "41"/"42" variant as far as its channel configuration allows:
// "1 - 4" one, "2 - 4" two), for the DAC and all-channel pages the outputs.
int enabledInputChannels(DeviceKind kind, const QString& family, const QByteArray& image);
int enabledOutputChannels(DeviceKind kind);
// The input feeding an output on the "41"/"42" variant: "1 - 4" input 1,
// "2 - 4" input 2 for outputs 3 and 4; otherwise the output's own number
// (family "7": its single input).
int inputForOutput(DeviceKind kind, const QString& family, const QByteArray& image, int output);
// The same for the connected device; on the "41"/"42" variant its channel
// configuration is read first (the image may not hold it yet).
int configuredInputForOutput(Procedure& procedure, int output);

// CalibPointMin and CalibPointMax must be numbers within 0..10 V. True
// (after its message) when they are not and the procedure must not start.
bool calibrationVoltagesInvalid(const Settings& settings, Operator& op);

// The temperature inside the device typed for the correction: a number in
// 10..70; nothing (after the message) otherwise.
std::optional<double> calibrationTemperature(const QString& text, Operator& op);

// Pieces every calibration run shares.
// The guard: without a connected calibrator "До градуировки установите связь
// с КАЛМ." is shown and false returned.
bool calibratorReady(Procedure& procedure);
// The reconnect step and the kind check after it. False when the run ended
// (finish already called).
bool reconnectSameKind(Procedure& procedure, const CalibrationPageNames& page, const std::function<void()>& finish);
// One step of a list: marked running, run, marked done, the calibration
// bar advanced. False when the run ended there.
bool runListedStep(Procedure& procedure, const CalibrationPageNames& page, int row, const Step& step,
                   const std::function<void()>& finish, double progressStep);
// The guards of a run that calibrates an input: the calibrator connected,
// the calibration temperature (when the run corrects for it) and the
// calibration voltages of the settings. Sets the temperature data; false
// after the message when the run must not start.
bool inputCalibrationGuards(Procedure& procedure, bool temperatureCalibration, const QString& temperatureText);
// The input's two points, the first five steps of the ADC and all-channel
// lists: the reconnect and its kind check, the device prepared (channel
// buttons and the memory menu items off), then the calibrator's 4 and 20 mA
// each measured by the device. False when the run ended (finish called).
bool measureInputPoints(Procedure& procedure, const CalibrationPageNames& page, const std::function<void()>& finish,
                        double progressStep);
// The start of a finish routine of an input calibration: the procedure
// flag held, the shown code and value cleared, the start button's caption
// back, the step list's rows unmarked, then the device's reboot waited out.
void beginInputFinish(Procedure& procedure, const CalibrationPageNames& page, int rows);
// The run's controls locked (start) or given back (finish).
void lockPage(Procedure& procedure, const CalibrationPageNames& page);
void unlockPage(Procedure& procedure, const CalibrationPageNames& page, int enabledChannels);
// Which manual-correction resets a finish makes: none (DAC), the ADC
// finish's (zeroed in the image on kinds 2 and 3, written on kind 4), or the
// all-channel finish's (written on kind 2 too).
enum class ManualReset { None, Adc, AllChannel };
// Restores the device's parameters when the run saved them: the saved
// parameter segments, the kind's manual-correction reset and ParamWrite.
// Then settles how the run ends (a failed restore, a stop from outside) in
// the procedure's data and record.
void restoreDeviceParameters(Procedure& procedure, const CalibrationPageNames& page, ManualReset reset);
// The "_____" line that closes a run in its log.
void closeLog(Procedure& procedure, const CalibrationPageNames& page);

// The message of the kind check.
inline const QString kOtherKindMessage = QStringLiteral(
    "Вы подключили прибор с другим числом каналов, чем у прибора, с которым установлена связь.\r\nУстановите "
    "связь заново на закладке \"Связь\"!");
inline const QString kLimitQuestion = QStringLiteral(
    "Градуировочные коэффициенты выходят за допустимые пределы.\r\nНастаиваете на записи этих коэффициентов в "
    "прибор?");

} // namespace velt
