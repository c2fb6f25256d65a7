/*
 * Serves the simulated bus: stations are listed under one mutex, and respond() records each frame
 * in a bounded history, parses it, and asks every station whose speed matches the line and whose
 * address matches, or all of them for address 0. Each reply counts towards the reply total; at
 * most one pending fault is taken for that reply, from three sources in a fixed order, and may
 * alter or silence it. The surviving replies are merged into one line as if they collided on the
 * wire. wireTime() gives how long bytes take at a line speed.
 */
#include "sim/SimBus.h"

#include <QMutexLocker>
#include <algorithm>

namespace velt::sim {

std::chrono::nanoseconds wireTime(qsizetype bytes, qint32 baud, double scale)
{
    if (baud <= 0 || scale <= 0.0) {
        return std::chrono::nanoseconds(0);
    }
    // Ten bits per byte, start, eight data and stop, so 8 bytes at 9600 baud and scale 1 take 80 /
    // 9600 s, about 8.3 ms; a zero or negative speed or scale gives no delay.
    constexpr double kBitsPerByte = 10.0;
    const double seconds = static_cast<double>(bytes) * kBitsPerByte / baud * scale;
    return std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9));
}

// Overlapping bytes are ANDed and the longer reply's tail is kept, so 0x41 against 0x43 gives
// 0x41; no replies give an empty line.
QByteArray collide(const QList<QByteArray>& replies)
{
    QByteArray line = replies.value(0);
    for (qsizetype r = 1; r < replies.size(); ++r) {
        const QByteArray& other = replies.at(r);
        const qsizetype common = std::min(line.size(), other.size());
        for (qsizetype i = 0; i < common; ++i) {
            line[i] = static_cast<char>(line.at(i) & other.at(i));
        }
        line += other.mid(common);
    }
    return line;
}

std::shared_ptr<SimDevice> SimBus::addDevice(const SimDeviceConfig& config)
{
    auto device = std::make_shared<SimDevice>(config);
    addStation(device);
    return device;
}

void SimBus::addStation(std::shared_ptr<SimStation> station)
{
    QMutexLocker lock(&mutex_);
    stations_.append(std::move(station));
}

QList<std::shared_ptr<SimStation>> SimBus::stations() const
{
    QMutexLocker lock(&mutex_);
    return stations_;
}

std::shared_ptr<SimDevice> SimBus::deviceAt(int address) const
{
    QMutexLocker lock(&mutex_);
    for (const auto& station : stations_) {
        // Stations that are not SimDevice are skipped.
        auto device = std::dynamic_pointer_cast<SimDevice>(station);
        if (device && device->address() == address) {
            return device;
        }
    }
    return nullptr;
}

QByteArray SimBus::respond(const QByteArray& frameBytes, qint32 lineBaud)
{
    QMutexLocker lock(&mutex_);
    // Each entry is cut to the byte limit first, so the loop below can always bring the total back
    // under it. Frames are recorded even when the bus is absent or the frame does not parse.
    requests_.append(frameBytes.left(kRequestHistoryBytes));
    requestBytes_ += requests_.back().size();
    while (requests_.size() > kRequestHistory || requestBytes_ > kRequestHistoryBytes) {
        requestBytes_ -= requests_.front().size();
        requests_.removeFirst();
    }
    const auto request = parseRequest(frameBytes);
    if (!present_ || !request) {
        return {};
    }
    QList<QByteArray> replies;
    for (const auto& station : stations_) {
        if (lineBaud != kAnyLineSpeed && station->baud() != lineBaud) {
            continue;
        }
        if (request->address != 0 && request->address != station->address()) {
            continue;
        }
        std::optional<QByteArray> reply = station->answer(*request);
        if (!reply) {
            continue;
        }
        // Counted before the fault lookup, so injectFaultAtReply's reply number matches this
        // reply.
        ++replies_;
        if (const auto fault = takeFault(station.get(), *request)) {
            reply = applyFault(*fault, *reply);
        }
        // A fault can turn the reply into nothing, leaving that station silent.
        if (reply) {
            replies.append(*reply);
        }
    }
    return collide(replies);
}

std::optional<Fault> SimBus::takeFault(const SimStation* station, const SimRequest& request)
{
    // Called with the bus mutex already held by respond(). A fault scheduled for this reply number
    // wins; otherwise only the front of the station's queue, then of the shared queue, is tried,
    // and one that does not apply stays queued.
    if (const auto scheduled = replyFaults_.find(replies_); scheduled != replyFaults_.end()) {
        const Fault fault = scheduled->second;
        replyFaults_.erase(scheduled);
        return fault;
    }
    for (auto* queue : {&stationFaults_[station], &faults_}) {
        if (!queue->empty() && faultApplies(queue->front(), request)) {
            const Fault fault = queue->front();
            queue->pop_front();
            return fault;
        }
    }
    return std::nullopt;
}

void SimBus::injectFault(const Fault& fault)
{
    QMutexLocker lock(&mutex_);
    faults_.push_back(fault);
}

bool SimBus::injectFaultForAddress(int address, const Fault& fault)
{
    QMutexLocker lock(&mutex_);
    for (const auto& station : stations_) {
        if (station->address() == address) {
            // Only the first station with the address gets the fault.
            stationFaults_[station.get()].push_back(fault);
            return true;
        }
    }
    return false;
}

void SimBus::injectFaultAtReply(int k, const Fault& fault)
{
    QMutexLocker lock(&mutex_);
    // k below 1 counts as 1, so with 10 replies so far and k 3 the fault hits reply 13; a second
    // fault for the same reply replaces the first.
    replyFaults_[replies_ + std::max(1, k)] = fault;
}

void SimBus::clearFaults()
{
    QMutexLocker lock(&mutex_);
    faults_.clear();
    stationFaults_.clear();
    replyFaults_.clear();
}

qint64 SimBus::replyCount() const
{
    QMutexLocker lock(&mutex_);
    return replies_;
}

int SimBus::pendingFaultCount() const
{
    QMutexLocker lock(&mutex_);
    auto count = faults_.size() + replyFaults_.size();
    for (const auto& [station, queue] : stationFaults_) {
        count += queue.size();
    }
    return static_cast<int>(count);
}

QList<QByteArray> SimBus::requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

void SimBus::clearRequests()
{
    QMutexLocker lock(&mutex_);
    requests_.clear();
    requestBytes_ = 0;
}

int SimBus::requestCount(const QByteArray& fragment) const
{
    QMutexLocker lock(&mutex_);
    return static_cast<int>(
        std::count_if(requests_.cbegin(), requests_.cend(), [&](const QByteArray& r) { return r.contains(fragment); }));
}

void SimBus::setPresent(bool present)
{
    QMutexLocker lock(&mutex_);
    present_ = present;
}

bool SimBus::isPresent() const
{
    QMutexLocker lock(&mutex_);
    return present_;
}

void SimBus::setWireTimeScale(double scale)
{
    QMutexLocker lock(&mutex_);
    wireTimeScale_ = scale;
}

double SimBus::wireTimeScale() const
{
    QMutexLocker lock(&mutex_);
    return wireTimeScale_;
}

} // namespace velt::sim
