#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace velt::test {

// Runs `velt-orn-cli simulate` on a pty linked inside a temporary folder for
// the life of the object, so tests talk to it through a real serial path.
class SimulatorProcess {
public:
    // extraArguments follow the devices (for example the calibrator and its wiring).
    explicit SimulatorProcess(const QStringList& deviceOptions, const QString& settingsPath = {},
                              const QStringList& extraArguments = {});
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // True once the simulator said it serves the link.
    bool ready() const { return ready_; }
    QString link() const { return link_; }

private:
    QTemporaryDir dir_;
    QString link_;
    QProcess process_;
    bool ready_ = false;
};

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs velt-orn-cli with the arguments and waits for it (at most 60 s).
CliRun runCli(const QStringList& arguments);

// Runs velt-orn-cli and, once its standard output shows the text, sends it
// SIGINT the given number of times, 300 ms apart (as Ctrl+C pressed that
// often); waits
// for it to end (at most 60 s). An exit code of -1 when it did not end by
// itself or never showed the text.
CliRun runCliInterrupted(const QStringList& arguments, const QString& shownText, int interrupts = 1);

// The same, the signals sent once the command has run for the given time
// (for commands that print nothing while they work).
CliRun runCliInterruptedAfter(const QStringList& arguments, int ms, int interrupts = 1);

} // namespace velt::test
