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
// cancel request of the running procedure lives here too: the Cancel
// buttons and the command line's signals set it, and the procedure notices
// it at its waits and steps and ends through its finish path, which
// restores the device.
class RunState : public QObject {
    Q_OBJECT
public:
    // The procedure flags the cancel request raises (the session's).
    RunState(std::atomic<bool>& cancelRequested, std::atomic<bool>& errorFlag, std::atomic<bool>& finishConfirmed);

    GuardedRun kind() const { return kind_.load(); }
    // ProcedureRunning: a calibration, verification, acceptance or the factory settings.
    bool procedureRunning() const;
    // PagesLocked: page changes and closing the window are refused.
    bool pagesLocked() const { return kind() != GuardedRun::None; }
    // VerificationRunning: a verification or an acceptance run.
    bool verificationRunning() const;
    // AcceptanceRunning.
    bool acceptanceRunning() const { return kind() == GuardedRun::Acceptance; }

    // The Cancel button: the procedure asks whether to finish.
    void requestCancel();
    // Nobody can be asked (the command line was interrupted): the procedure
    // finishes at its next wait or step without asking. Only atomic stores,
    // so a signal handler may call it.
    void requestStop();
    // A stop was requested during this run.
    bool stopRequested() const { return stop_.load(); }

Q_SIGNALS:
    void changed(velt::GuardedRun kind);

private:
    friend class RunGuard;
    bool begin(GuardedRun kind);
    void end();

    std::atomic<GuardedRun> kind_{GuardedRun::None};
    std::atomic<bool> stop_{false};
    std::atomic<bool>& cancelRequested_;
    std::atomic<bool>& errorFlag_;
    std::atomic<bool>& finishConfirmed_;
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
