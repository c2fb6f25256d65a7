#include "sim/SimModel.h"

#include "link/Frame.h"
#include "shell/DeviceDescription.h"

#include <bit>
#include <cmath>

namespace velt::sim {

namespace {

using F = FieldType;

// Segment starts of each parameter memory layout.
constexpr std::uint16_t kStartsVelt2[] = {0, 9, 57, 69, 87};
constexpr std::uint16_t kStartsVelt4[] = {0, 9, 12, 29, 62, 132, 154};
constexpr std::uint16_t kStartsVelt4XX[] = {0, 9, 12, 29, 62, 132, 154, 162};
constexpr std::uint16_t kStartsVelt1[] = {0, 9, 23, 36, 45, 49, 70, 85}; // also the indicator's
constexpr std::uint16_t kStartsVelt1_12[] = {0, 9, 14, 22, 31, 43, 51, 62, 109, 120, 137};

// Header: serial number 42 of type 05 in hyphen form, made on 15.03.2024. The
// date starts at offset 4 on the CRC kinds and at offset 5 on the byte-sum kinds.
constexpr FieldInit kHeaderDateAt4[] = {{0, F::U32, 172053}, {4, F::U8, 15}, {5, F::U8, 3}, {6, F::U8, 24}};
constexpr FieldInit kHeaderDateAt5[] = {{0, F::U32, 172053}, {5, F::U8, 15}, {6, F::U8, 3}, {7, F::U8, 24}};

// Two-channel converter: 2 digits, 4-20 mA outputs, ranges 0..100, calibrated.
constexpr FieldInit kVelt2Fields[] = {
    {10, F::U8, 0x90},              // NumChars ch 1 = 2 (bits 3-5), ch 2 = 2 (low bits in 6-7)
    {11, F::U8, 0x33},              // Rezhim ch 1 and ch 2 = 4-20 mA
    {12, F::U8, 0x21},              // OtobrVelichina ch 1 = 1, ch 2 = 2
    {13, F::U8, 5, 2, 1},           // NumUsred
    {15, F::F32, 0, 2, 8},          // InputMin
    {19, F::F32, 100, 2, 8},        // InputMax
    {31, F::F32, 0, 2, 8},          // OutputMin
    {35, F::F32, 100, 2, 8},        // OutputMax
    {47, F::F32, 3.6, 2, 4},        // ObrivCurrent
    {57, F::I16, 120, 2, 4, -40},   // NullDreyf
    {59, F::I16, 20000, 2, 4, 100}, // ScaleCorr
    {65, F::I8, 2},                 // NullDreyfT
    {66, F::I8, -3},                // ScaleCorrT1
    {69, F::U16, 100, 2, 8, 10},    // NullDreif05
    {71, F::U16, 30000, 2, 8, 100}, // MasKoef05
    {73, F::U16, 6500, 2, 8, -20},  // NullDreif420
    {75, F::U16, 30000, 2, 8, -50}, // MasKoef420
    {87, F::I8, 25},                // GradTpart
    {88, F::I8, -40},               // Tmin
    {89, F::I8, 70},                // Tmax
    {90, F::I8, 1, 2, 2},           // AdcK1, DacK1
    {91, F::I8, 2, 2, 2},           // AdcK2, DacK2
};

// Four-channel converter.
constexpr FieldInit kVelt4Fields[] = {
    {12, F::I16, 120, 4, 4, 5},     // NullDreyf ch 1-4
    {14, F::I16, 20000, 4, 4, 50},  // ScaleCorr
    {29, F::U16, 100, 4, 8, 10},    // NullDreif05
    {31, F::U16, 30000, 4, 8, 100}, // MasKoef05
    {33, F::U16, 6500, 4, 8, -20},  // NullDreif420
    {35, F::U16, 30000, 4, 8, -50}, // MasKoef420
    {62, F::F32, 0, 4, 16},         // InputMin
    {66, F::F32, 100, 4, 16},       // InputMax
    {70, F::F32, 0, 4, 16},         // OutputMin
    {74, F::F32, 100, 4, 16},       // OutputMax
    {127, F::U8, 5, 4, 1},          // NumUsred
    {132, F::U8, 3, 4, 1},          // Rezhim 4-20 mA
    {137, F::F32, 3.6, 4, 4},       // ObrivCurrent
    {154, F::U8, 2, 4, 1},          // NumChars
    {158, F::U8, 3},                // Brightness
    {159, F::U8, 0x0F},             // LEDEn
    {160, F::U8, 0x0F},             // IndEn
};
constexpr FieldInit kVelt4XXFields[] = {
    {162, F::U8, 2}, // ChanelConfig "4 - 4"
    {163, F::U8, 5}, // IndicationTime
};
// The XX variant keeps brightness, indication mode and manual channel after its notes.
constexpr FieldInit kVelt4XXNotesFields[] = {{203, F::U8, 3}, {204, F::U8, 0}, {205, F::U8, 0}};

// One-channel converter T12-11 and indicator: the shared part of the layout.
constexpr FieldInit kVelt1Fields[] = {
    {10, F::U8, 0x20},    // NumChars = 2
    {11, F::U8, 1},       // OtobrVelichina
    {12, F::U8, 5},       // NumUsred
    {13, F::F32, 0},      // InputMin
    {17, F::F32, 100},    // InputMax
    {23, F::F32, 0.5},    // NullDreyf
    {27, F::F32, 1.2},    // ScaleCorr
    {31, F::I8, 1},       // NullDreyfT
    {32, F::I8, -2},      // ScaleCorrT1
    {33, F::I8, 3},       // ScaleCorrT2
    {36, F::I8, 25},      // GradTpart
    {37, F::I8, -40},     // Tmin
    {38, F::I8, 70},      // Tmax
    {39, F::I8, 1, 2, 2}, // AdcK1, DacK1
    {40, F::I8, 2, 2, 2}, // AdcK2, DacK2
    {49, F::F32, 80},     // Level1
    {53, F::F32, 1},      // Histeresis1
    {57, F::U8, 0x02},    // RelayMode1: above setpoint 1
    {58, F::F32, 20},     // Level2
    {62, F::F32, 1},      // Histeresis2
    {66, F::U8, 0x04},    // RelayMode2: below setpoint 2
    {67, F::U8, 3},       // Mazhoriki
};
// Output settings and output calibration: the converter only.
constexpr FieldInit kVelt1OutputFields[] = {
    {70, F::U8, 3},      // Rezhim 4-20 mA
    {71, F::F32, 0},     // OutputMin
    {75, F::F32, 100},   // OutputMax
    {79, F::F32, 3.6},   // ObrivCurrent
    {85, F::U16, 100},   // NullDreif05
    {87, F::U16, 30000}, // MasKoef05
    {89, F::U16, 6500},  // NullDreif420
    {91, F::U16, 30000}, // MasKoef420
};

// One-input, two-output converter T12-12.
constexpr FieldInit kVelt1_12Fields[] = {
    {14, F::U8, 10},                 // NumUsred, tenths of a second
    {15, F::U8, 0x02},               // NumChars = 2
    {16, F::U8, 1},                  // OtobrVelichina
    {17, F::U8, 5},                  // LCDBrightness
    {18, F::U8, 5},                  // LEDsBrightness
    {22, F::F32, 0},                 // InputMin
    {26, F::F32, 100},               // InputMax
    {31, F::F32, 0.5},               // NullDreyf
    {35, F::F32, 1.2},               // ScaleCorr
    {39, F::I8, 1},                  // NullDreyfT
    {40, F::I8, -2},                 // ScaleCorrT1
    {41, F::I8, 3},                  // ScaleCorrT2
    {43, F::I8, 25},                 // GradTpart
    {44, F::I8, -40},                // Tmin
    {45, F::I8, 70},                 // Tmax
    {46, F::I8, 1, 2, 2},            // AdcK1, DacK1
    {47, F::I8, 2, 2, 2},            // AdcK2, DacK2
    {62, F::F32, 20, 4, 9, 20},      // Level of setpoints 1-4
    {66, F::F32, 1, 4, 9},           // Histeresis
    {70, F::U8, 1, 4, 9},            // LevelMode
    {98, F::U8, 0x01},               // relay 1 on setpoint 1
    {100, F::U8, 0x04},              // relay 2 on setpoint 2
    {102, F::U8, 0x10},              // relay 3 on setpoint 3
    {104, F::U8, 0x40},              // relay 4 on setpoint 4
    {106, F::U8, 5},                 // NewMazhoriki
    {109, F::U8, 3, 2, 5},           // Rezhim of outputs 1 and 2
    {110, F::F32, 3.6, 2, 5},        // ObrivCurrent
    {120, F::F32, 0, 2, 8},          // OutputMin
    {124, F::F32, 100, 2, 8},        // OutputMax
    {137, F::U16, 100, 2, 8, 10},    // NullDreif05
    {139, F::U16, 30000, 2, 8, 100}, // MasKoef05
    {141, F::U16, 6500, 2, 8, -20},  // NullDreif420
    {143, F::U16, 30000, 2, 8, -50}, // MasKoef420
};

constexpr std::span<const FieldInit> kVelt2Blocks[] = {kHeaderDateAt4, kVelt2Fields};
constexpr std::span<const FieldInit> kVelt4Blocks[] = {kHeaderDateAt5, kVelt4Fields};
constexpr std::span<const FieldInit> kVelt4XXBlocks[] = {kHeaderDateAt5, kVelt4Fields, kVelt4XXFields};
constexpr std::span<const FieldInit> kVelt1Blocks[] = {kHeaderDateAt4, kVelt1Fields, kVelt1OutputFields};
constexpr std::span<const FieldInit> kT5Blocks[] = {kHeaderDateAt4, kVelt1Fields};
constexpr std::span<const FieldInit> kVelt1_12Blocks[] = {kHeaderDateAt5, kVelt1_12Fields};

// Measurement blocks (space 1); the temperature byte is filled from the configuration.
constexpr FieldInit kMeasureVelt2[] = {
    {1, F::F32, 12.5}, {5, F::F32, 47.25}, {10, F::I16, 5210}, {12, F::I16, 13480}, {14, F::U16, 2870}};
constexpr FieldInit kMeasureVelt4[] = {{6, F::F32, 12.5, 4, 4, 12.5}, {22, F::I16, 4000, 4, 2, 1000}};
constexpr FieldInit kMeasureVelt1[] = {{0, F::U8, '0'}, {1, F::F32, 42.5}, {6, F::F32, 1234.5}, {10, F::U16, 2870}};

constexpr std::uint16_t kValueOffsetsVelt2[] = {1, 5};
constexpr std::uint16_t kValueOffsetsVelt4[] = {6, 10, 14, 18};
constexpr std::uint16_t kValueOffsetsVelt1[] = {1};

constexpr SimModel kModels[] = {
    {0,
     DeviceKind::TwoChannel,
     "1",
     "V5161.3",
     2,
     kStartsVelt2,
     96,
     0,
     17,
     0x07,
     kVelt2Blocks,
     kMeasureVelt2,
     {},
     kValueOffsetsVelt2,
     9},
    {1,
     DeviceKind::FourChannel,
     "4x",
     "V5164x.2",
     5,
     kStartsVelt4,
     162,
     256,
     31,
     0x07,
     kVelt4Blocks,
     kMeasureVelt4,
     {},
     kValueOffsetsVelt4,
     30},
    {2,
     DeviceKind::OneChannel11,
     "6",
     "V5166.3",
     1,
     kStartsVelt1,
     97,
     256,
     12,
     0x07,
     kVelt1Blocks,
     kMeasureVelt1,
     {},
     kValueOffsetsVelt1,
     5},
    {3,
     DeviceKind::Indicator,
     "5",
     "V5165.0",
     1,
     kStartsVelt1,
     97,
     256,
     12,
     0x07,
     kT5Blocks,
     kMeasureVelt1,
     {},
     kValueOffsetsVelt1,
     5},
    {4,
     DeviceKind::OneChannel12,
     "7",
     "V5167.1",
     1,
     kStartsVelt1_12,
     154,
     256,
     15,
     0x0F,
     kVelt1_12Blocks,
     kMeasureVelt1,
     {},
     kValueOffsetsVelt1,
     5},
    {kModelXX, DeviceKind::FourChannel, "41", "V51641.1", 5, kStartsVelt4XX, 165, 201, 31, 0x07, kVelt4XXBlocks,
     kMeasureVelt4, kVelt4XXNotesFields, kValueOffsetsVelt4, 30},
};

template <typename T> void putLittleEndian(QByteArray& block, qsizetype offset, T bits)
{
    for (qsizetype i = 0; i < static_cast<qsizetype>(sizeof(T)); ++i) {
        block[offset + i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
    }
}

} // namespace

const SimModel* findModel(int code)
{
    for (const SimModel& model : kModels) {
        if (model.code == code) {
            return &model;
        }
    }
    return nullptr;
}

std::span<const SimModel> allModels()
{
    return kModels;
}

void sealBlock(QByteArray& block, qsizetype start, qsizetype end, DeviceKind kind)
{
    const int w = checksumWidth(kind);
    const std::uint16_t sum = ksumBlock(block.mid(start, end - w - start), kind);
    block[end - w] = static_cast<char>(sum & 0xFF);
    if (w == 2) {
        block[end - 1] = static_cast<char>(sum >> 8);
    }
}

bool blockSealed(const QByteArray& block, qsizetype start, qsizetype end, DeviceKind kind)
{
    const int w = checksumWidth(kind);
    std::uint16_t stored = static_cast<std::uint8_t>(block.at(end - w));
    if (w == 2) {
        stored = static_cast<std::uint16_t>(stored | (static_cast<std::uint8_t>(block.at(end - 1)) << 8));
    }
    return stored == ksumBlock(block.mid(start, end - w - start), kind);
}

void putField(QByteArray& block, qsizetype offset, FieldType type, double value)
{
    const auto whole = static_cast<long long>(std::llround(value));
    switch (type) {
    case FieldType::U8:
    case FieldType::I8:
        putLittleEndian(block, offset, static_cast<std::uint8_t>(whole));
        break;
    case FieldType::U16:
    case FieldType::I16:
        putLittleEndian(block, offset, static_cast<std::uint16_t>(whole));
        break;
    case FieldType::U32:
        putLittleEndian(block, offset, static_cast<std::uint32_t>(whole));
        break;
    case FieldType::F32:
        putLittleEndian(block, offset, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
        break;
    }
}

} // namespace velt::sim
