#pragma once

#include "readings/MeasurementBlock.h"

#include <QMutex>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThread;

namespace velt {

// The smallest poll period of a kind, in seconds (1 s for kinds 0 and 1,
// 0.1 s for the others), and the message that refuses a shorter one.
double minimumPollPeriodSeconds(DeviceKind kind);
QString pollPeriodMessage(DeviceKind kind);

// What the readings ask of the device and of the window.
struct ReadingsHooks {
    // Reads the measurement block from address 0 of space 1 (selecting the
    // space first when asked); nothing when the read failed (reported). Runs
    // on the measurement thread.
    std::function<std::optional<QByteArray>(bool selectSpace)> readBlock;
    // A manual-correction read or write queued from the window, served after
    // the next measurement read on the measurement thread.
    std::function<void()> manualRead;
    std::function<void()> manualWrite;
    // Shows one cycle; the measurement thread waits until it is shown.
    std::function<void(const Measurement& measurement, int cycle)> showCycle;
    // The readings have ended (stop, failed read or garbled block).
    std::function<void(bool failed)> finish;
    // Optional: called on the tick thread as each tick falls (for measuring
    // how soon a cycle follows its tick); must return at once.
    std::function<void()> tickFell;
};

// Live readings: the measurement thread polls the device once per tick of
// the tick thread and hands every cycle to the window; a cycle starts when
// its tick falls (a cycle longer than the period skips ticks). Stop is asked
// from any thread and ends the readings after the cycle in progress.
class ReadingsPoller {
public:
    ReadingsPoller(DeviceKind kind, int periodMs, ReadingsHooks hooks);
    ~ReadingsPoller();
    ReadingsPoller(const ReadingsPoller&) = delete;
    ReadingsPoller& operator=(const ReadingsPoller&) = delete;

    void start();
    // btnReadingsStopClick: the stop flag, under the stop lock.
    void requestStop();
    // Waits for both threads to end.
    void wait();

    bool running() const { return running_; } // the readings flag: set from start to the finish call
    int cycles() const { return cycles_; }

    // Queue a manual-correction transfer for the next cycle.
    void queueManualRead() { manualReadQueued_ = true; }
    void queueManualWrite() { manualWriteQueued_ = true; }

private:
    void measure();
    void tick();
    bool stopRequested() const;
    // Waits for the next tick; false when the readings were stopped meanwhile.
    bool waitForTick();

    DeviceKind kind_;
    int periodMs_;
    ReadingsHooks hooks_;
    std::unique_ptr<QThread> measurer_; // Izmer
    std::unique_ptr<QThread> ticker_;   // Ticks
    mutable QMutex stopLock_;
    bool stop_ = false;
    QMutex tickLock_;
    QWaitCondition tickFell_;
    bool tickPending_ = false;
    bool ticksStopped_ = false; // the stop flag as the tick side sees it, under the tick lock
    std::atomic<bool> running_{false};
    std::atomic<int> cycles_{0};
    std::atomic<bool> manualReadQueued_{false};
    std::atomic<bool> manualWriteQueued_{false};
};

} // namespace velt
