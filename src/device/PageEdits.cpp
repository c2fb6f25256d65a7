/*
 * Tells which page controls the user edited by comparing their text with a decode of the image,
 * and copies one field's stored bits between two images. PageEdits keeps a reference to the live
 * state and owns the decoded shown state, so the state must outlive it. copyField finds the
 * field's row and offset, then either copies whole bytes or merges only the field's bits into the
 * target bytes.
 */
#include "device/PageEdits.h"

#include "device/MemoryImage.h"

#include <utility>

namespace velt {

PageEdits::PageEdits(const ControlState& state, ControlState shown) : state_(state), shown_(std::move(shown)) {}

bool PageEdits::changed(const QString& name) const
{
    const auto shown = shown_.value(name);
    // The text must match the shown text exactly; a control missing from the shown state is always
    // counted as changed.
    return !shown || state_.text(name) != *shown;
}

bool PageEdits::anyChanged(const QStringList& names) const
{
    for (const QString& name : names) {
        if (changed(name)) {
            return true;
        }
    }
    return false;
}

namespace {

int byteWidth(FieldType type)
{
    switch (type) {
    case FieldType::U8:
    case FieldType::I8:
    case FieldType::Bits:
        return 1;
    case FieldType::U16:
    case FieldType::I16:
        return 2;
    case FieldType::U32:
    case FieldType::F32:
        return 4;
    }
    // A type not listed gives width 0, so no bytes are copied.
    return 0;
}

void copyBits(const QByteArray& from, QByteArray& to, int offset, int low, int count)
{
    // With low=3, count=2 the mask is 0b00011000. Bits outside it keep the target's value, and
    // bits inside it take the source's.
    const auto mask = static_cast<std::uint8_t>(((1u << count) - 1u) << low);
    const auto kept = static_cast<std::uint8_t>(to.at(offset)) & ~mask;
    to[offset] = static_cast<char>(kept | (static_cast<std::uint8_t>(from.at(offset)) & mask));
}

} // namespace

bool copyField(const QByteArray& from, QByteArray& to, DeviceKind kind, const QString& family, const char* name,
               int channel)
{
    const FieldRow* row = findField(kind, family, name, channel);
    if (row == nullptr) {
        return false;
    }
    const int offset = fieldOffset(*row, channel);
    if (row->type != FieldType::Bits) {
        for (int i = 0; i < byteWidth(row->type); ++i) {
            to[offset + i] = from.at(offset + i);
        }
        return true;
    }
    // Each channel's bits sit bitStride bits further on. For example, bitLow 0, stride 2,
    // firstIndex 1 and channel 3 give bit 4.
    copyBits(from, to, offset, row->bitLow + (channel - row->firstIndex()) * row->bitStride, row->bitCount);
    // A field split across bytes also copies its high part, at its own offset and bit, unchanged
    // by the channel.
    if (row->highCount > 0) {
        copyBits(from, to, row->highOffset, row->highBit, row->highCount);
    }
    return true;
}

} // namespace velt
