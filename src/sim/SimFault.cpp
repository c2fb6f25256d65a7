/*
 * Applies injected faults to replies that are already built: faultApplies decides whether a fault
 * is used on this request, and applyFault rewrites, cuts or drops the reply. A reply is handled as
 * text whose checksum field follows the last ';' and ends in a CR.
 */
#include "sim/SimFault.h"

#include "link/Frame.h"

#include <algorithm>

namespace velt::sim {

namespace {
// The requests WriteStatusOne waits for: the block write and the two closing commands.
constexpr int kWriteCommands[] = {43, 44, 11};

QByteArray withWrongChecksum(const QByteArray& reply)
{
    // Keeps everything up to and including the last ';', recomputes the checksum over it and adds
    // one, kept to 16 bits.
    const qsizetype lastSemicolon = reply.lastIndexOf(';');
    const QByteArray prefix = reply.left(lastSemicolon + 1);
    const auto wrong = static_cast<std::uint16_t>(ksum(prefix) + 1);
    return prefix + QByteArray::number(wrong) + '\r';
}
} // namespace

bool faultApplies(const Fault& fault, const SimRequest& request)
{
    if (fault.kind != FaultKind::WriteStatusOne) {
        return true;
    }
    return std::find(std::begin(kWriteCommands), std::end(kWriteCommands), request.command) != std::end(kWriteCommands);
}

std::optional<QByteArray> applyFault(const Fault& fault, const QByteArray& reply)
{
    // Read before the switch, so the ErrorField and WriteStatusOne replacements go out under the
    // responder's address.
    const int stationAddress = replyAddress(reply).toInt();
    switch (fault.kind) {
    case FaultKind::Silence:
        return std::nullopt;
    case FaultKind::GarbageBeforeBang:
        return kGarbageBytes + reply;
    case FaultKind::WrongChecksum:
        return withWrongChecksum(reply);
    case FaultKind::NoCr:
        return reply.endsWith('\r') ? reply.chopped(1) : reply;
    case FaultKind::ErrorField:
        return buildReply(stationAddress, {'$' + QByteArray::number(fault.code)});
    case FaultKind::WriteStatusOne:
        return buildReply(stationAddress, {QByteArrayLiteral("$1")});
    case FaultKind::Garbled:
        return kGarbageBytes + withWrongChecksum(reply);
    }
    return reply;
}

} // namespace velt::sim
