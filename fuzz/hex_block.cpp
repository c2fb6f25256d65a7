// Hex text of a memory block as a device sends it: decoded when it is whole
// upper-case hex and then encoded back to the very same text; any bytes
// encode to hex that decodes back to them.
#include "FuzzSupport.h"

#include "link/Frame.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzz::bytesOf(data, size);
    if (const auto bytes = hexTextToBytes(input)) {
        fuzz::require(bytes->size() * 2 == input.size() && bytesToHexText(*bytes) == input,
                      "decoded hex does not encode back to its text", QString::fromLatin1(input));
    }
    const auto back = hexTextToBytes(bytesToHexText(input));
    fuzz::require(back && *back == input, "encoded bytes do not decode back", QString::fromLatin1(input.toHex()));
    for (const DeviceKind kind : {DeviceKind::TwoChannel, DeviceKind::FourChannel, DeviceKind::OneChannel11,
                                  DeviceKind::Indicator, DeviceKind::OneChannel12}) {
        ksumBlock(input, kind);
    }
    return 0;
}
