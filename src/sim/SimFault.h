#pragma once

#include "sim/SimStation.h"

#include <QByteArray>
#include <optional>

namespace velt::sim {

// A fault that spoils one reply on a simulated line.
enum class FaultKind {
    Silence,           // no reply at all
    GarbageBeforeBang, // a few bytes (none of them "!" or CR) before the reply
    WrongChecksum,     // the checksum field is off by one
    NoCr,              // the reply without its terminating CR
    ErrorField,        // the reply is "!ADDR;$n;" + checksum
    WriteStatusOne,    // a write or closing request (43, 44, 11) answers status "$1"
    Garbled,           // garbage before the reply and its checksum off by one
};

struct Fault {
    FaultKind kind = FaultKind::Silence;
    int code = 0; // the n of ErrorField

    static Fault errorField(int n) { return {FaultKind::ErrorField, n}; }
};

// Bytes prepended by GarbageBeforeBang.
inline const QByteArray kGarbageBytes = QByteArrayLiteral("\xFE\x13~?");

// Silence is the lost reply: the device has acted on the request, only its
// answer never reaches the line.

// True when the fault spoils the reply to this request. WriteStatusOne waits
// for a write or closing request; the other faults take the next reply.
bool faultApplies(const Fault& fault, const SimRequest& request);

// The reply after the fault, or nothing for silence. A replaced reply keeps
// the responder's address.
std::optional<QByteArray> applyFault(const Fault& fault, const QByteArray& reply);

} // namespace velt::sim
