/*
 * Starts velt-orn-cli as a child process: the simulator for the life of a SimulatorProcess, or a
 * single command for runCli and its two interrupted forms, which return the exit code and both
 * outputs in a CliRun. VELT_CLI_PATH names the program and defaults to its bare name. Every wait
 * is bounded: 10 s for the simulator's start and for each of its reads, 60 s for commands, which
 * are killed when they overrun.
 */
#include "support/SimulatorProcess.h"

#ifndef VELT_CLI_PATH
#define VELT_CLI_PATH "velt-orn-cli"
#endif

#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace velt::test {

SimulatorProcess::SimulatorProcess(const QStringList& deviceOptions, const QString& settingsPath,
                                   const QStringList& extraArguments)
{
    link_ = dir_.filePath(QStringLiteral("line"));
    QStringList arguments;
    // An empty settingsPath adds no --settings option.
    if (!settingsPath.isEmpty()) {
        arguments << QStringLiteral("--settings") << settingsPath;
    }
    arguments << QStringLiteral("simulate") << QStringLiteral("--link") << link_;
    for (const QString& option : deviceOptions) {
        arguments << QStringLiteral("--device") << option;
    }
    arguments << extraArguments;
    process_.start(QStringLiteral(VELT_CLI_PATH), arguments);
    // The constructor never throws; a failed start leaves ready_ false for the caller to check.
    if (!process_.waitForStarted(10000)) {
        return;
    }
    // Reads output until it contains "serving"; a read that waits 10 s with no output ends the
    // loop with ready_ still false.
    while (!ready_ && process_.waitForReadyRead(10000)) {
        ready_ = process_.readAllStandardOutput().contains("serving");
    }
}

SimulatorProcess::~SimulatorProcess()
{
    // terminate first; a process still running 5 s later is killed.
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

namespace {

// Sends SIGINT count times, spaced so that the signals do not merge into one.
void interrupt(const QProcess& process, int count)
{
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            QThread::msleep(300);
        }
        ::kill(static_cast<pid_t>(process.processId()), SIGINT);
    }
}

} // namespace

CliRun runCliInterrupted(const QStringList& arguments, const QString& shownText, int interrupts)
{
    QProcess process;
    process.start(QStringLiteral(VELT_CLI_PATH), arguments);
    CliRun run;
    QByteArray out;
    bool shown = false;
    // Output is gathered across reads and the whole so far is searched, so the text may arrive in
    // pieces; each read waits at most 60 s.
    while (!shown && process.waitForReadyRead(60000)) {
        out += process.readAllStandardOutput();
        shown = QString::fromUtf8(out).contains(shownText);
    }
    if (shown) {
        interrupt(process, interrupts);
    }
    // A run that does not end within 60 s is killed and returns the default CliRun: exit code -1
    // and empty outputs.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // -1 also when the text never appeared or the process ended by a signal or crash.
    run.exitCode = shown && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(out + process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

CliRun runCliInterruptedAfter(const QStringList& arguments, int ms, int interrupts)
{
    QProcess process;
    process.start(QStringLiteral(VELT_CLI_PATH), arguments);
    CliRun run;
    // waitForFinished(ms) returning false means it still runs after ms milliseconds; a command
    // that ended sooner gets no signal and reports -1.
    const bool running = process.waitForStarted(60000) && !process.waitForFinished(ms);
    if (running) {
        interrupt(process, interrupts);
    }
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    run.exitCode = running && process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

CliRun runCli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(VELT_CLI_PATH), arguments);
    CliRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crash gives -1 in place of the exit code.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace velt::test
