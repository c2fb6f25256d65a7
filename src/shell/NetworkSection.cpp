/*
 * Reads the two network keys of [Connection] as raw text.
 */
#include "shell/NetworkSection.h"

#include "shell/IniFile.h"

namespace velt {

QString networkSectionName()
{
    return QStringLiteral("Connection");
}

QString networkPortsKey()
{
    return QStringLiteral("NetworkPorts");
}

NetworkSectionText readNetworkSection(const IniFile& ini)
{
    NetworkSectionText text;
    // A missing key reads as an empty string, and asking also marks the key as consulted in the
    // IniFile.
    text.ports = ini.value(networkSectionName(), networkPortsKey()).value_or(QString());
    text.delay = ini.value(networkSectionName(), QStringLiteral("NetworkDelay")).value_or(QString());
    return text;
}

} // namespace velt
