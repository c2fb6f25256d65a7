#pragma once

namespace velt {

class RunState;

// Exit status of a command ended by SIGINT, SIGTERM or SIGHUP.
constexpr int kExitInterrupted = 130;

// Ctrl+C, SIGTERM and SIGHUP while a command may run a procedure. During a
// run the first signal stops it the way its Cancel button would, answered
// Yes: the run goes straight to its finish path, which restores the device,
// and the command then ends with 130. A second signal during that restore
// says the device may keep its preparation and ends the program at once.
// Outside a run (connecting, printing results) a signal ends it at once.
// A command that writes into the device (writing) is stopped instead: its
// write finishes the segment in flight with its closing request, or stops
// between segments, and the command then says what the device holds and
// ends with 130; a second signal ends it at once, mid-segment, and says so.
// One instance at a time; the previous handlers come back when it ends.
class RunInterrupts {
public:
    explicit RunInterrupts(RunState& run, bool writing = false);
    ~RunInterrupts();
    RunInterrupts(const RunInterrupts&) = delete;
    RunInterrupts& operator=(const RunInterrupts&) = delete;

    // A signal arrived and stopped the run.
    bool interrupted() const;
    // The command's exit status: 130 after a signal, otherwise its own.
    int exitStatus(int status) const { return interrupted() ? kExitInterrupted : status; }
};

} // namespace velt
