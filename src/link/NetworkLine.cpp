/*
 * Adapts a network session to the serial-line interface used for exchanges, and keeps one shared
 * session per network port name. NetworkLine::open prepares the session at the speed with a time
 * budget, purge gives a lost session its reopening, and every write or wait is forwarded with the
 * line's allowance added. NetworkLines holds its map of sessions and the delay in a State shared
 * with every maker it hands out, guarded by one mutex. Closing a port takes its session out of the
 * map under the lock and closes it only after the lock is released.
 */
#include "link/NetworkLine.h"

#include "shell/LineSpeeds.h"

#include <algorithm>

namespace velt {

namespace {

// The longest reply time-out opening at this speed can set, device or
// calibrator: connecting and setting the line take no longer than a reply may.
int speedBudgetMs(qint32 baud)
{
    // Used when lineSpeedOf knows nothing of the speed.
    constexpr int kUnknownSpeedMs = 1000;
    const auto speed = lineSpeedOf(baud);
    // The larger of the two reply time-outs, e.g. 200 ms for the device and 500 ms for the
    // calibrator give 500.
    return speed ? std::max(speed->deviceTimeoutMs, speed->calibratorTimeoutMs) : kUnknownSpeedMs;
}

} // namespace

NetworkLine::NetworkLine(std::shared_ptr<NetworkSession> session, int allowanceMs)
    : session_(std::move(session)), allowanceMs_(std::max(0, allowanceMs))
{
}

OpenStep NetworkLine::open(const QString& name, qint32 baud, QString* errorText)
{
    // Cleared first, so a failed opening leaves every later call refused.
    open_ = false;
    if (!session_) {
        fault_ = OpenFault::Missing;
        if (errorText) {
            *errorText = QStringLiteral("Неверное имя сетевого порта «%1»: нужно rfc2217://УЗЕЛ:ПОРТ "
                                        "или tcp://УЗЕЛ:ПОРТ")
                             .arg(name);
        }
        return OpenStep::Open;
    }
    // E.g. a 500 ms speed budget and a 300 ms allowance give 800 ms, which purge reuses for a
    // reopening.
    budgetMs_ = speedBudgetMs(baud) + allowanceMs_;
    // An engaged result is a failure carrying the fault, the text and the step it stopped at.
    if (const auto failure = session_->prepare(baud, budgetMs_)) {
        fault_ = failure->fault;
        if (errorText) {
            *errorText = failure->text;
        }
        return failure->step;
    }
    fault_ = OpenFault::None;
    open_ = true;
    return OpenStep::None;
}

bool NetworkLine::purge(QString* errorText)
{
    if (!open_) {
        *errorText = QStringLiteral("Порт закрыт");
        return false;
    }
    // A session lost in the previous try gets its one reopening here; if
    // that fails this try goes unheard like the last.
    session_->recoverIfLost(budgetMs_);
    return true;
}

IoStatus NetworkLine::write(const QByteArray& frame, int timeoutMs, qint64* written)
{
    if (!open_) {
        *written = 0;
        return IoStatus::CannotStart;
    }
    // E.g. a 200 ms write time-out with a 300 ms allowance gives the session 500 ms.
    return session_->write(frame, timeoutMs + allowanceMs_, written);
}

IoStatus NetworkLine::waitForCr(int timeoutMs)
{
    return open_ ? session_->waitForCr(timeoutMs + allowanceMs_) : IoStatus::CannotStart;
}

IoStatus NetworkLine::readQueued(int timeoutMs, QByteArray* data)
{
    (void)timeoutMs; // what has arrived is taken without waiting
    if (!open_) {
        return IoStatus::CannotStart;
    }
    *data = session_->takeReception();
    return IoStatus::Ok;
}

void NetworkLine::close()
{
    open_ = false; // the session stays for the next exchange
}

// The state sits behind a shared pointer so that the makers' lambdas keep it after this object is
// destroyed.
NetworkLines::NetworkLines() : state_(std::make_shared<State>()) {}

NetworkLines::~NetworkLines()
{
    closeAll();
}

void NetworkLines::setDelayMs(int ms)
{
    // Lines and sessions read the delay when they are made, so a new value reaches only those made
    // afterwards.
    state_->delayMs = std::max(0, ms);
}

int NetworkLines::delayMs() const
{
    return state_->delayMs;
}

LineMaker NetworkLines::maker(LineMaker other) const
{
    // The lambda holds its own copy of the state pointer and of the other maker.
    return [state = state_, other = std::move(other)](const QString& portName) -> std::unique_ptr<SerialLine> {
        if (!isNetworkPortName(portName)) {
            return other ? other(portName) : makeSystemSerialLine(portName);
        }
        const int delay = state->delayMs;
        const auto address = parseNetworkPort(portName);
        if (!address) {
            // A malformed name gets a line without a session and adds nothing to the map.
            return std::make_unique<NetworkLine>(nullptr, delay);
        }
        std::lock_guard lock(state->mutex);
        // Keyed by the exact name text; the first exchange on a name inserts an empty slot and
        // fills it, later ones reuse it.
        std::shared_ptr<NetworkSession>& session = state->sessions[portName];
        if (!session) {
            session = std::make_shared<NetworkSession>(*address, delay);
        }
        return std::make_unique<NetworkLine>(session, delay);
    };
}

void NetworkLines::close(const QString& portName)
{
    std::shared_ptr<NetworkSession> session;
    {
        std::lock_guard lock(state_->mutex);
        const auto found = state_->sessions.find(portName);
        if (found == state_->sessions.end()) {
            return;
        }
        session = found->second;
        state_->sessions.erase(found);
    }
    // Lines that already hold the session keep the object alive, but it is closed for them too.
    session->close();
}

void NetworkLines::closeAllExcept(const QStringList& keep)
{
    std::vector<std::shared_ptr<NetworkSession>> closing;
    {
        std::lock_guard lock(state_->mutex);
        for (auto it = state_->sessions.begin(); it != state_->sessions.end();) {
            // An empty keep list closes every session.
            if (keep.contains(it->first)) {
                ++it;
            } else {
                closing.push_back(it->second);
                it = state_->sessions.erase(it);
            }
        }
    }
    for (const auto& session : closing) {
        session->close();
    }
}

std::shared_ptr<NetworkSession> NetworkLines::session(const QString& portName) const
{
    std::lock_guard lock(state_->mutex);
    const auto found = state_->sessions.find(portName);
    return found == state_->sessions.end() ? nullptr : found->second;
}

namespace {

// A line that owns its session: the session ends with the line.
class StandaloneNetworkLine : public NetworkLine {
public:
    StandaloneNetworkLine(std::shared_ptr<NetworkSession> session, int allowanceMs)
        : NetworkLine(session, allowanceMs), owned_(std::move(session))
    {
    }
    ~StandaloneNetworkLine() override
    {
        // A malformed name leaves no session to close.
        if (owned_) {
            owned_->close();
        }
    }

private:
    std::shared_ptr<NetworkSession> owned_;
};

} // namespace

std::unique_ptr<SerialLine> makeStandaloneNetworkLine(const QString& portName, int allowanceMs)
{
    const auto address = parseNetworkPort(portName);
    // The allowance also serves as the session's delay, as the shared maker does with its own.
    auto session = address ? std::make_shared<NetworkSession>(*address, allowanceMs) : nullptr;
    return std::make_unique<StandaloneNetworkLine>(std::move(session), allowanceMs);
}

} // namespace velt
