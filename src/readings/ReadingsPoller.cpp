#include "readings/ReadingsPoller.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <chrono>

namespace velt {

double minimumPollPeriodSeconds(DeviceKind kind)
{
    return kind == DeviceKind::TwoChannel || kind == DeviceKind::FourChannel ? 1.0 : 0.1;
}

QString pollPeriodMessage(DeviceKind kind)
{
    return kind == DeviceKind::TwoChannel || kind == DeviceKind::FourChannel
               ? QStringLiteral("Период опроса должен быть не меньше 1 с!")
               : QStringLiteral("Период опроса должен быть не меньше 0.1 с!");
}

ReadingsPoller::ReadingsPoller(DeviceKind kind, int periodMs, ReadingsHooks hooks)
    : kind_(kind), periodMs_(periodMs), hooks_(std::move(hooks))
{
}

ReadingsPoller::~ReadingsPoller()
{
    requestStop();
    wait();
}

void ReadingsPoller::start()
{
    running_ = true;
    {
        const QMutexLocker lock(&stopLock_);
        stop_ = false;
    }
    {
        const QMutexLocker lock(&tickLock_);
        ticksStopped_ = false;
    }
    ticker_.reset(QThread::create([this] { tick(); }));
    measurer_.reset(QThread::create([this] { measure(); }));
    ticker_->start(QThread::HighestPriority);
    measurer_->start(QThread::HighPriority);
}

void ReadingsPoller::requestStop()
{
    {
        const QMutexLocker lock(&stopLock_);
        stop_ = true;
    }
    // The tick side learns of the stop under its own lock (no code holds
    // both locks); a wait for the next tick ends at once.
    const QMutexLocker lock(&tickLock_);
    ticksStopped_ = true;
    tickFell_.wakeAll();
}

bool ReadingsPoller::stopRequested() const
{
    const QMutexLocker lock(&stopLock_);
    return stop_;
}

void ReadingsPoller::wait()
{
    for (auto* thread : {measurer_.get(), ticker_.get()}) {
        if (thread != nullptr) {
            thread->wait();
        }
    }
}

// Ticks: one tick a period on a fixed schedule, so that the mean period
// holds whatever each wake-up costs. The first tick falls at once.
void ReadingsPoller::tick()
{
    QElapsedTimer clock;
    clock.start();
    const qint64 period = static_cast<qint64>(periodMs_) * 1000000;
    qint64 due = 0;
    QMutexLocker lock(&tickLock_);
    while (!ticksStopped_) {
        const qint64 now = clock.nsecsElapsed();
        if (now < due) {
            tickFell_.wait(&tickLock_, QDeadlineTimer(std::chrono::nanoseconds(due - now), Qt::PreciseTimer));
            continue;
        }
        tickPending_ = false;
        tickFell_.wakeAll();
        if (hooks_.tickFell) {
            hooks_.tickFell();
        }
        due += period;
        if (due <= now) {
            due = now + period; // the tick thread itself was held up: no burst of ticks
        }
    }
}

bool ReadingsPoller::waitForTick()
{
    QMutexLocker lock(&tickLock_);
    tickPending_ = true;
    while (tickPending_ && !ticksStopped_) {
        tickFell_.wait(&tickLock_);
    }
    return !ticksStopped_;
}

// Izmer: read, decode, show, wait for the next tick, until stopped or a read fails.
void ReadingsPoller::measure()
{
    // Kinds 0-3 select space 1 before every read; kind 4 only until its first
    // cycle is shown and again after a manual-correction transfer.
    bool selectSpace = true;
    bool firstCycle = true;
    bool failed = false;
    while (!stopRequested()) {
        const std::optional<QByteArray> block = hooks_.readBlock(selectSpace);
        const std::optional<Measurement> measurement = block ? decodeMeasurement(kind_, *block) : std::nullopt;
        if (!measurement) {
            failed = true;
            break;
        }
        if (manualReadQueued_.exchange(false) && hooks_.manualRead) {
            hooks_.manualRead();
            selectSpace = true;
        }
        if (manualWriteQueued_.exchange(false) && hooks_.manualWrite) {
            hooks_.manualWrite();
            selectSpace = true;
        }
        if (kind_ == DeviceKind::OneChannel12 && firstCycle) {
            selectSpace = false;
        }
        firstCycle = false;
        if (hooks_.showCycle) {
            hooks_.showCycle(*measurement, cycles_);
        }
        ++cycles_;
        if (!waitForTick()) {
            break;
        }
    }
    requestStop(); // ends the tick thread too
    if (hooks_.finish) {
        hooks_.finish(failed);
    }
    running_ = false;
}

} // namespace velt
