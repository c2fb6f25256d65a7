#pragma once

#include "device/MemoryAccess.h"
#include "device/PageModel.h"
#include "device/ParamPage.h"

#include <QStringList>
#include <span>

namespace velt {

class Exchange;

// What the whole-memory read fills: the header block and every control of
// the parameter, relay, indication, other and coefficient pages (keyed by
// object name; the widgets of a page bind to the names they have).
struct MemoryPages {
    ControlState header;
    ControlState fields;
};

// EEPROMRead: the whole parameter memory into the image (every segment
// checked first), decoded into the pages, then the notes on kinds 1-4 and
// the XX variant's three notes-memory settings. Progress s to e is split
// as the kind needs. Sets memoryReadDone. On failure the image and the pages
// keep what they held (the failure was reported).
bool eepromRead(Exchange& exchange, ProgressRange progress, MemoryPages& pages);

// One page of the window as the command line drives it: its controls on a
// device, how it is read from the device and written back with its checks.
// A page with channels (targeted) is told which channel or which input and
// output it shows; the others ignore the target.
struct PageDefinition {
    const char* name; // the PAGE word of page-read and page-write
    bool targeted;
    QStringList (*controls)(DeviceKind kind, const QString& family, const ParamTarget& target);
    bool (*read)(MemoryAccess& memory, const ParamTarget& target, ControlState& state);
    bool (*write)(MemoryAccess& memory, const ParamTarget& target, ControlState& state);
    // Whether the page (and target) exists on a device; null: as the
    // parameter pages decide (every untargeted page exists).
    bool (*exists)(DeviceKind kind, const QString& family, const ParamTarget& target) = nullptr;
};

std::span<const PageDefinition> pageDefinitions();
const PageDefinition* findPage(const QString& name);

} // namespace velt
