#pragma once

#include "cli/CliArgs.h"
#include "shell/Settings.h"

namespace velt {

class Operator;

// What every command gets: the settings file in force and the operator that
// prints messages and answers questions.
struct CliContext {
    Settings settings;
    Operator& op;
};

int runPorts(CliContext& context, CliArgs& args);
int runExchange(CliContext& context, CliArgs& args);
int runSimulate(CliContext& context, CliArgs& args);
int runIdentify(CliContext& context, CliArgs& args);
int runSearch(CliContext& context, CliArgs& args);

// Port list as the window shows it: system ports plus the settings' extra paths.
QStringList cliPortList(const Settings& settings);

} // namespace velt
