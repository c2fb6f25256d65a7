#include "link/NetworkPort.h"

#include <algorithm>

namespace velt {

namespace {

constexpr QLatin1StringView kRfc2217Prefix("rfc2217://");
constexpr QLatin1StringView kTcpPrefix("tcp://");

} // namespace

QString NetworkAddress::hostAndPort() const
{
    // A host containing a colon is put back in brackets so the result parses again: host "::1"
    // with port 2001 gives "[::1]:2001".
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shownHost + QLatin1Char(':') + QString::number(port);
}

bool isNetworkPortName(const QString& name)
{
    return name.startsWith(kRfc2217Prefix, Qt::CaseInsensitive) || name.startsWith(kTcpPrefix, Qt::CaseInsensitive);
}

std::optional<NetworkAddress> parseNetworkPort(const QString& name)
{
    NetworkAddress address;
    QString rest;
    if (name.startsWith(kRfc2217Prefix, Qt::CaseInsensitive)) {
        address.scheme = NetworkScheme::Rfc2217;
        rest = name.mid(kRfc2217Prefix.size());
    } else if (name.startsWith(kTcpPrefix, Qt::CaseInsensitive)) {
        address.scheme = NetworkScheme::RawTcp;
        rest = name.mid(kTcpPrefix.size());
    } else {
        return std::nullopt;
    }
    QString portText;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        // The closing bracket must be followed directly by a colon, so "[::1]2001" and "[::1]"
        // both fail here; an empty port after the colon fails later on digitsOnly.
        if (close < 0 || rest.mid(close + 1, 1) != QStringLiteral(":")) {
            return std::nullopt;
        }
        address.host = rest.mid(1, close - 1);
        portText = rest.mid(close + 2);
    } else {
        // The split is made at the last colon, and a host that still holds a colon is refused, so
        // "a:b:23" fails instead of yielding host "a:b".
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon < 0) {
            return std::nullopt;
        }
        address.host = rest.left(colon);
        portText = rest.mid(colon + 1);
        if (address.host.contains(QLatin1Char(':'))) {
            return std::nullopt; // an IPv6 address goes in brackets
        }
    }
    bool ok = false;
    const uint port = portText.toUInt(&ok, 10);
    // digitsOnly limits the port to plain decimal digits, so signs and other characters fail
    // whatever toUInt makes of them; 0 and values above 65535 are refused before the narrowing
    // cast.
    const bool digitsOnly = !portText.isEmpty() && std::all_of(portText.cbegin(), portText.cend(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    const bool hostOk = !address.host.isEmpty() && !address.host.contains(QLatin1Char('/')) &&
                        !address.host.contains(QLatin1Char(' ')) && !address.host.contains(QLatin1Char('['));
    if (!ok || !digitsOnly || port == 0 || port > 65535 || !hostOk) {
        return std::nullopt;
    }
    address.port = static_cast<quint16>(port);
    return address;
}

} // namespace velt
