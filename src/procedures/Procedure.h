#pragma once

#include "calibrator/CalibratorLink.h"
#include "device/MemoryAccess.h"
#include "device/MemoryPages.h"
#include "procedures/RunRecording.h"
#include "shell/Operator.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace velt {

class DeviceSession;
class Exchange;
class Operator;
struct Settings;

// Object names of the controls one procedure page reports to. Empty names
// are skipped.
struct StepControls {
    QString cancel; // the Cancel button ("Отменяю..." while finishing)
    QString code;   // raw ADC code of the device
    QString value;  // measured value (device or calibrator)
    QString log;    // the run log memo
    QString status; // what is happening now
    QString steps;  // the step list
};

// What the running procedure keeps between its steps (single precision,
// as the device computes).
struct ProcedureData {
    float lowPointValue = 0;  // sum, then mean, of the raw codes at the low point
    float highPointValue = 0; // sum, then mean, of the raw codes at the high point
    double temperatureCodeSum = 0;
    std::uint16_t temperatureSampleCount = 0;
    // Verification points: the reading farthest from the point's reference.
    float farthestLow = 0;
    float farthestMid = 0;
    float farthestHigh = 0;
    float lowReference = 4;
    float midReference = 12;
    float highReference = 20;
    int calibratedChannel = 1; // the input channel, 1..4
    int outputChannel = 1;     // the output channel of the DAC steps, 1..4
    double calibrationTemperature = 25;
    bool temperatureCalibration = false;
    bool parametersSaved = false;
    // The image as the preparation read it: the finish restores the
    // parameter segments from it.
    QByteArray savedImage;
    // The settling timer's interval, ms (before the wait scale).
    int settlingInterval = 20000;

    // DAC run state: modes still to calibrate (10 the 0-5 mA mode plus 1 the
    // 4-20 mA mode), the result lines and the defaults question.
    int dacModeSet = 0;
    QString dacResultText;
    bool askDefaults = false;
    bool useDefaults = false;
    bool dacPassed = true; // no mode was declined
    // The ADC coefficients last computed lie within their limits.
    bool adcWithinLimits = true;
    // The finish restored the device (or had nothing to restore) and no
    // stop from outside ended the run: its verdict may be reported.
    bool endedWell = true;
};

// Work that lives in other parts of the program, handed to the procedures.
// An empty member falls back to the built-in operation (the connection, the
// whole-memory read, the coefficient transfers and the other-settings write
// from the image); only the verification list has none. Every member
// returns true on success.
struct ProcedureHooks {
    // Step action 5: the connection of btnConnect.
    std::function<bool()> reconnect;
    // btnEEPROMRead: the whole memory into the image (and the pages).
    std::function<bool()> readWholeMemory;
    // Shows what a whole-memory read filled (the window's pages).
    std::function<void(const MemoryPages& pages)> memoryRead;
    // Coefficient segments written from the image / read into the image.
    std::function<bool()> writeAdcCoefficients;
    std::function<bool()> readAdcCoefficients;
    std::function<bool()> writeTemperatureCoefficients;
    std::function<bool()> readTemperatureCoefficients;
    std::function<bool()> writeDacCoefficients; // the whole DAC segment
    std::function<bool(int channel)> readDacCoefficients;
    std::function<bool(ProgressRange progress)> writeManualCorrection;
    // Step action 9: the other settings written from the image.
    std::function<bool()> writeOtherSettings;
    // Step action 3 during a verification run: the verification step list moves on.
    std::function<void()> advanceVerificationSteps;
    // Where the run is recorded; none: not recorded.
    RunRecorder* recorder = nullptr;
};

// What a step of the step runner leads to.
enum class StepOutcome {
    GoOn,     // the step is done: go on
    Finished, // the procedure has been finished (the finish routine ran)
};

// One running calibration or verification: the links, the data and the
// shared pieces every procedure uses (the step runner, the device
// measurement, the finish question, log lines). Runs on the worker thread;
// talks to the person only through the operator; every wait goes through
// the session's wait and notices Cancel (which only sets flags).
class Procedure {
public:
    explicit Procedure(Exchange& exchange, ProcedureHooks hooks = {});
    Procedure(const Procedure&) = delete;
    Procedure& operator=(const Procedure&) = delete;

