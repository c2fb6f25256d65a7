#include "device/NetworkSettings.h"

#include "device/MemoryAccess.h"
#include "device/MemoryImage.h"
#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/LineSpeeds.h"
#include "shell/Operator.h"

#include <array>

namespace velt {

namespace {

constexpr int kConnectionOffset = 9;

// Per kind: bytes rewritten from offset 9 (checksum included) and whether
// they are read from the device first.
struct ConnectionSegment {
    int length;
    bool readFirst;
};
constexpr std::array<ConnectionSegment, kDeviceKindCount> kSegments{{
    {48, true},
    {3, false},
    {14, true},
    {14, true},
    {5, true},
}};

} // namespace

bool connectionWrite(Exchange& exchange, int newAddress, int newSpeedIndex)
{
    DeviceSession& session = exchange.session();
    const DeviceIdentity identity = session.identity();
    const ConnectionSegment segment = kSegments.at(static_cast<std::size_t>(toInt(identity.kind)));
    // A speed index wider than the kind's field would be stored cut to its
    // bits and the device would answer at a speed nobody expects.
    const FieldRow* speedField = findField(identity.kind, identity.familyMajVer, "SpeedIndex");
    if (!speedField || newSpeedIndex < 0 || newSpeedIndex >= (1 << speedField->bitCount)) {
        exchange.op().showMessage(
            QStringLiteral("Прибор не поддерживает скорость %1 бод.").arg(baudOfSpeedIndex(newSpeedIndex)),
            QStringLiteral("Запись параметров подключения прибора"), MessageIcon::Error);
        return false;
    }
    MemoryAccess memory(exchange);
    if (segment.readFirst && !memory.readSegment(kConnectionOffset, segment.length, {0, 50})) {
        exchange.op().setProgress(0);
        return false;
    }
    // Kind 1 is not read first as such, but its reserved bits of offset 10
    // are kept all the same: the segment is read when the image does not
    // hold it from this device.
    const auto setConnection = [&](QByteArray& image) {
        setFieldValue(image, identity.kind, identity.familyMajVer, "NetAddress", 1, newAddress);
        setFieldValue(image, identity.kind, identity.familyMajVer, "SpeedIndex", 1, newSpeedIndex);
        return true;
    };
    if (!memory.editSegments({{kConnectionOffset, segment.length}}, setConnection)) {
        exchange.op().setProgress(0);
        return false;
    }
    const ProgressRange write = segment.readFirst ? ProgressRange{50, 100} : ProgressRange{0, 100};
    if (!memory.writeSegment(kConnectionOffset, segment.length, write, Closing::Close44)) {
        exchange.op().setProgress(0);
        return false;
    }
    session.connectionSpeedIndex = newSpeedIndex;
    session.shownSpeedIndex = newSpeedIndex;
    session.address = newAddress;
    return true;
}

} // namespace velt
