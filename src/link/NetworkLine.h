#pragma once

#include "link/NetworkPort.h"
#include "link/NetworkSession.h"
#include "link/SerialLine.h"

#include <QStringList>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace velt {

// A serial line reached through a device server (rfc2217:// or tcp://).
// Opening it for an exchange makes the shared session ready at the speed;
// closing it ends the exchange, not the session. Every wait it is given gets
// the network's allowance on top.
class NetworkLine : public SerialLine {
public:
    // session: null for a malformed name (opening then says so).
    NetworkLine(std::shared_ptr<NetworkSession> session, int allowanceMs);

    OpenStep open(const QString& name, qint32 baud, QString* errorText) override;
    OpenFault openFault() const override { return fault_; }
    bool purge(QString* errorText) override;
    IoStatus write(const QByteArray& frame, int timeoutMs, qint64* written) override;
    IoStatus waitForCr(int timeoutMs) override;
    IoStatus readQueued(int timeoutMs, QByteArray* data) override;
    void close() override;

private:
    std::shared_ptr<NetworkSession> session_;
    int allowanceMs_;
    int budgetMs_ = 0; // the time a reopening may take: the speed's reply time-out and the allowance
    bool open_ = false;
    OpenFault fault_ = OpenFault::None;
};

// The network sessions of one program: one per network port name, kept from
// the first exchange on that port until closed here (the device or the
// calibrator disconnected, the program ending).
class NetworkLines {
public:
    NetworkLines();
    ~NetworkLines();
    NetworkLines(const NetworkLines&) = delete;
    NetworkLines& operator=(const NetworkLines&) = delete;

    // The allowance added to every reply time-out of a network port.
    void setDelayMs(int ms);
    int delayMs() const;

    // A line maker that gives network lines for network port names and asks
    // the other maker (the system's lines when empty) for every other name.
    // It keeps the sessions alive even when this object goes first.
    LineMaker maker(LineMaker other = {}) const;

    // Ends the session of one port, or of every port but those named.
    void close(const QString& portName);
    void closeAllExcept(const QStringList& keep);
    void closeAll() { closeAllExcept({}); }

    // The session of a port, if one was made (for tests and benchmarks).
    std::shared_ptr<NetworkSession> session(const QString& portName) const;

private:
    struct State {
        mutable std::mutex mutex;
        std::map<QString, std::shared_ptr<NetworkSession>> sessions;
        std::atomic<int> delayMs{kDefaultNetworkDelayMs};
    };
    std::shared_ptr<State> state_;
};

// The line for a network port outside any NetworkLines: its session lasts as
// long as the line.
std::unique_ptr<SerialLine> makeStandaloneNetworkLine(const QString& portName, int allowanceMs);

} // namespace velt
