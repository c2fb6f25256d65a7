#pragma once

#include "sim/SimModel.h"

#include <QByteArray>

namespace velt::sim {

// The parameter memory (space 0) of a new device of the model: the model's
// field values, its network address and speed index at offsets 9 and 10, and
// every segment sealed with its checksum.
QByteArray initialParameterMemory(const SimModel& model, int address, int speedIndex);

// The measurement block (space 1) with the model's values and the temperature.
QByteArray initialMeasurementBlock(const SimModel& model, double temperature);

// The notes space (space 2): a short text, zeros, the sealed block checksum and
// the settings some models keep after it; empty for a model without notes.
QByteArray initialNotesMemory(const SimModel& model, const QByteArray& text);

// Writes every field of a table into a block.
void applyFields(QByteArray& block, std::span<const FieldInit> fields);

} // namespace velt::sim
