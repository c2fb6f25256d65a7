#pragma once

namespace velt {

class DeviceSession;
class Operator;
class RunRecording;

// The end of a finish routine, after its restore: a restore that failed
// (its message already shown) is noted in the record as the run's error; a
// stop from outside is noted as a cancel and said, with whether the device
// got its parameters back or was never changed. True when neither happened
// and the run may report its own verdict.
bool settleRunEnding(const DeviceSession& session, Operator& op, RunRecording& recording, bool restoreRan,
                     bool restored);

} // namespace velt
