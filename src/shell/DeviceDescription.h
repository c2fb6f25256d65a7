#pragma once

#include "shell/DeviceKind.h"
#include "shell/Settings.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>

namespace velt {

// What the program knows about one device kind, as data: the one place that
// says what a kind implies.
struct KindDescription {
    DeviceKind kind;
    int inputChannels;
    int outputChannels;
    int checksumWidth;             // bytes closing each memory block: 2 CRC-16, 1 byte sum
    int Settings::*typeCodeKey;    // the type code the device answers to command 0
    int Settings::*blockSizeKey;   // bytes per memory transfer
    const char* temperatureSuffix; // ":ADDR" + suffix reads the device temperature
    const char* name;              // entry of chbSetPriborType
    const char* detailedType;      // "Тип" column of the search results
    const char* picture;           // bitmap shown for the kind
};

const KindDescription& kindDescription(DeviceKind kind);

// Checksum width of the kind's memory blocks.
int checksumWidth(DeviceKind kind);

// The type code a device of the kind answers under the settings.
int typeCodeOf(DeviceKind kind, const Settings& settings);

// DetectPriborKind's choice: the type code is compared with the four-, two-
// and one-channel codes in that order; a one-channel code picks the kind by
// family ("6", "5", "7"). Nothing when no kind is recognised.
std::optional<DeviceKind> kindForTypeCode(int typeCode, const QString& family, const Settings& settings);

// Family codes of the XX variant of the four-channel converter.
bool isXxFamily(const QString& family);

// Texts of a kind as chbSetPriborType, the search results and the picture
// show them, the XX variant (kind 1 of family "41" or "42") included.
QString deviceKindName(DeviceKind kind, const QString& family);
QString detailedTypeText(DeviceKind kind, const QString& family);
QString pictureName(DeviceKind kind, const QString& family);

// CheckFamilyMajVer: the unit list of cbOtobrVelichina1 (and 2) for a family
// code, and whether it is copied to cbOtobrVelichina too.
struct UnitList {
    QStringList units;
    bool alsoOtobrVelichina = false;
};
UnitList unitsOfFamily(const QString& family);

// One entry of the device-type combo box chbSetPriborType, with what choosing
// it without a device sets: family code, kind and channel count.
struct PriborTypeEntry {
    const char* name;
    DeviceKind kind;
    const char* family;
    int channelCount;
};

constexpr int kPriborTypeEntryCount = 6;
std::span<const PriborTypeEntry, kPriborTypeEntryCount> deviceKindEntries();
QStringList deviceKindNames();

// Index of the entry with this name, or 255 when no entry has it.
int kindEntryIndexOfName(const QString& name);

} // namespace velt
