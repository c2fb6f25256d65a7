#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace velt {

// A serial port the system reports: its name ("ttyUSB0") and its device
// path ("/dev/ttyUSB0").
struct SystemPort {
    QString name;
    QString location;
};

// The port list: the system's ports by name plus the extra names, each port
// once, sorted as plain text (COM10 before COM2). Names are compared exactly
// (device paths differ by letter case); an extra name equal to a system
// port's name or device path is that port.
QStringList mergePortList(const QList<SystemPort>& systemPorts, const QStringList& extraNames);

// The serial ports the system has now. Slow on some machines (a few hundred
// milliseconds under load): the window asks for them off its own thread.
QList<SystemPort> systemSerialPorts();

// The same for the serial ports the system has now.
QStringList buildPortList(const QStringList& extraNames);

} // namespace velt
