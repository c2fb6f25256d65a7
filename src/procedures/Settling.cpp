/*
 * Runs a run's settling waits through the session: start hands the interval to the session's
 * timer, and both waits pass the operation token and a Cancel test to the session's wait.
 */
#include "procedures/Settling.h"

#include "procedures/RunDisplay.h"
#include "shell/DeviceSession.h"
#include "shell/StepStatus.h"

namespace velt {

namespace {

// The settling countdown's step.
constexpr int kCountdownStepMs = 1000;

} // namespace

void Settling::start()
{
    session_.startSettling(interval);
}

bool Settling::pause(int ms)
{
    return session_.wait(ms, session_.operationToken(), [this] { return session_.run.cancelRequested(); });
}

bool Settling::waitOrCancel(RunDisplay& display, const StepControls& controls)
{
    const CancelToken token = session_.operationToken();
    while (session_.settling() && !session_.run.cancelRequested()) {
        // A second at a time, counting down what is left.
        display.status(controls, settlingStatusText(session_.settlingRemainingMs()));
        // The predicate also cuts a one-second slice short when the timer runs out or Cancel
        // comes, so the loop re-checks at once.
        if (!session_.wait(kCountdownStepMs, token,
                           [this] { return session_.run.cancelRequested() || !session_.settling(); })) {
            return false;
        }
    }
    // Cancel leaves the loop with true; only a cancelled operation token gives false, so Cancel
    // shows in the run flags, not here.
    return !token.cancelled();
}

} // namespace velt
