/*
 * A serial line that hands each written frame to a SimBus instead of a port and queues the bus's
 * reply, with a simulated arrival time for every byte. write works out when request and reply
 * occupy the wire from baud_ and the bus's wire time scale. waitForCr sleeps until the CR arrives
 * or the timeout ends. readQueued hands out only the bytes whose time has passed. incoming_ and
 * arrival_ stay the same length, byte for byte, and lineFreeAt_ chains back-to-back writes.
 * simLineMaker routes the mapped port names to buses and every other name to a system serial line.
 */
#include "sim/SimLine.h"

#include <QtGlobal>
#include <algorithm>
#include <cerrno>
#include <thread>

namespace velt::sim {

SimLine::SimLine(std::shared_ptr<SimBus> bus) : bus_(std::move(bus)) {}

SimLine::~SimLine()
{
    close();
}

bool SimLine::usable() const
{
    return open_ && bus_->isPresent();
}

OpenStep SimLine::open(const QString&, qint32 baud, QString* errorText)
{
    // An absent adapter fails the open step with the ENOENT error text.
    if (!bus_->isPresent()) {
        if (errorText) {
            *errorText = qt_error_string(ENOENT);
        }
        return OpenStep::Open;
    }
    open_ = true;
    baud_ = baud;
    incoming_.clear();
    arrival_.clear();
    lineFreeAt_ = Clock::now();
    return OpenStep::None;
}

bool SimLine::purge(QString* errorText)
{
    if (!usable()) {
        if (errorText) {
            *errorText = qt_error_string(EIO);
        }
        return false;
    }
    return true;
}

IoStatus SimLine::write(const QByteArray& frame, int, qint64* written)
{
    if (!usable()) {
        return IoStatus::CannotStart;
    }
    const auto byteTime = wireTime(1, baud_, bus_->wireTimeScale());
    // A request starts once the line is free. At 9600 baud with scale 1 a byte takes about 1.04
    // ms, so an 8-byte frame ends about 8.3 ms later.
    const Clock::time_point requestEnd = std::max(Clock::now(), lineFreeAt_) + byteTime * frame.size();
    const QByteArray reply = bus_->respond(frame, baud_);
    // The reply is cut to the room left in the input queue, but lineFreeAt_ counts the whole
    // reply, which still occupies the wire.
    const QByteArray queued = reply.left(kInputQueueBytes - incoming_.size());
    for (qsizetype i = 0; i < queued.size(); ++i) {
        arrival_.push_back(requestEnd + byteTime * (i + 1));
    }
    incoming_ += queued;
    lineFreeAt_ = requestEnd + byteTime * reply.size();
    if (written) {
        *written = frame.size();
    }
    return IoStatus::Ok;
}

IoStatus SimLine::waitForCr(int timeoutMs)
{
    if (!usable()) {
        return IoStatus::WaitFailed;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Only the first CR counts; if it arrives after the deadline, the call sleeps the full
    // timeout.
    const qsizetype cr = incoming_.indexOf('\r');
    if (cr >= 0 && arrival_[static_cast<std::size_t>(cr)] <= deadline) {
        std::this_thread::sleep_until(arrival_[static_cast<std::size_t>(cr)]);
        return usable() ? IoStatus::Ok : IoStatus::WaitFailed;
    }
    std::this_thread::sleep_until(deadline);
    return usable() ? IoStatus::TimedOut : IoStatus::WaitFailed;
}

IoStatus SimLine::readQueued(int, QByteArray* data)
{
    if (!usable()) {
        return IoStatus::CannotStart;
    }
    const auto now = Clock::now();
    // Arrival times never decrease, so upper_bound gives how many bytes have arrived by now.
    const auto arrived = std::upper_bound(arrival_.begin(), arrival_.end(), now) - arrival_.begin();
    if (data) {
        *data = incoming_.left(arrived);
    }
    incoming_.remove(0, arrived);
    arrival_.erase(arrival_.begin(), arrival_.begin() + arrived);
    return IoStatus::Ok;
}

void SimLine::close()
{
    open_ = false;
    incoming_.clear();
    arrival_.clear();
}

LineMaker simLineMaker(QMap<QString, std::shared_ptr<SimBus>> buses)
{
    return [buses = std::move(buses)](const QString& portName) -> std::unique_ptr<SerialLine> {
        if (const auto bus = buses.value(portName)) {
            return std::make_unique<SimLine>(bus);
        }
        return makeSystemSerialLine(portName);
    };
}

LineMaker simLineMaker(std::shared_ptr<SimBus> deviceBus)
{
    return simLineMaker(QMap<QString, std::shared_ptr<SimBus>>{{kSimDevicePort, std::move(deviceBus)}});
}

} // namespace velt::sim
