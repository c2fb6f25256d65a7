#pragma once

#include "link/SerialLine.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace velt {

struct DeviceSession;
struct Settings;
class Operator;

// Result of one exchange: 0 success, 1 failed and reported, 2 no answer.
enum class ObmenResult { Success = 0, Failed = 1, NoAnswer = 2 };

// Reply time-outs set by opening a port at a speed; nothing for a speed the
// tables leave unchanged.
std::optional<int> deviceTimeoutForSpeed(int baud);
std::optional<int> calibratorTimeoutForSpeed(int baud);

// The request/reply exchange with its tries, waits, time-outs and messages.
// Every exchange opens its port (or takes the one it is given), performs its
// tries and closes the port exactly once before it returns.
class Exchange {
public:
    Exchange(DeviceSession& session, const Settings& settings, Operator& op, LineMaker maker);

    // Opens and configures a port and sets the device or calibrator reply
    // time-out from the speed. Open failures are reported when showMessages is set.
    std::unique_ptr<SerialLine> openPort(const QString& name, qint32 baud, bool isCalibrator, bool showMessages);

    // One exchange of requestBody (up to its last ";"). port may be null (the
    // exchange opens the device or calibrator port itself); a given port is
    // closed by the exchange. speedIndex 255 means the speed shown in cbSpeed.
    ObmenResult obmen(std::unique_ptr<SerialLine> port, int speedIndex, bool isCalibrator, bool retry,
                      bool showMessages, const QByteArray& requestBody, QByteArray* reply);

    // Calibrator exchange: true on failure (after "КАЛМ не ответил." for no answer).
    bool obmenWithZapr(const QByteArray& requestBody, QByteArray* reply);

    // Port handles kept between calls: the search keeps the device port open
    // between opening and probing; the calibrator link keeps its own.
    std::unique_ptr<SerialLine> devicePort;
    std::unique_ptr<SerialLine> calibratorPort;

    DeviceSession& session() { return session_; }
    const Settings& settings() const { return settings_; }
    Operator& op() { return op_; }

    // Largest reception kept by one read; the reception buffer holds one more
    // byte for the terminator.
    static constexpr int kReceptionLimit = 1023;

private:
    DeviceSession& session_;
    const Settings& settings_;
    Operator& op_;
    LineMaker maker_;
};

} // namespace velt
