#pragma once

#include "device/MemoryAccess.h"
#include "device/MemoryPages.h"

#include <QList>

namespace velt {

class Exchange;

// The device's own settings as the maker ships them, per kind: network
// address 1 at speed index 5, ranges 0 to 100, output 4-20 mA with the
// error current 22.5 mA off, two digits, no square root, averaging 1, and
// per kind the units, display, setpoints and relays, the password and the
// manual correction. Everything else in the image stays as it is.
// password is the setting [Param] FactoryPassword (used by kinds 2-4).
void applyFactoryValues(QByteArray& image, DeviceKind kind, const QString& family, int password);

// One write of the factory settings, in order: a segment of the parameter
// memory, the three settings the XX variant keeps in its notes memory, or
// the kind's ParamWrite; each over its part of the progress.
struct FactoryStep {
    enum class What { Segment, XxNotesSettings, ParamWrite };
    What what;
    int position = 0;
    int length = 0;
    ProgressRange progress;
    Closing closing = Closing::None;
};
QList<FactoryStep> factoryWritePlan(DeviceKind kind, const QString& family);
// The segments of parameter memory the plan changes, and the question a
// damaged one asks before the factory settings go on with it as read.
QList<MemorySegment> factorySegments(DeviceKind kind, const QString& family);
MemoryAccess::KeepDamaged factoryKeepDamaged();

// What became of a factory-settings run.
struct FactoryOutcome {
    bool written = false;  // every write of the plan succeeded: the device now answers at address 1, index 5
    bool readBack = false; // the whole memory was read back afterwards (progress 60 to 100)
};

// btnFactorySettingsClick's work: the segments it writes read first where
// the image does not hold them from this device (a checksum mismatch asks
// whether to go on with the memory as read), the values into the image,
// the plan written (stops at the first failure, earlier writes stay), the
// session moved to address 1 at speed index 5, then the whole memory read
// back into pages. Runs under the procedure guard.
FactoryOutcome writeFactorySettings(Exchange& exchange, int password, MemoryPages& pages);

// The network address and speed index the factory settings leave.
constexpr int kFactoryAddress = 1;
constexpr int kFactorySpeedIndex = 5;

} // namespace velt
