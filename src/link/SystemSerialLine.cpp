#include "link/LinuxSerialLine.h"
#include "link/NetworkLine.h"
#include "link/QtSerialLine.h"
#include "link/SerialLine.h"

namespace velt {

// On Linux a lean termios line: opening a port for every exchange costs
// QSerialPort a lock file written to disk and a dozen terminal settings
// calls each time. Elsewhere QSerialPort.
// A network port name gets a line with a session of its own; a program that
// keeps network sessions across exchanges makes its lines with NetworkLines.
std::unique_ptr<SerialLine> makeSystemSerialLine(const QString& portName)
{
    if (isNetworkPortName(portName)) {
        return makeStandaloneNetworkLine(portName, kDefaultNetworkDelayMs);
    }
#ifdef Q_OS_LINUX
    return std::make_unique<LinuxSerialLine>();
#else
    return std::make_unique<QtSerialLine>();
#endif
}

} // namespace velt
