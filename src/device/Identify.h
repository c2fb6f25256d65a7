#pragma once

#include "shell/DeviceIdentity.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace velt {

struct Settings;

// What the firmware version text says: the family code (from its fifth
// character up to its last ".") and the version tail (its last character).
// Family "8" with tail "0" is read as "88".
struct VersionParts {
    QString family;
    QString tail;
};
VersionParts parseVersion(const QString& versionText);

// Families that are no converters or indicators of this maker.
bool isRefusedFamily(const QString& family);

// The type code a reply's number stands for: its low byte.
int typeCodeOfReply(int rawCode);

// Type code accepted when it equals one of the three device type-code settings.
bool isKnownTypeCode(int typeCode, const Settings& settings);

// DetectPriborKind: compares the type code with the four-, two- and
// one-channel type codes, in that order, and sets the kind, channel count,
// checksum width and block size of the identity. A one-channel code selects
// the kind by family ("6", "5", "7"). Returns the request suffix that reads
// the device temperature (";1;5;" and so on); returns nothing and leaves the
// identity as it was when no kind is recognised.
QByteArray detectDeviceKind(int typeCode, const QString& family, const Settings& settings, DeviceIdentity& identity);

// The version, family code and tail of a version text, into the identity.
void takeVersion(const QString& versionText, DeviceIdentity& identity);

// The temperature reply's data as a number, "." being the decimal separator.
std::optional<double> parseTemperature(const QByteArray& data);

// The temperature as the status bar shows it: rounded to whole degrees, a
// space, the degree sign and a Latin C ("24 °C" for 23.6).
QString formatTemperature(double celsius);

// The index of the chbSetPriborType entry naming the kind
// (the XX entry for kind 1 of family "41" or "42").
int kindEntryIndex(DeviceKind kind, const QString& family);

// Sets the family code, kind and channel count of a
// chbSetPriborType entry (a kind chosen without a device). Checksum width,
// block size and memory image stay as they are. False for an index outside
// the list.
bool applyKindEntry(int index, DeviceIdentity& identity);

} // namespace velt
