#pragma once

#include "sim/SimStation.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace velt::sim {

// Model codes a calibrator answers to the identify request by default: the
// defaults of DeviceTypeKALM7000 and DeviceTypeKALM390.
constexpr int kCalibratorModel7000 = 15;
constexpr int kCalibratorModel390 = 50;

struct SimCalibratorConfig {
    int address = 1;
    qint32 baud = 9600;
    int modelCode = kCalibratorModel7000;
};

// "ADDRESS:BAUD[:MODEL]": an address 0-255, a calibrator line speed and a
// model code 0-255 (15 when left out). Nothing when malformed.
std::optional<SimCalibratorConfig> parseCalibratorOption(const QString& text);

// A simulated reference calibrator on a line. It answers the identify
// request ("0;") with its model code and the reading request ("1;1;") with
// what it measures (a point as decimal separator, four decimals), and it
// decodes the remote key presses the way its keyboard does:
// - "11;328;1;3;0;" takes the keyboard into remote operation, and
//   "11;469;1;1;2;" then waits for a function key: the enter key (64) there
//   selects the current output;
// - a digit key enters its digit; the follow-up request "11;469;1;1;1;"
//   takes the key in, and a follow-up without a key before it enters the
//   last digit once more (so "4000" is keyed as 4, 0 and two follow-ups);
// - the enter key with digits entered sets the output to them, read as
//   thousandths of a mA; digits entered outside the current mode are dropped.
// Key and setup requests answer "$0". Faults are injected through the bus.
class SimCalibrator : public SimStation {
public:
    explicit SimCalibrator(const SimCalibratorConfig& config = {});

    int address() const override;
    qint32 baud() const override;
    std::optional<QByteArray> answer(const SimRequest& request) override;

    void setModelCode(int code);
    // The current it generates, mA (0 until an output has been keyed in).
    double outputCurrent() const { return output_.load(); }
    bool inCurrentMode() const;
    // Every key code pressed, in order.
    QList<int> keysPressed() const;

    // What its measuring input sees, in mA; the bench wires it to a device's
    // output. Called without the calibrator's lock. Unwired it measures 0.
    void setMeasureSource(std::function<double()> source);

private:
    QByteArray keyRequest(const QList<QByteArray>& args);
    void pressKey(int code);

    mutable QMutex mutex_;
    SimCalibratorConfig config_;
    std::function<double()> measureSource_;
    std::atomic<double> output_{0.0};
    bool currentMode_ = false;
    bool awaitingFunction_ = false;
    QByteArray entry_;
    char lastDigit_ = 0;
    bool keyTaken_ = true; // the last key press has had its follow-up
    QList<int> keys_;
};

} // namespace velt::sim
