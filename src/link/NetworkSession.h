#pragma once

#include "link/NetworkPort.h"
#include "link/SerialLine.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <mutex>
#include <optional>

namespace velt {

// Why a network port could not be made ready, in the form of a port that did
// not open: the step (its caption), the fault and the message text.
struct NetworkFailure {
    OpenStep step = OpenStep::Open;
    OpenFault fault = OpenFault::Other;
    QString text;
};

// One TCP session to a serial device server, kept for as long as the
// connection to the device lasts. For rfc2217:// it speaks Telnet with the
// Com Port Control option: BINARY both ways and SGA, the line set to the
// speed with 8 data bits, no parity, one stop bit, no flow control, DTR
// cleared and RTS set, 0xFF doubled in data. For tcp:// the bytes go as they
// are and the server's own line settings hold.
//
// Only the speed's acknowledgement is waited for, and only when the speed is
// sent; servers do not always acknowledge the modem lines, and a real
// exchange proves the line anyway. Stale bytes are dropped on this side (see
// prepare). A session that drops is reopened
// once, with every setting sent again: servers reset their line to their own
// defaults when a session ends.
//
// Calls block the calling thread at most the time they are given; one thread
// at a time uses a session (exchanges never overlap), the lock only keeps a
// handover between threads safe.
class NetworkSession {
public:
    // allowanceMs: the network's allowance; a raw TCP server that refuses a
    // second client says so within it.
    NetworkSession(const NetworkAddress& address, int allowanceMs);
    ~NetworkSession();
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    const NetworkAddress& address() const { return address_; }

    // Makes the session ready for an exchange at the speed: connects when
    // there is no session (a dropped one is reopened, retried while the
    // server refuses, within the budget), sends the line settings after
    // connecting and the speed when it changed, and forgets what arrived
    // before (a late reply is not the next exchange's answer).
    std::optional<NetworkFailure> prepare(qint32 baud, int budgetMs);

    // Between the tries of an exchange: a session lost during the last try
    // is reopened once, with the settings, within the budget.
    void recoverIfLost(int budgetMs);

    // Sends the frame within the time-out. A session that is lost swallows
    // it as a cut cable would: the exchange then hears nothing and retries.
    IoStatus write(const QByteArray& frame, int timeoutMs, qint64* written);

    // Waits until a CR has arrived, at most timeoutMs. A session lost while
    // waiting ends the wait as silence.
    IoStatus waitForCr(int timeoutMs);

    // What has arrived (its last kReceptionLimit bytes), emptied.
    QByteArray takeReception();

    // Ends the TCP session (the line settings go back to the server's own).
    void close();

    bool isConnected() const;
    // How often the session has been connected (a reopening counts).
    int connectCount() const;

private:
    using Clock = std::chrono::steady_clock;

    std::optional<NetworkFailure> connectOnce(Clock::time_point deadline);
    std::optional<NetworkFailure> reopen(Clock::time_point deadline);
    std::optional<NetworkFailure> closedWhileOpening() const;
    std::optional<NetworkFailure> sendLineSettings(qint32 baud, Clock::time_point deadline);
    std::optional<NetworkFailure> checkNotBusy(Clock::time_point deadline);
    // Reads what the socket holds now (or waits for it until the deadline
    // when wait is set); false when the session is lost.
    bool pump(bool wait, Clock::time_point deadline);
    void parse(const char* bytes, qsizetype size);
    void option(unsigned char command, unsigned char option);
    void subnegotiation();
    bool sendAll(const QByteArray& bytes, Clock::time_point deadline);
    void markLost(const QString& reason);
    void dropSocket();
    QString lostMessage() const;

    NetworkAddress address_;
    mutable std::mutex mutex_;
    int fd_ = -1;
    bool lost_ = false;        // the session dropped while in use
    bool everConnected_ = false;
    int connectCount_ = 0;
    QString lostReason_;
    int allowanceMs_ = 0;
    bool reopenTried_ = false; // the drop being handled has had its reopening

    // Telnet state
    enum class Parse { Data, Iac, Option, Sub, SubIac };
    Parse state_ = Parse::Data;
    unsigned char pendingCommand_ = 0;
    QByteArray sub_;
    bool comPortRefused_ = false;
    int baudAcksPending_ = 0;
    std::optional<quint32> baudAck_;
    std::optional<int> dataSizeAck_;
    std::optional<int> parityAck_;
    std::optional<int> stopSizeAck_;
    QByteArray controlOut_;    // negotiation answers and commands to send before the next data

    qint32 lineBaud_ = 0;      // the speed sent in this session (0: none yet)
    qint32 wantedBaud_ = 0;
    QByteArray reception_;
};

} // namespace velt
