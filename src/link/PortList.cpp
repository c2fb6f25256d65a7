/*
 * Merges the ports QSerialPortInfo reports with names kept elsewhere into one sorted list, each
 * name once; buildPortList just feeds the current system ports to mergePortList.
 */
#include "link/PortList.h"

#include <QSerialPortInfo>

#include <algorithm>

namespace velt {

QStringList mergePortList(const QList<SystemPort>& systemPorts, const QStringList& extraNames)
{
    QStringList names;
    for (const SystemPort& port : systemPorts) {
        names.append(port.name);
    }
    // An extra given as a device path such as /dev/ttyUSB0 matches that port's location and is
    // dropped, so the port is not listed twice.
    const auto isSystemPort = [&systemPorts](const QString& name) {
        return std::any_of(systemPorts.cbegin(), systemPorts.cend(),
                           [&name](const SystemPort& port) { return name == port.name || name == port.location; });
    };
    for (const QString& extra : extraNames) {
        if (!extra.isEmpty() && !isSystemPort(extra)) {
            names.append(extra);
        }
    }
    // Also removes repeats among the system names and among the extras.
    names.removeDuplicates();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseSensitive) < 0; });
    return names;
}

QList<SystemPort> systemSerialPorts()
{
    QList<SystemPort> systemPorts;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        systemPorts.append({info.portName(), info.systemLocation()});
    }
    return systemPorts;
}

QStringList buildPortList(const QStringList& extraNames)
{
    return mergePortList(systemSerialPorts(), extraNames);
}

} // namespace velt
