#pragma once

#include "link/SerialLine.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace velt {

class DeviceSession;
struct Settings;
class Operator;

// Result of one exchange: 0 success, 1 failed and reported, 2 no answer.
enum class ExchangeResult { Success = 0, Failed = 1, NoAnswer = 2 };

constexpr int kShownSpeed = 255; // speed selector: the speed shown in cbSpeed

// How one exchange is made. The defaults are the common device request:
// the shown speed, two tries, failures reported.
struct ExchangeOptions {
    int speedIndex = kShownSpeed;   // 0-9: a device speed; kShownSpeed: the one shown in cbSpeed
    bool retry = true;              // a failed try is followed by a second one
    bool showMessages = true;       // failures are reported (a port that does not open always is)
    bool calibrator = false;        // the calibrator's port, speed and time-out instead of the device's
    bool heldPort = false;          // use the port kept open by holdPort (the exchange closes it)
    std::optional<int> timeoutMs{}; // replaces the reply time-out of the speed (the search's probes)
};

// The request/reply exchange with its tries, waits, time-outs and messages.
// Every exchange opens its port (or takes the one held for it), performs its
// tries and closes the port exactly once before it returns. The exchange
// owns the port handles and the reply time-outs that opening sets.
class Exchange {
public:
    Exchange(DeviceSession& session, const Settings& settings, Operator& op, LineMaker maker);
    ~Exchange();
    Exchange(Exchange&&) noexcept;
    Exchange& operator=(Exchange&&) = delete;

    // One exchange of requestBody (up to its last ";").
    ExchangeResult transact(const QByteArray& requestBody, QByteArray* reply, const ExchangeOptions& options = {});

    // Calibrator exchange: true on failure (after "КАЛМ не ответил." for no
    // answer); the held calibrator port is used and forgotten. The result of
    // the exchange goes to *result when given. Tries and messages follow
    // the options (both on by default); port and speed are the calibrator's.
    bool transactWithCalibrator(const QByteArray& requestBody, QByteArray* reply, ExchangeResult* result = nullptr,
                                ExchangeOptions options = {});

    // Opens and configures a port and keeps it for the next exchange with
    // heldPort (the search between opening and probing, the calibrator link).
    // Sets the device or calibrator reply time-out from the speed. Open
    // failures are reported when showMessages is set.
    bool holdPort(const QString& name, qint32 baud, bool calibrator, bool showMessages);
    bool holdsPort(bool calibrator) const;
    // Closes and forgets a held port.
    void releasePort(bool calibrator);

    // The reply time-out the last opening set.
    int replyTimeoutMs(bool calibrator) const { return calibrator ? calibratorTimeoutMs_ : deviceTimeoutMs_; }

    DeviceSession& session() { return session_; }
    const Settings& settings() const { return settings_; }
    Operator& op() { return op_; }

private:
    std::unique_ptr<SerialLine> openPort(const QString& name, qint32 baud, bool calibrator, bool showMessages);
    std::unique_ptr<SerialLine> openForExchange(const ExchangeOptions& options);
    std::unique_ptr<SerialLine>& held(bool calibrator) { return calibrator ? calibratorPort_ : devicePort_; }
    using Clock = std::chrono::steady_clock;
    // A reply time-out times the settings' scale (at least 1 ms).
    int scaledTimeout(int ms) const;
    // Waits until the command delay has passed since the moment given.
    void waitCommandDelay(Clock::time_point since) const;

    DeviceSession& session_;
    const Settings& settings_;
    Operator& op_;
    LineMaker maker_;
    std::unique_ptr<SerialLine> devicePort_;
    std::unique_ptr<SerialLine> calibratorPort_;
    int deviceTimeoutMs_ = 500;
    int calibratorTimeoutMs_ = 800;
    // When each line's last exchange ended (or its last failed try, for the
    // retry): the next request waits the command delay from there, not from
    // when it is ready to go.
    std::optional<Clock::time_point> deviceLineFree_;
    std::optional<Clock::time_point> calibratorLineFree_;
};

} // namespace velt
