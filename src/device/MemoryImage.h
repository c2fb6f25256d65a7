#pragma once

#include "shell/DeviceKind.h"
#include "shell/MemoryLayout.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

namespace velt {

// How a field is stored (little-endian; Bits: a bit range of one byte).
enum class FieldType : std::uint8_t { U8, I8, U16, I16, U32, F32, Bits };

// How a field is shown in its control.
enum class Display : std::uint8_t {
    None,       // not shown by any control
    Float5,     // general format, 5 significant digits
    Float6,     // general format, 6 significant digits (setpoints, hystereses)
    Int,        // decimal
    PlusOne,    // decimal, value + 1 (brightness)
    Index,      // item index of a combo box
    Units,      // item index of the units combo (one less above 1 for family "2")
    Check,      // check box: 0 or 1
    Tenths,     // value x 0.1 unless the count flag is set, then the count
    RelayLinks, // relay behaviour byte: speed buttons, sensor break, forced on
    Radio,      // ChanelConfig: one of rb14, rb24, rb44
};

// One field of a layout. A field that exists per channel is one row with
// its channel count; channel c sits (c - firstChannel) strides further, in
// bytes (stride) or, for bits of one byte, in bits (bitStride).
struct FieldRow {
    const char* name;    // the device's own field name
    const char* control; // object name of its control, channel number appended when numbered
    std::uint16_t offset;
    FieldType type;
    std::uint8_t bitLow = 0;   // Bits: lowest bit
    std::uint8_t bitCount = 0; // Bits: width
    std::uint8_t channels = 0; // 0: one field without a number; n: channels firstChannel..
    std::uint8_t firstChannel = 1;
    std::uint8_t stride = 0;
    std::uint8_t bitStride = 0;
    Display display = Display::None;
    // A bit field whose high bits sit in another byte (kind 0's NumChars ch 2).
    std::uint16_t highOffset = 0;
    std::uint8_t highBit = 0;
    std::uint8_t highCount = 0;
    // Tenths: the bit that, when set, says the byte holds a count.
    std::uint16_t countFlagOffset = 0;
    std::uint8_t countFlagBit = 0;

    int lastChannel() const { return channels == 0 ? 1 : firstChannel + channels - 1; }
    int firstIndex() const { return channels == 0 ? 1 : firstChannel; }
};

// Every field of the layout of a device, in memory order.
std::span<const FieldRow> fieldTable(DeviceKind kind, const QString& family);

// The row holding a field of a channel (1 for unnumbered fields); null
// when the layout has no such field.
const FieldRow* findField(DeviceKind kind, const QString& family, const char* name, int channel = 1);

// Byte offset of a field of a channel.
int fieldOffset(const FieldRow& row, int channel);

// Control object name of a field of a channel ("edInputMin2", "chbTire");
// empty for a field no control shows.
QString controlName(const FieldRow& row, int channel);

// Reads and writes a field in place. Bit fields keep the other bits of
// their byte(s); integers are stored truncated to the field's width. A float
// field takes only a value it holds (fieldHolds), an integer field only a
// finite value whose whole part fits 64 bits: anything else is refused with
// false and the image unchanged.
double fieldValue(const QByteArray& image, const FieldRow& row, int channel);
bool setFieldValue(QByteArray& image, const FieldRow& row, int channel, double value);
// Whether the field stores the value as it is: a finite number within its
// type's range (whole numbers for the integer types and bit fields).
bool fieldHolds(const FieldRow& row, double value);

// By name: the value of a field of a channel, nothing when the layout lacks
// it; the write is false when the layout lacks the field or refuses the value.
std::optional<double> fieldValue(const QByteArray& image, DeviceKind kind, const QString& family, const char* name,
                                 int channel = 1);
bool setFieldValue(QByteArray& image, DeviceKind kind, const QString& family, const char* name, int channel,
                   double value);

// Segment checksums: the block checksum of the bytes [start, end - w)
// stored in the last w bytes, least significant byte first.
bool segmentSealed(const QByteArray& bytes, int start, int end, DeviceKind kind);
void sealSegment(QByteArray& bytes, int start, int length, DeviceKind kind);

// The first segment of the layout whose checksum does not match, or nothing.
std::optional<int> firstBadSegment(const QByteArray& bytes, const MemoryLayout& layout);

// Offsets of the date of manufacture (Day, Month, Year): 4-6 on the CRC
// kinds, 5-7 on the byte-sum kinds.
int dayOffset(DeviceKind kind);

} // namespace velt
