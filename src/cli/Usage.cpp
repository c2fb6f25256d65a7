/*
 * Writes the shared usage text: to stderr with the usage exit status for a wrong command line, or
 * to stdout for a help request.
 */
#include "cli/CliArgs.h"
#include "cli/CommandDocs.h"

#include <cstdio>

namespace velt {

namespace {

void writeUsage(std::FILE* stream)
{
    std::fputs(usageText().toUtf8().constData(), stream);
}

} // namespace

int printUsage()
{
    writeUsage(stderr);
    return kUsageExit;
}

int printHelp()
{
    writeUsage(stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace velt
