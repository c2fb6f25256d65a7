#pragma once

#include "cli/CliArgs.h"
#include "link/NetworkLine.h"
#include "link/NetworkPortSettings.h"
#include "records/HistorySettings.h"
#include "shell/Settings.h"

namespace velt {

class Operator;

// What every command gets: the settings file in force and the operator that
// prints messages and answers questions.
struct CliContext {
    Settings settings;
    Operator& op;
    HistorySettings history; // [History] of the same file
    NetworkPortSettings network{}; // the network ports of [Connection] and their allowance
    // The network sessions of this run: one per network port for as long as
    // the command lasts (copies of the context share them).
    std::shared_ptr<NetworkLines> networkLines = std::make_shared<NetworkLines>();

    // The lines every exchange of a command is made on.
    LineMaker lineMaker() const { return networkLines->maker(); }
    bool runNotRecorded = false; // a run began and its record was not kept
};

// The exit status of a command that would have succeeded but whose run was
// not recorded.
constexpr int kExitNotRecorded = 4;

int runPorts(CliContext& context, const QStringList& words);
int runExchange(CliContext& context, const QStringList& words);
int runSimulate(CliContext& context, const QStringList& words);
int runIdentify(CliContext& context, const QStringList& words);
int runSearch(CliContext& context, const QStringList& words);
int runCalibrator(CliContext& context, const QStringList& words);
int runMemoryRead(CliContext& context, const QStringList& words);
int runMemorySave(CliContext& context, const QStringList& words);
int runMemoryLoad(CliContext& context, const QStringList& words);
int runConnectionWrite(CliContext& context, const QStringList& words);
int runPageRead(CliContext& context, const QStringList& words);
int runPageWrite(CliContext& context, const QStringList& words);
int runReadings(CliContext& context, const QStringList& words);
int runFactorySettings(CliContext& context, const QStringList& words);
int runVerify(CliContext& context, const QStringList& words);
int runAccept(CliContext& context, const QStringList& words);
int runCalibrate(CliContext& context, const QStringList& words);
int runHistory(CliContext& context, const QStringList& words);
int runCertificate(CliContext& context, const QStringList& words);

// Port list as the window shows it: system ports plus the settings' extra
// paths, then the network ports.
QStringList cliPortList(const CliContext& context);

} // namespace velt
