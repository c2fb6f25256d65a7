#include "link/LinuxSerialLine.h"
#include "link/QtSerialLine.h"
#include "link/SerialLine.h"

namespace velt {

// On Linux a lean termios line: opening a port for every exchange costs
// QSerialPort a lock file written to disk and a dozen terminal settings
// calls each time. Elsewhere QSerialPort.
std::unique_ptr<SerialLine> makeSystemSerialLine(const QString& portName)
{
    (void)portName;
#ifdef Q_OS_LINUX
    return std::make_unique<LinuxSerialLine>();
#else
    return std::make_unique<QtSerialLine>();
#endif
}

} // namespace velt
