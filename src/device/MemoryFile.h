#pragma once

#include <QString>

namespace velt {

class Exchange;
struct MemoryPages;

// The name a memory file is written or read under: ".bin" appended unless
// the text after the last "." is exactly "bin" (case-sensitive).
QString withBinExtension(const QString& name);

// EEPROMToFileClick's work: the parameter memory as the device holds it (no
// checksum check, the image untouched) and, on kinds 1-4, 256 bytes of the
// notes space, into the file. False after its message.
bool saveMemoryToFile(Exchange& exchange, const QString& path);

// FileToEEPROMClick's work: a file of exactly this device's memory file size
// written to the device as it is, the session taking over the address and
// speed the file holds, then the whole memory read back into the pages.
// A file of any other size is refused before anything is sent.
struct MemoryLoad {
    bool written = false;  // the file is in the device, which answers at the file's address and speed
    bool readBack = false; // and the whole memory was read back afterwards
};
MemoryLoad loadMemoryFromFile(Exchange& exchange, const QString& path, MemoryPages& pages);

} // namespace velt
