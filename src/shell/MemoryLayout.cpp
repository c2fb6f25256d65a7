/*
 * Maps a device kind and family to its parameter-memory segment table, and derives the sizes built
 * on it: the image array, the notes block and the memory file. memoryLayout picks the XX row for
 * four-channel XX families and otherwise indexes the table by the kind's number. memoryFileSize
 * adds the notes bytes to that layout's total.
 */
#include "shell/MemoryLayout.h"

#include "shell/DeviceDescription.h"

#include <algorithm>
#include <array>

namespace velt {

namespace {

constexpr std::uint16_t kStartsVelt2[] = {0, 9, 57, 69, 87};
constexpr std::uint16_t kStartsVelt4[] = {0, 9, 12, 29, 62, 132, 154};
constexpr std::uint16_t kStartsVelt4Xx[] = {0, 9, 12, 29, 62, 132, 154, 162};
constexpr std::uint16_t kStartsVelt1[] = {0, 9, 23, 36, 45, 49, 70, 85};
constexpr std::uint16_t kStartsVelt1_12[] = {0, 9, 14, 22, 31, 43, 51, 62, 109, 120, 137};

// The first five rows are found by toInt(kind), so their order must match the kinds' numbers;
// OneChannel11 and Indicator share one segment table.
constexpr std::array<MemoryLayout, 6> kLayouts{{
    {"t_EEPROMOffsetsVELT2", DeviceKind::TwoChannel, kStartsVelt2, 96},
    {"t_EEPROMOffsetsVELT4", DeviceKind::FourChannel, kStartsVelt4, 162},
    {"t_EEPROMOffsetsVELT1", DeviceKind::OneChannel11, kStartsVelt1, 97},
    {"t_EEPROMOffsetsT5", DeviceKind::Indicator, kStartsVelt1, 97},
    {"t_EEPROMOffsetsVELT1_12", DeviceKind::OneChannel12, kStartsVelt1_12, 154},
    {"t_EEPROMOffsetsVELT4_XX", DeviceKind::FourChannel, kStartsVelt4Xx, 165},
}};
constexpr std::size_t kXxLayout = 5;

// The image arrays the window keeps, one per kind.
constexpr std::array<int, kDeviceKindCount> kImageSizes{96, 165, 107, 107, 154};

} // namespace

const MemoryLayout& memoryLayout(DeviceKind kind, const QString& family)
{
    if (kind == DeviceKind::FourChannel && isXxFamily(family)) {
        return kLayouts[kXxLayout];
    }
    return kLayouts.at(static_cast<std::size_t>(toInt(kind)));
}

std::span<const MemoryLayout> allMemoryLayouts()
{
    return kLayouts;
}

int imageSize(DeviceKind kind)
{
    return kImageSizes.at(static_cast<std::size_t>(toInt(kind)));
}

int notesSize(DeviceKind kind, const QString& family)
{
    if (kind == DeviceKind::TwoChannel) {
        return 0;
    }
    return kind == DeviceKind::FourChannel && isXxFamily(family) ? 201 : 256;
}

int memoryFileSize(DeviceKind kind, const QString& family)
{
    const int layoutSize = memoryLayout(kind, family).totalSize;
    // A OneChannel11 device gives 97 + 256 = 353 bytes, and a TwoChannel device gives just 96.
    return kind == DeviceKind::TwoChannel ? layoutSize : layoutSize + kNotesFileBytes;
}

} // namespace velt
