#pragma once

#include "shell/DeviceKind.h"

#include <QString>
#include <cstdint>
#include <span>

namespace velt {

// The parameter memory (space 0) of one layout: consecutive segments, each
// closed by its checksum. Offsets equal the device's memory addresses.
struct MemoryLayout {
    const char* name;                      // segment table class of the layout
    DeviceKind kind;                       // whose checksum seals the segments
    std::span<const std::uint16_t> starts; // segment starts, ascending, the first 0
    int totalSize;                         // one past the last byte of the last segment

    int segmentCount() const { return static_cast<int>(starts.size()); }
    int segmentStart(int i) const { return starts[static_cast<std::size_t>(i)]; }
    // End of segment i: the next start, or the total size for the last one.
    int segmentEnd(int i) const { return i + 1 < segmentCount() ? segmentStart(i + 1) : totalSize; }
};

// The layout of a device of the kind and family (the four-channel XX variant
// for families "41" and "42").
const MemoryLayout& memoryLayout(DeviceKind kind, const QString& family);

// Every layout, kinds 0-4 then the XX variant.
std::span<const MemoryLayout> allMemoryLayouts();

// Size of the kind's memory image array: as large as the kind's largest
// layout or larger (kinds 2 and 3 keep 107 bytes for a 97-byte layout).
int imageSize(DeviceKind kind);

// Size of the sealed notes block in space 2: 0 (kind 0 has none), 201 for
// the XX variant, 256 otherwise.
int notesSize(DeviceKind kind, const QString& family);

// Bytes of space 2 a memory file carries for kinds 1-4.
constexpr int kNotesFileBytes = 256;

// Size of the memory file of a device: the layout size, plus the notes
// space for kinds 1-4.
int memoryFileSize(DeviceKind kind, const QString& family);

// The three settings the XX variant keeps in space 2 after its notes.
constexpr int kXxNotesSettingsAddress = 203;
constexpr int kXxNotesSettingsCount = 3;

} // namespace velt
