#pragma once

#include "sim/SimDevice.h"
#include "sim/SimFault.h"
#include "sim/SimStation.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <chrono>
#include <deque>
#include <map>
#include <memory>

namespace velt::sim {

// Line speed for a line whose speed is not known: every station answers.
constexpr qint32 kAnyLineSpeed = 0;

// Time the bytes take on the wire at the speed (10 bits per byte), times the
// scale; zero for an unknown speed.
std::chrono::nanoseconds wireTime(qsizetype bytes, qint32 baud, double scale);

// Replies of several stations sent at once: the line carries the AND of their
// bytes aligned at the start (a driven 0 wins on RS-485), the longer tail after.
QByteArray collide(const QList<QByteArray>& replies);

// Several stations on one serial line. A request reaches every station that
// listens at the line's speed and whose address it carries (address 0 reaches
// them all); their replies, after any injected fault, collide on the line.
// Used from worker threads, the window thread and the pty server thread at
// once: every member locks.
class SimBus {
public:
    std::shared_ptr<SimDevice> addDevice(const SimDeviceConfig& config);
    void addStation(std::shared_ptr<SimStation> station);
    QList<std::shared_ptr<SimStation>> stations() const;
    // The first device listening at the address, or null.
    std::shared_ptr<SimDevice> deviceAt(int address) const;

    // What comes back on the line for a request frame sent at lineBaud
    // (kAnyLineSpeed: the speed is unknown); empty when nobody answers.
    QByteArray respond(const QByteArray& frameBytes, qint32 lineBaud);

    // Faults for the next replies of any station, in order.
    void injectFault(const Fault& fault);
    // Faults for the next replies of the station now at the address; they
    // take precedence over the line's queue. False when no station is there.
    bool injectFaultForAddress(int address, const Fault& fault);
    // A fault for the k-th reply from now (k = 1: the next one), whichever
    // station gives it and whatever the request; it takes precedence over
    // the queues. Replies are counted as replyCount() does.
    void injectFaultAtReply(int k, const Fault& fault);
    void clearFaults();
    // Faults still waiting, on the line, for single stations and at replies.
    int pendingFaultCount() const;

    // Replies the stations have given since the bus was made, spoiled ones
    // included (a station that answers counts once, even when a fault
    // silences it): the difference over an operation is how many replies it
    // takes.
    qint64 replyCount() const;

    // The latest request frames that reached the line, oldest first: at most
    // kRequestHistory of them, kRequestHistoryBytes in all, each cut to that
    // size. A flood of noise ages out like any other request.
    static constexpr int kRequestHistory = 4096;
    static constexpr qsizetype kRequestHistoryBytes = qsizetype(4) << 20;
    QList<QByteArray> requests() const;
    void clearRequests();
    // How many of the kept requests contain the text (for example ";42;").
    int requestCount(const QByteArray& fragment) const;

    // An unplugged adapter: lines cannot be opened and stop working.
    void setPresent(bool present);
    bool isPresent() const;

    // Scale of the wire time on the lines serving this bus (0: instant).
    void setWireTimeScale(double scale);
    double wireTimeScale() const;

private:
    std::optional<Fault> takeFault(const SimStation* station, const SimRequest& request);

    mutable QMutex mutex_;
    QList<std::shared_ptr<SimStation>> stations_;
    std::deque<Fault> faults_;
    std::map<const SimStation*, std::deque<Fault>> stationFaults_;
    std::map<qint64, Fault> replyFaults_; // by the number of the reply they spoil
    qint64 replies_ = 0;
    QList<QByteArray> requests_;
    qsizetype requestBytes_ = 0; // the bytes requests_ holds
    bool present_ = true;
    double wireTimeScale_ = 1.0;
};

} // namespace velt::sim
