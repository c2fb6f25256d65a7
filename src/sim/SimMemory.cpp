/*
 * Builds the first contents of a simulated device's memory spaces from its model. Each function
 * allocates a zero-filled block of the model's size and writes the model's field tables into it
 * through applyFields and putField. The parameter memory is sealed only after all its bytes are
 * set, so each checksum covers final values.
 */
#include "sim/SimMemory.h"

#include <cmath>

namespace velt::sim {

void applyFields(QByteArray& block, std::span<const FieldInit> fields)
{
    for (const FieldInit& field : fields) {
        for (int i = 0; i < field.count; ++i) {
            // The i-th copy lands stride bytes further on and holds value + i*step; for example
            // {57, I16, 120, 2, 4, -40} writes 120 at 57 and 80 at 61.
            putField(block, field.offset + i * field.stride, field.type, field.value + i * field.step);
        }
    }
}

QByteArray initialParameterMemory(const SimModel& model, int address, int speedIndex)
{
    QByteArray memory(model.parameterSize, '\0');
    for (const auto& fields : model.parameterFields) {
        applyFields(memory, fields);
    }
    constexpr int kNetAddressOffset = 9;
    constexpr int kSpeedOffset = 10;
    memory[kNetAddressOffset] = static_cast<char>(address & 0xFF);
    const auto speedByte = static_cast<std::uint8_t>(memory.at(kSpeedOffset));
    // Only the speedIndexMask bits of offset 10 take the speed index, and the other bits keep what
    // the field tables wrote: the two-channel 0x90 with mask 0x07 and index 3 becomes 0x93.
    memory[kSpeedOffset] = static_cast<char>((speedByte & ~model.speedIndexMask) | (speedIndex & model.speedIndexMask));

    const auto& starts = model.segmentStarts;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // Each segment runs up to the next start and the last one to the end of memory:
        // kStartsVelt2 with size 96 gives [0,9), [9,57), [57,69), [69,87) and [87,96).
        const int end = i + 1 < starts.size() ? starts[i + 1] : model.parameterSize;
        sealBlock(memory, starts[i], end, model.kind);
    }
    return memory;
}

QByteArray initialMeasurementBlock(const SimModel& model, double temperature)
{
    QByteArray block(model.measurementSize, '\0');
    applyFields(block, model.measurementFields);
    putField(block, model.measurementTemperatureOffset, FieldType::I8, std::round(temperature));
    return block;
}

QByteArray initialNotesMemory(const SimModel& model, const QByteArray& text)
{
    // A model with notesSize 0 has no notes space and gets an empty array.
    if (model.notesSize == 0) {
        return {};
    }
    QByteArray notes(kNotesSpaceSize, '\0');
    const int w = checksumWidthOf(model);
    notes.replace(0, std::min<qsizetype>(text.size(), model.notesSize - w), text);
    // replace puts the whole text in place of the first bytes and can lengthen the array; truncate
    // brings it back to kNotesSpaceSize.
    notes.truncate(kNotesSpaceSize);
    sealBlock(notes, 0, model.notesSize, model.kind);
    applyFields(notes, model.notesFields);
    return notes;
}

} // namespace velt::sim
