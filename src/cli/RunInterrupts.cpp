/*
 * Installs one handler for SIGINT, SIGTERM and SIGHUP while a RunInterrupts object lives. Through
 * lock-free atomics the handler shares the active RunState, whether the command writes into the
 * device, and how many signals have come. On the first signal while pages are locked or a write
 * runs, it asks the run to stop. Otherwise it prints what the device may hold, releases exclusive
 * serial ports on Linux and ends the process with 130. The destructor puts the saved handlers
 * back.
 */
#include "cli/RunInterrupts.h"

#include "link/LinuxSerialLine.h"
#include "shell/RunState.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace velt {

namespace {

constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};

// What the handler may touch: lock-free atomics only.
std::atomic<RunState*> activeRun{nullptr};
std::atomic<bool> writingCommand{false};
std::atomic<int> signalCount{0};
std::array<struct sigaction, kSignals.size()> previous{};

const char kStopping[] = "[Прерывание] Работа с прибором остановлена: прибору возвращаются его параметры. "
                         "Повторное прерывание оставит их как есть.\n";
const char kStoppingWrite[] = "[Прерывание] Запись в прибор остановится, когда будет записан сегмент, который "
                              "записывается сейчас. Повторное прерывание остановит её сразу.\n";
const char kWriteAbandoned[] = "[Прерывание] Запись остановлена посреди сегмента: память прибора содержит смесь "
                               "старых и новых данных, контрольная сумма сегмента может быть неверна.\n";
const char kAbandoned[] = "[Прерывание] Восстановление не завершено: прибор может сохранить параметры, "
                          "установленные для градуировки или поверки.\n";

// Uses write alone, which a signal handler may call, and loops over partial writes; an error or a
// zero-byte write gives up quietly.
void say(const char* text)
{
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, left);
        if (written <= 0) {
            return;
        }
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

extern "C" void onSignal(int)
{
    // fetch_add returns the old count, so the first signal sees 1.
    const int count = signalCount.fetch_add(1) + 1;
    RunState* run = activeRun.load();
    const bool procedure = run != nullptr && run->procedureRunning();
    // Only the first signal, and only with pages locked or a write command, asks for a stop. A
    // first signal at any other time, such as while connecting, ends the program at once with no
    // message.
    if (count == 1 && run != nullptr && (run->pagesLocked() || writingCommand.load())) {
        // A running procedure gets the restore message even in a write command; the segment
        // messages are only for a write with no procedure running.
        say(procedure || !writingCommand.load() ? kStopping : kStoppingWrite);
        run->requestStop();
        return;
    }
    if (count > 1) {
        say(procedure || !writingCommand.load() ? kAbandoned : kWriteAbandoned);
    }
#ifdef Q_OS_LINUX
    // A port left in exclusive mode would refuse the next command.
    releaseExclusivePortsAtExit();
#endif
    ::_exit(kExitInterrupted);
}

} // namespace

RunInterrupts::RunInterrupts(RunState& run, bool writing)
{
    // Each instance counts from zero, so interrupted() speaks only of signals since it was made.
    signalCount = 0;
    writingCommand = writing;
    activeRun = &run;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted reads and writes of the serial line go on.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        // The old handlers go into the one shared previous array, which is why only one instance
        // may exist at a time.
        sigaction(kSignals.at(i), &action, &previous.at(i));
    }
}

RunInterrupts::~RunInterrupts()
{
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        // The old handlers come back first and activeRun is cleared only then, so until they
        // return a signal still finds the run.
        sigaction(kSignals.at(i), &previous.at(i), nullptr);
    }
    activeRun = nullptr;
    writingCommand = false;
}

bool RunInterrupts::interrupted() const
{
    // Any signal counts, including one that only asked the run to stop.
    return signalCount.load() > 0;
}

} // namespace velt
