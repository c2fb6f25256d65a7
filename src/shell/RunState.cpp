/*
 * Keeps the run kind and the cancel, stop and finish marks in atomics, so any thread may read or
 * set them. Only RunGuard starts and ends a run, and each change of kind emits changed().
 */
#include "shell/RunState.h"

namespace velt {

RunState::RunState(std::atomic<bool>& errorFlag) : errorFlag_(errorFlag)
{
    static_assert(std::atomic<GuardedRun>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
                  "requestStop must be safe in a signal handler");
}

bool RunState::procedureRunning() const
{
    const GuardedRun k = kind();
    // MemoryRestore holds the guard and locks the pages, but it counts as no procedure.
    return k != GuardedRun::None && k != GuardedRun::MemoryRestore;
}

bool RunState::verificationRunning() const
{
    const GuardedRun k = kind();
    return k == GuardedRun::Verification || k == GuardedRun::Acceptance;
}

void RunState::requestCancel()
{
    cancelRequested_ = true;
    errorFlag_ = true;
}

void RunState::requestStop()
{
    stop_ = true;
    // Setting finishConfirmed as well makes the procedure finish at its next wait without asking.
    finishConfirmed_ = true;
    cancelRequested_ = true;
    errorFlag_ = true;
}

void RunState::cancelAndFinish()
{
    cancelRequested_ = true;
    finishConfirmed_ = true;
}

void RunState::confirmFinish()
{
    finishConfirmed_ = true;
}

void RunState::goOn()
{
    finishConfirmed_ = false;
    cancelRequested_ = false;
    errorFlag_ = false;
}

void RunState::clearFinishConfirmed()
{
    finishConfirmed_ = false;
}

void RunState::clearCancel()
{
    cancelRequested_ = false;
}

bool RunState::begin(GuardedRun kind)
{
    GuardedRun expected = GuardedRun::None;
    // The exchange succeeds only from None, so a second guard gets false; beginning None is
    // refused because it would mark nothing.
    if (kind == GuardedRun::None || !kind_.compare_exchange_strong(expected, kind)) {
        return false;
    }
    // A stop asked before the run began (the command line interrupted
    // while connecting) holds for it: end() clears it.
    Q_EMIT changed(kind);
    return true;
}

void RunState::end()
{
    kind_ = GuardedRun::None;
    // A stop belongs to the run it ended; the next run starts afresh.
    stop_ = false;
    Q_EMIT changed(GuardedRun::None);
}

RunGuard::RunGuard(RunState& state, GuardedRun kind) : state_(state), held_(state.begin(kind)) {}

RunGuard::~RunGuard()
{
    // Only a guard that began the run ends it, so another run's state is left untouched.
    if (held_) {
        state_.end();
    }
}

} // namespace velt
