#pragma once

#include <QString>
#include <optional>

namespace velt {

// How a network port reaches the serial line behind a device server:
// Telnet with the Com Port Control option (the tool sets the line), or raw
// TCP (the server's own line settings hold).
enum class NetworkScheme { Rfc2217, RawTcp };

// A network port name, "rfc2217://HOST:PORT" or "tcp://HOST:PORT" (an IPv6
// address in brackets: "tcp://[::1]:2001").
struct NetworkAddress {
    NetworkScheme scheme = NetworkScheme::Rfc2217;
    QString host;
    quint16 port = 0;

    // "HOST:PORT" for messages.
    QString hostAndPort() const;
};

// True when the name starts with one of the two schemes (letter case aside),
// whether or not the rest of it is well formed.
bool isNetworkPortName(const QString& name);

// The parts of a well-formed network port name; nothing for any other name.
std::optional<NetworkAddress> parseNetworkPort(const QString& name);

// The allowance every reply time-out of a network port gets when the settings
// file gives none: a LAN round trip is well under a millisecond, but device
// servers gather serial bytes into packets for up to a few character times or
// tens of milliseconds (ser2net's default holds up to 20 ms), and a busy
// switch or Wi-Fi link adds jitter of the same order.
constexpr int kDefaultNetworkDelayMs = 50;

} // namespace velt
