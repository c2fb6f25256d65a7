#pragma once

#include "shell/DeviceDescription.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstdint>
#include <span>

namespace velt::sim {

// Model codes of the simulated devices: the device kinds 0-4, plus 41 for the
// four-channel XX variant (kind 1 with its longer parameter memory).
constexpr int kModelXX = 41;

// Type of one numeric field of a simulated memory block (little-endian).
enum class FieldType : std::uint8_t { U8, I8, U16, I16, U32, F32 };

// One initial value of a memory block: count fields of one type starting at
// offset, each stride bytes after the previous, the i-th holding value + i*step.
struct FieldInit {
    std::uint16_t offset = 0;
    FieldType type = FieldType::U8;
    double value = 0.0;
    std::uint8_t count = 1;
    std::uint8_t stride = 0;
    double step = 0.0;
};

// Everything the simulator knows about one device model: its identity, the
// segment starts of its parameter memory, the sizes of its other memory
// spaces and the initial field values of its parameter and measurement blocks.
struct SimModel {
    int code = 0; // 0-4 or kModelXX
    DeviceKind kind = DeviceKind::TwoChannel;
    const char* family = "";  // text the program cuts out of the version
    const char* version = ""; // firmware version text (reply to command 254)
    int temperatureValue = 0; // N of the value request ":ADDR;1;N;" that reads the temperature
    std::span<const std::uint16_t> segmentStarts;
    int parameterSize = 0;           // total size of the parameter memory (space 0)
    int notesSize = 0;               // sealed notes block in space 2; 0 = no notes memory
    int measurementSize = 0;         // measurement block (space 1)
    std::uint8_t speedIndexMask = 0; // bits of offset 10 that hold the speed index
    std::span<const std::span<const FieldInit>> parameterFields;
    std::span<const FieldInit> measurementFields;
    std::span<const FieldInit> notesFields;              // settings kept in space 2 after the sealed notes
    std::span<const std::uint16_t> measuredValueOffsets; // float32 measured value per channel in space 1
    std::uint16_t measurementTemperatureOffset = 0;      // int8 device temperature in space 1
};

// The model for a code (0-4 or kModelXX); nullptr for any other code.
const SimModel* findModel(int code);

// Every model, kinds 0-4 then the XX variant.
std::span<const SimModel> allModels();

// Size of the physical notes space (space 2) of every model that has notes;
// the XX variant keeps three further settings after its sealed block.
constexpr int kNotesSpaceSize = 256;
// Size of the scratch space 3.
constexpr int kScratchSpaceSize = 256;

// Checksum width of the model's memory blocks (1 or 2 bytes).
inline int checksumWidthOf(const SimModel& model)
{
    return checksumWidth(model.kind);
}

// Stores the block checksum of block[start, end - w) into its last w bytes,
// least significant byte first.
void sealBlock(QByteArray& block, qsizetype start, qsizetype end, DeviceKind kind);

// True when the w bytes ending the block [start, end) hold its checksum.
bool blockSealed(const QByteArray& block, qsizetype start, qsizetype end, DeviceKind kind);

// Writes one field value at an offset of a block, little-endian.
void putField(QByteArray& block, qsizetype offset, FieldType type, double value);

} // namespace velt::sim