    // KalibrActionProc: performs the action until it succeeds, asking after
    // a failure or Cancel whether to finish (Yes runs finish) and repeating
    // the action when the person declines.
    StepOutcome kalibrActionProc(int action, int parameter, const std::function<void()>& finish,
                                 const StepControls& controls, int variant);

    // MeasureCurrent: waits out the settling, then averages
    // MeasurementSamples readings of the device into the point's
    // accumulator (points 0, 1) or the farthest value (2, 3, 4). False when a
    // reading failed or the person chose to finish (flags tell which).
    bool measureCurrent(int point, const StepControls& controls);
    // MeasureCurrentProc: one reading, shown, with accumulate also summed.
    // False when the reading failed or the person chose to finish. A raw code
    // too small (channel not connected) is reported; tooSmall then says so.
    bool measureCurrentProc(int point, bool accumulate, const StepControls& controls, bool* tooSmall = nullptr);
    // MeasureCurrent's settling wait: while the settling timer runs the
    // device is read every TimeBetweenMeasurements and the reading shown. A
    // failed reading ends it (false); a raw code too small starts the
    // settling again, or fails when nobody is there to connect the channel.
    bool settleWithReadings(int point, const StepControls& controls);
    // GetMeasureData: the device's measurement block; nothing on failure.
    std::optional<QByteArray> getMeasureData();
    // The calibrator current of a measurement point, mA: points 0 and 2 the
    // low reference, 3 the middle, 1 and 4 the high.
    double pointReference(int point) const;

    // The finish question ("Завершить градуировку?" / "Завершить поверку?");
    // true for Yes. The caption is "Внимание!" after Cancel, "Ошибка" after
    // a failure.
    bool askFinishQuestion(MessageIcon icon);
    // After a Cancel seen at a wait: FinishConfirmed raised, the question
    // asked. True when the person chose to finish; No clears the flags.
    bool cancelQuestion(MessageIcon icon = MessageIcon::Warning);

    // "[hh:mm:ss]  text" added to the log memo.
    void log(const StepControls& controls, const QString& text);
    void status(const StepControls& controls, const QString& text);
    void stepState(const StepControls& controls, int row, int state);
    // The settling timer started with the procedure's interval.
    void startSettling();
    // Waits until the settling timer ran out or Cancel was pressed, the
    // step's status counting down the seconds left; false when the
    // operation was stopped (the window closing).
    bool waitSettlingOrCancel(const StepControls& controls);
    // Waits ms (scaled) or until Cancel; false when the operation was stopped.
    bool pause(int ms);

    // Reads the whole memory unless this run already did (the preparation
    // and GenerateCurrent); markSaved records that the parameters are saved.
    bool readCurrentParameters(const StepControls& controls, bool markSaved);
    // ParamWrite over the progress range; true on success.
    bool writeParameters(ProgressRange progress);
    // The device is connected and this run saved its parameters.
    bool parametersKnown() const;
    // The parameter segments of the image back as the run read them.
    void putBackSavedParameters();
    // ProgressBar1, remembered so that reads inside a measurement keep it.
    void setProgress(int percent);
    // The calibration progress bar: set, or moved on by a step.
    void setCalibrationProgress(double percent);
    void advanceCalibrationProgress(double step);

    Exchange& exchange;
    DeviceSession& session;
    const Settings& settings;
    Operator& op;
    MemoryAccess memory;
    CalibratorLink calibrator;
    ProcedureHooks hooks;
    ProcedureData data;
    RunRecording recording;

private:
    bool performAction(int action, int parameter, const StepControls& controls, int variant);
    bool reconnect();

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

// Raw codes below this are a channel that is not connected.
constexpr double kTooSmallCode = -11500.0;

// The raw code, measured value and temperature code of a channel in a
// measurement block (decoded as the readings decode it); nothing when the
// block is too short.
struct ChannelReading {
    double raw = 0;
    double value = 0;
    std::optional<int> temperatureCode; // kinds 2 and 3
    bool isNumber = true;               // false: the value or the code came as no number
};
std::optional<ChannelReading> channelReading(DeviceKind kind, const QByteArray& block, int channel);

} // namespace velt
