#pragma once

#include "link/Exchange.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <functional>
#include <optional>

namespace velt {

class DeviceSession;
struct Settings;
class Operator;

// Key codes of the calibrator's digit keys 0..9, and its enter key.
inline constexpr std::array<int, 10> kKeyCodeTable{51, 52, 68, 84, 53, 69, 85, 54, 70, 86};
constexpr int kKeyEnter = 64;

// Number of digit keys to press for a value: the digits of the value written
// in thousandths (5 for 10 mA and more, 4 from 1 mA, ...), at least 1.
int digitKeyCount(double value);

// Key code for the digit at a position of the value in thousandths, or -1
// for no key: the digit repeats the one before it (the calibrator's follow-up
// request repeats the last digit by itself), or the position is past the end.
// A fraction of a thousandth of exactly one half rounds down.
int digitKeyCode(int position, double value);

// The value in whole thousandths, a half rounding down.
long long thousandthsOf(double value);

// Output modes of the calibrator; only the current is generated.
enum class CalibratorMode { Current = 0 };

// The names of the two models and the model codes of the settings.
QString calibratorModelName(int modelCode, const Settings& settings);

// Calibration points the procedures ask of the calibrator (point codes 0..4).
struct CalibratorPoint {
    const char* valueText;   // what is keyed in, in mA
    const char* description; // "тока 4 мА."
};
std::optional<CalibratorPoint> calibratorPoint(int pointCode);

// What the calibrator link asks of the window beyond control properties.
// Members may be empty.
struct CalibratorHooks {
    // Refreshes the shown page after the calibrator answered.
    std::function<void()> refreshPage;
    // Starts the caption-restore timer (Timer1).
    std::function<void()> startCaptionTimer;
    // The running procedure's finish question after a Cancel: true when the
    // person chose to finish. Without it the link finishes without asking.
    std::function<bool()> askFinish;
};

// Everything the system says to the reference calibrator: connecting and
// recognising the model, reading its measurement, setting its output by
// remote key presses, its error codes, and the two composite operations of
// the procedures. Blocks the calling thread (a worker in the window); talks
// to the person through the exchange's operator. Waits go through the
// session's cancellable wait; Cancel only sets the run state's flags.
class CalibratorLink {
public:
    explicit CalibratorLink(Exchange& exchange, CalibratorHooks hooks = {});

    // EnableMessages as it stood when the operation started.
    void setEnableMessages(bool on) { enableMessages_ = on; }
    // The link serves a running procedure: its connects show no success box.
    void setServesProcedure(bool on) { servesProcedure_ = on; }

    // The connect of btnConnectKALM (after the window's address check):
    // identifies the calibrator at the session's calibrator address and
    // accepts the two models of the settings. True when connected.
    bool connectCalibrator();

    // The calibrator's measured value; nothing after a reported failure
    // (ErrorFlag set) or when the user chose to finish.
    std::optional<double> readMeasuredValue();

    // Interprets the value field of a calibrator reply. With expectNumber
    // the number read; without it 0 when the reply holds no error. Nothing
    // after the error has been shown.
    std::optional<double> interpretReplyValue(const QByteArray& reply, bool expectNumber);

    // Sets the output to the value (text in mA, "." or the locale's
    // separator): 0 on success, 1 on failure (ErrorFlag set). The mode
    // setup goes out while CalibratorSetupPending is raised.
    int setOutput(CalibratorMode mode, const QString& valueText);

    // Connects and keys in the value: 0 on success, -1 when an exchange
    // failed or the calibrator was not recognised.
    int keyInOutput(CalibratorMode mode, double value, bool skipSetup);

    // A calibration point (codes 0..4) set on the calibrator, with its status
    // text and log line, then (with settle) the settling timer started.
    // ErrorFlag on failure.
    void generatePointCurrent(int pointCode, const QString& statusControl, const QString& logMemo, bool settle);

    // Waits out the settling timer while showing readings, then averages
    // MeasurementSamples readings into the result slot. False when it failed
    // or the user finished (nothing stored).
    bool measureOutputCurrent(int slot, const QString& statusControl, const QString& valueControl,
                              const QString& logMemo);

    // Key codes sent by the last set-output operation, in order.
    const QList<int>& keysSent() const { return keysSent_; }
    // Result of the last calibrator exchange (no answer tells silence apart).
    ExchangeResult lastResult() const { return lastResult_; }

private:
    // Sends one calibrator request; false (after its report) on failure.
    bool send(const QByteArray& fields, QByteArray* reply, const ExchangeOptions& options = {});
    // The requests that key a value in: the mode setup (unless skipped),
    // the digits, the enter key. False at the first that fails.
    bool keyIn(CalibratorMode mode, double value, bool skipSetup);
    bool pressKey(int code);
    bool followUp();
    // The finish question of the procedures; true for Yes.
    bool askFinish();
    // Waits for ms or until Cancel; the question follows a Cancel. False
    // when the user chose to finish or the operation was stopped.
    bool pauseWithCancelQuestion(int ms);
    QByteArray requestPrefix() const;

    Exchange& exchange_;
    DeviceSession& session_;
    const Settings& settings_;
    Operator& op_;
    CalibratorHooks hooks_;
    bool enableMessages_;
    bool servesProcedure_ = false;
    QList<int> keysSent_;
    // How key requests go out: a key pressed twice enters its digit twice,
    // so they are never retried one by one.
    ExchangeOptions keyRequests_;
    ExchangeResult lastResult_ = ExchangeResult::Success;
};

} // namespace velt
