#include "shell/RunState.h"

namespace velt {

RunState::RunState(std::atomic<bool>& cancelRequested, std::atomic<bool>& errorFlag,
                   std::atomic<bool>& finishConfirmed)
    : cancelRequested_(cancelRequested), errorFlag_(errorFlag), finishConfirmed_(finishConfirmed)
{
    static_assert(std::atomic<RunKind>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
                  "requestStop must be safe in a signal handler");
}

bool RunState::procedureRunning() const
{
    const RunKind k = kind();
    return k != RunKind::None && k != RunKind::MemoryRestore;
}

bool RunState::verificationRunning() const
{
    const RunKind k = kind();
    return k == RunKind::Verification || k == RunKind::Acceptance;
}

void RunState::requestCancel()
{
    cancelRequested_ = true;
    errorFlag_ = true;
}

void RunState::requestStop()
{
    stop_ = true;
    finishConfirmed_ = true;
    cancelRequested_ = true;
    errorFlag_ = true;
}

bool RunState::begin(RunKind kind)
{
    RunKind expected = RunKind::None;
    if (kind == RunKind::None || !kind_.compare_exchange_strong(expected, kind)) {
        return false;
    }
    stop_ = false;
    Q_EMIT changed(kind);
    return true;
}

void RunState::end()
{
    kind_ = RunKind::None;
    // A stop belongs to the run it ended; the next run starts afresh.
    stop_ = false;
    Q_EMIT changed(RunKind::None);
}

RunGuard::RunGuard(RunState& state, RunKind kind) : state_(state), held_(state.begin(kind)) {}

RunGuard::~RunGuard()
{
    if (held_) {
        state_.end();
    }
}

} // namespace velt
