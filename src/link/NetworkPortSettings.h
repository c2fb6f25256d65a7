#pragma once

#include "link/NetworkPort.h"

#include <QString>
#include <QStringList>

namespace velt {

// The network ports of [Connection]: NetworkPorts= lists the ports to offer
// after the local ones (separated by ";"), NetworkDelay= the allowance in ms
// every reply time-out of a network port gets (0-10000).
struct NetworkPortSettings {
    QStringList ports;
    int delayMs = kDefaultNetworkDelayMs;
};

// As the settings file at path holds them; a missing file or key gives the
// defaults, a delay that is no number in range the default.
NetworkPortSettings readNetworkPortSettings(const QString& settingsPath);

// Adds a network port to NetworkPorts= of the file, which is replaced whole.
// False with the reason when the name is not a network port name or the file
// cannot be written; adding a port already listed changes nothing.
bool addNetworkPort(const QString& settingsPath, const QString& portName, QString* error);

// Port list order: the local ports as they come, then the network ports not
// already among them.
QStringList withNetworkPorts(const QStringList& localPorts, const QStringList& networkPorts);

} // namespace velt
