#pragma once

#include "shell/DeviceKind.h"
#include "shell/Settings.h"

#include <QString>
#include <array>
#include <span>

namespace velt {

// What the program knows about one device kind, as data. The checksum width
// of its memory blocks is checksumWidth(kind) of shell/DeviceKind.h.
struct DeviceKindInfo {
    DeviceKind kind;
    int inputChannels;
    int outputChannels;
    int Settings::*typeCodeKey;    // the type code the device answers to command 0
    int Settings::*blockSizeKey;   // bytes per memory transfer
    const char* temperatureSuffix; // ":ADDR" + suffix reads the device temperature
    const char* name;              // entry of chbSetPriborType
    const char* detailedType;      // "Тип" column of the search results
    const char* picture;           // bitmap shown for the kind
};

// The same texts for the four-channel XX variant (kind 1, family "41" or "42").
struct XxVariantInfo {
    const char* name;
    const char* detailedType;
    const char* picture;
};

const DeviceKindInfo& deviceKindInfo(DeviceKind kind);
const XxVariantInfo& xxVariantInfo();

// Family codes of the XX variant of the four-channel converter.
bool isXxFamily(const QString& family);

// Name of the kind as chbSetPriborType shows it, the XX variant included.
QString priborTypeName(DeviceKind kind, const QString& family);

// Detailed type text of a device found by the search.
QString detailedTypeText(DeviceKind kind, const QString& family);

// One entry of the device-type combo box chbSetPriborType, with what choosing
// it without a device sets: family code, kind and channel count.
struct PriborTypeEntry {
    const char* name;
    DeviceKind kind;
    const char* family;
    int channelCount;
};

constexpr int kPriborTypeEntryCount = 6;
std::span<const PriborTypeEntry, kPriborTypeEntryCount> priborTypeEntries();

// Index of the entry with this name, or 255 when no entry has it.
int getItemIndexFromPriborName(const QString& name);

} // namespace velt
