/*
 * Describes each device kind through fixed tables: one entry per kind, indexed by the kind's
 * integer value, holding member pointers into Settings for its type code and exchange byte count,
 * and texts for display. A second table lists the kinds in the order they are offered by name, and
 * a third maps family codes to a one-channel kind and a unit list. Type codes come from Settings,
 * so kindForTypeCode compares against the configured values; the family code separates the
 * one-channel kinds and picks the XX texts of the four-channel kind.
 */
#include "shell/DeviceDescription.h"

#include <array>

namespace velt {

namespace {

// Entries must stay in the order of toInt(kind), because kindDescription indexes by it; at()
// throws for a value past the end. The three one-channel kinds share the same Settings keys, so
// only the family tells them apart.
constexpr std::array<KindDescription, kDeviceKindCount> kKinds{{
    {DeviceKind::TwoChannel, 2, 2, 2, &Settings::deviceTypeVelt2Chanel, &Settings::numBytesInExchangeVelt2Chanel,
     ";1;2;", "ВЕЛТ 5160 Т10/T11/T12", "Т10/T11/T12", "VELT2Chanel"},
    {DeviceKind::FourChannel, 4, 4, 1, &Settings::deviceTypeVelt4Chanel, &Settings::numBytesInExchangeVelt4Chanel,
     ";1;5;", "ВЕЛТ 5160 Т12-4", "Т1X-4", "VELT4Chanel"},
    {DeviceKind::OneChannel11, 1, 1, 2, &Settings::deviceTypeVelt1Chanel, &Settings::numBytesInExchangeVelt1Chanel,
     ";1;1;", "ВЕЛТ 5160 Т12-11", "Т12-11", "VELT1Chanel11"},
    {DeviceKind::Indicator, 1, 1, 2, &Settings::deviceTypeVelt1Chanel, &Settings::numBytesInExchangeVelt1Chanel,
     ";1;1;", "ОРН 310/Т2-5", "ОРН 310", "ORN_T5"},
    {DeviceKind::OneChannel12, 1, 2, 1, &Settings::deviceTypeVelt1Chanel, &Settings::numBytesInExchangeVelt1Chanel,
     ";1;1;", "ВЕЛТ 5160 Т12-12", "Т12-12", "VELT1Chanel12"},
}};

// The XX variant of kind 1 (families "41" and "42") has texts of its own.
struct XxTexts {
    const char* name;
    const char* detailedType;
    const char* picture;
};
constexpr XxTexts kXx{"ВЕЛТ 5160 Т11-XX/Т12-XX", "Т1X-X4", "VELT4XXChanel"};

// The position in this table is the index kindEntryIndexOfName returns; the XX entry shares the
// four-channel kind and differs only by family code.
constexpr std::array<PriborTypeEntry, kPriborTypeEntryCount> kPriborTypes{{
    {"ВЕЛТ 5160 Т10/T11/T12", DeviceKind::TwoChannel, "1", 2},
    {"ВЕЛТ 5160 Т12-4", DeviceKind::FourChannel, "4x", 4},
    {"ВЕЛТ 5160 Т12-11", DeviceKind::OneChannel11, "6", 1},
    {"ВЕЛТ 5160 Т12-12", DeviceKind::OneChannel12, "7", 1},
    {"ВЕЛТ 5160 Т11-XX/Т12-XX", DeviceKind::FourChannel, "41", 4},
    {"ОРН 310/Т2-5", DeviceKind::Indicator, "5", 1},
}};

// What a family code says beyond the type code: the one-channel kind it
// selects and its unit list. "°С" ends in the Cyrillic Es, as the device
// manuals write it.
enum class Units { None, Wide, FamilyTwo, OneChannel };

struct FamilyRow {
    const char* code;
    std::optional<DeviceKind> oneChannelKind;
    Units units;
};

// Families "41" and "42" have no row here, so familyRow returns null for them and unitsOfFamily
// gives them an empty list.
constexpr std::array<FamilyRow, 6> kFamilies{{
    {"1", std::nullopt, Units::Wide},
    {"4x", std::nullopt, Units::Wide},
    {"2", std::nullopt, Units::FamilyTwo},
    {"6", DeviceKind::OneChannel11, Units::OneChannel},
    {"5", DeviceKind::Indicator, Units::OneChannel},
    {"7", DeviceKind::OneChannel12, Units::OneChannel},
}};

// The code must match exactly; an unknown family gives null.
const FamilyRow* familyRow(const QString& family)
{
    for (const FamilyRow& row : kFamilies) {
        if (family == QLatin1String(row.code)) {
            return &row;
        }
    }
    return nullptr;
}

// The literals hold UTF-8 Cyrillic text, hence fromUtf8 for each.
QStringList texts(std::initializer_list<const char*> entries)
{
    QStringList list;
    for (const char* entry : entries) {
        list.append(QString::fromUtf8(entry));
    }
    return list;
}

// The XX texts apply only to the four-channel kind; another kind given family "41" keeps its own
// texts.
bool isXx(DeviceKind kind, const QString& family)
{
    return kind == DeviceKind::FourChannel && isXxFamily(family);
}

} // namespace

const KindDescription& kindDescription(DeviceKind kind)
{
    return kKinds.at(static_cast<std::size_t>(toInt(kind)));
}

int checksumWidth(DeviceKind kind)
{
    return kindDescription(kind).checksumWidth;
}

int typeCodeOf(DeviceKind kind, const Settings& settings)
{
    // The member pointer reads the configured field, so a changed setting changes the code without
    // touching the table.
    return settings.*kindDescription(kind).typeCodeKey;
}

std::optional<DeviceKind> kindForTypeCode(int typeCode, const QString& family, const Settings& settings)
{
    // When settings give several kinds the same code, four-channel wins, then two-channel. A
    // one-channel code with family "5" gives the indicator kind; family "1" has a row without a
    // one-channel kind and, like an unknown family, gives nullopt.
    if (typeCode == settings.deviceTypeVelt4Chanel) {
        return DeviceKind::FourChannel;
    }
    if (typeCode == settings.deviceTypeVelt2Chanel) {
        return DeviceKind::TwoChannel;
    }
    if (typeCode == settings.deviceTypeVelt1Chanel) {
        if (const FamilyRow* row = familyRow(family)) {
            return row->oneChannelKind;
        }
    }
    return std::nullopt;
}

bool isXxFamily(const QString& family)
{
    return family == QLatin1String("41") || family == QLatin1String("42");
}

QString deviceKindName(DeviceKind kind, const QString& family)
{
    return QString::fromUtf8(isXx(kind, family) ? kXx.name : kindDescription(kind).name);
}

QString detailedTypeText(DeviceKind kind, const QString& family)
{
    return QString::fromUtf8(isXx(kind, family) ? kXx.detailedType : kindDescription(kind).detailedType);
}

QString pictureName(DeviceKind kind, const QString& family)
{
    return QString::fromUtf8(isXx(kind, family) ? kXx.picture : kindDescription(kind).picture);
}

UnitList unitsOfFamily(const QString& family)
{
    const FamilyRow* row = familyRow(family);
    // An unknown family falls to Units::None and returns a default UnitList with no units.
    switch (row ? row->units : Units::None) {
    case Units::Wide:
        // The second member is true for every family list except family "2".
        return {texts({"Нет", "°С", "%", "кгс/см.кв.", "МПа", "кПа", "RH%"}), true};
    case Units::FamilyTwo:
        return {texts({"Нет", "°С", "кгс/см.кв.", "МПа", "кПа", "RH%"}), false};
    case Units::OneChannel:
        return {texts({"Нет", "°С", "%", "кгс/см.кв.", "МПа", "кПа", "Па", "мм"}), true};
    case Units::None:
        break;
    }
    return {};
}

std::span<const PriborTypeEntry, kPriborTypeEntryCount> deviceKindEntries()
{
    // The span covers a static table, so it stays valid for the whole program.
    return kPriborTypes;
}

QStringList deviceKindNames()
{
    QStringList names;
    for (const PriborTypeEntry& entry : kPriborTypes) {
        names.append(QString::fromUtf8(entry.name));
    }
    return names;
}

int kindEntryIndexOfName(const QString& name)
{
    // The names list is rebuilt on each call and matched exactly, case included.
    const qsizetype index = deviceKindNames().indexOf(name);
    // A name not in the list gives 255, not a negative index.
    return index >= 0 ? static_cast<int>(index) : 255;
}

} // namespace velt
