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
               "           [--wire ADDRESS:CHANNEL[:unplugged]]... [--tuned]\n"
               "      serve simulated devices on a pseudo-terminal linked at PATH (--tuned: the wired\n"
               "      devices well calibrated; :unplugged: that input reads as not connected)\n"
               "  calibrator identify|measure|generate MA --port PORT [--speed BAUD] [--address A]\n"
               "      identify the calibrator, print what it measures (mA) or key in an output current\n"
               "  memory-read --port PORT [--speed BAUD] [--address A]\n"
               "      read the whole device memory and print NAME=VALUE per control\n"
               "  memory-save --port PORT [--speed BAUD] [--address A] FILE\n"
               "  memory-load --port PORT [--speed BAUD] [--address A] FILE\n"
               "      save the device memory to FILE.bin, or write FILE.bin into the device\n"
               "  connection-write --port PORT [--speed BAUD] [--address A] --new-address A --new-speed BAUD\n"
               "      store a new network address and line speed in the device\n"
               "  page-read --port PORT [--speed BAUD] [--address A] PAGE [TARGET]\n"
               "  page-write --port PORT [--speed BAUD] [--address A] PAGE [TARGET] NAME=VALUE...\n"
               "      read a page (header, params, relays, indication, other, adc, dac, tcorr,\n"
               "      manual) or set its controls and write it; params takes TARGET --channel N\n"
               "      (page N) or --input I --output O (the combined panel of the channel matrix);\n"
               "      dac takes --channel N (output N); the relay table's cells are\n"
               "      named btn_ROW_COLUMN and ed_ROW_COLUMN\n"
               "  factory-settings --port PORT [--speed BAUD] [--address A]\n"
               "      write the factory settings (address 1 at 9600 bit/s afterwards) and read the memory back\n"
               "  readings --port PORT [--speed BAUD] [--address A] --cycles N [--period SECONDS]\n"
               "           [--archive FILE] [--add-date]\n"
               "      poll the live readings N times, one tab-separated row per cycle (Ctrl+C stops)\n"
               "  verify|accept --port PORT [--speed BAUD] [--address A] --calibrator-port PORT\n"
               "           [--calibrator-speed BAUD] [--calibrator-address A] --channel N\n"
               "           [--modes adc,05,020,420] [--class 0.1] [--coef07] [--report FILE] [--yes|--no]\n"
               "      verify a channel (accept: the acceptance test of output channel N), print the run log,\n"
               "      NAME=VALUE per result field filled and the conclusion; exit 0 when every checked\n"
               "      path passed, 3 when one failed; --yes ends the run at the first failed step, --no\n"
               "      repeats a failed step up to 3 times; Ctrl+C ends the run with the device restored (130)\n"
               "  calibrate adc|dac|all --port PORT [--speed BAUD] [--address A] --calibrator-port PORT\n"
               "           [--calibrator-speed BAUD] [--calibrator-address A] --channel N [--modes 05,420]\n"
               "           [--temperature T] [--yes|--no]\n"
               "      calibrate an input (adc), an output in its modes (dac) or both (all) against the\n"
               "      calibrator; the run log on stdout, questions answered by --yes/--no (a failed step\n"
               "      always ends the run); exit 0 when the device passed; Ctrl+C, SIGTERM or SIGHUP end\n"
               "      the run with the device's parameters restored (exit 130)\n",
               stderr);
    return kUsageExit;
}

} // namespace velt
