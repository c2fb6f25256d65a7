#pragma once

#include <QObject>
#include <atomic>

namespace velt {

// What runs under the procedure guard: the procedures that change the
// device for their measurements, the factory settings, and the memory
// restore from a file (which locks the pages but is no procedure).
enum class GuardedRun {
    None,
    AdcCalibration,
    DacCalibration,
    AllChannelCalibration,
    Verification,
    Acceptance,
    FactorySettings,
    MemoryRestore,
};

// The one run state of the program. Only a RunGuard changes the kind; every
// change is announced by changed(), which the window receives queued on its
// own thread. The marks the operations look at are getters of it. The
// cancel request of the running procedure and the person's agreement to
// finish live here too, written only through the transitions below: the
// Cancel buttons and the command line's signals request the cancel, the
// procedure notices it at its waits and steps, asks, and either goes on or
// ends through its finish path, which restores the device.
class RunState : public QObject {
    Q_OBJECT
public:
    // The session's error flag, which a cancel request raises too.
    explicit RunState(std::atomic<bool>& errorFlag);

    GuardedRun kind() const { return kind_.load(); }
    // ProcedureRunning: a calibration, verification, acceptance or the factory settings.
    bool procedureRunning() const;
    // PagesLocked: page changes and closing the window are refused.
    bool pagesLocked() const { return kind() != GuardedRun::None; }
    // VerificationRunning: a verification or an acceptance run.
    bool verificationRunning() const;
    // AcceptanceRunning.
    bool acceptanceRunning() const { return kind() == GuardedRun::Acceptance; }

    // CancelRequested: Cancel was pressed (or the run stopped) and not
    // taken back.
    bool cancelRequested() const { return cancelRequested_.load(); }
    // FinishConfirmed: the run is to end through its finish path without
    // asking (again).
    bool finishConfirmed() const { return finishConfirmed_.load(); }

    // The Cancel button: the procedure asks whether to finish.
    void requestCancel();
    // Nobody can be asked (the command line was interrupted): the procedure
    // finishes at its next wait or step without asking. Only atomic stores,
    // so a signal handler may call it.
    void requestStop();
    // A stop was requested during this run.
    bool stopRequested() const { return stop_.load(); }
    // The operation was stopped from outside (its token cancelled): the run
    // finishes without asking.
    void cancelAndFinish();
    // The person agreed to finish (or is about to be asked, so that a stop
    // meanwhile finishes too).
    void confirmFinish();
    // The person declined to finish: the cancel, the agreement and the
    // error are taken back and the run goes on.
    void goOn();
    // A run starts without the agreement of the one before.
    void clearFinishConfirmed();
    // A finish path is over: no cancel is pending any more.
    void clearCancel();

Q_SIGNALS:
    void changed(velt::GuardedRun kind);

private:
    friend class RunGuard;
    bool begin(GuardedRun kind);
    void end();

    std::atomic<GuardedRun> kind_{GuardedRun::None};
    std::atomic<bool> stop_{false};
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> finishConfirmed_{false};
    std::atomic<bool>& errorFlag_;
};

// Holds the run state for one run, from before the run changes anything
// in the device until its finish path has restored it. A guard made while
// another run holds the state takes nothing (held() is false) and leaves
// that run's state alone when it ends.
class RunGuard {
public:
    RunGuard(RunState& state, GuardedRun kind);
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    bool held() const { return held_; }

private:
    RunState& state_;
    bool held_;
};

} // namespace velt

Q_DECLARE_METATYPE(velt::GuardedRun)
