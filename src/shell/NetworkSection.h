#pragma once

#include <QString>

namespace velt {

class IniFile;

// The network keys of [Connection] as the file holds them: NetworkPorts= (the
// ports to offer, separated by ";") and NetworkDelay= (ms). The link layer
// gives them their meaning; the settings loader asks for them too, so that
// they count as known keys.
struct NetworkSectionText {
    QString ports;
    QString delay;
};

NetworkSectionText readNetworkSection(const IniFile& ini);

// Where the ports list lives, for the one place that adds a port to it.
QString networkSectionName();
QString networkPortsKey();

} // namespace velt
