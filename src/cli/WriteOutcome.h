#pragma once

namespace velt {

struct DeviceCommand;
class RunInterrupts;

// The end of a command that wrote into the device. A write that failed or
// was stopped by a signal (or that a signal met while it ran) says what the
// device's memory holds now: which segments were written, which not, and
// that the memory is partly new. Gives the exit status: the command's own
// when the write succeeded undisturbed (status), 130 after a signal,
// otherwise the command's failure. sayPlace: a write that may have moved
// the device prints where it now answers, as the command's success does.
int writeOutcome(DeviceCommand& command, const RunInterrupts& interrupts, bool written, bool sayPlace = false);

} // namespace velt
