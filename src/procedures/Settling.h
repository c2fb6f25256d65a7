#pragma once

namespace velt {

class DeviceSession;
class RunDisplay;
struct StepControls;

// The settling waits of a run: the settling timer started with the run's
// interval after an output changed, waited out with a countdown, and the
// pauses between samples. Every wait goes through the session's wait and
// ends early on Cancel (which only sets flags).
class Settling {
public:
    explicit Settling(DeviceSession& session, int intervalMs) : interval(intervalMs), session_(session) {}

    // The settling timer started with the interval.
    void start();
    // Waits until the settling timer ran out or Cancel was pressed, the
    // step's status counting down the seconds left; false when the
    // operation was stopped (the window closing).
    bool waitOrCancel(RunDisplay& display, const StepControls& controls);
    // Waits ms (scaled) or until Cancel; false when the operation was stopped.
    bool pause(int ms);

    // The settling timer's interval, ms (before the wait scale).
    int interval;

private:
    DeviceSession& session_;
};

} // namespace velt
