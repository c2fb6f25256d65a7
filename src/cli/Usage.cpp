#include "cli/CliArgs.h"

#include <cstdio>

namespace velt {

int printUsage()
{
    std::fputs("usage: velt-orn-cli [--settings FILE] COMMAND ...\n"
               "  ports\n"
               "      list the serial ports, one a line\n"
               "  exchange --port PORT [--speed BAUD] [--calibrator] [--no-retry] [--quiet] BODY\n"
               "      one exchange of the request body BODY (for example \":1;0;\")\n"
               "  identify --port PORT [--speed BAUD] [--address A]\n"
               "      connect to a device and print its identity\n"
               "  search [--port PORT]... [--speed BAUD]... [--addresses MIN-MAX]\n"
               "      search for devices\n"
               "  simulate --link PATH [--device KIND:ADDRESS:BAUD]... [--calibrator ADDRESS:BAUD[:MODEL]]\n"
               "           [--wire ADDRESS:CHANNEL]\n"
               "      serve simulated devices on a pseudo-terminal linked at PATH\n"
               "  calibrator identify|measure|generate MA --port PORT [--speed BAUD] [--address A]\n"
               "      identify the calibrator, print what it measures (mA) or key in an output current\n",
               stderr);
    return kUsageExit;
}

} // namespace velt
