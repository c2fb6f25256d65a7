#include "device/Identify.h"

#include "device/DeviceKindTable.h"
#include "shell/DeviceSession.h"
#include "shell/Settings.h"

#include <QLocale>

#include <cmath>

namespace velt {

VersionParts parseVersion(const QString& versionText)
{
    VersionParts parts;
    const qsizetype lastDot = versionText.lastIndexOf(QLatin1Char('.'));
    if (lastDot > 4) {
        parts.family = versionText.mid(4, lastDot - 4);
    }
    parts.tail = versionText.right(1);
    if (parts.family == QLatin1String("8") && parts.tail == QLatin1String("0")) {
        parts.family = QStringLiteral("88");
    }
    return parts;
}

bool isRefusedFamily(const QString& family)
{
    return family == QLatin1String("8") || family == QLatin1String("88");
}

bool isKnownTypeCode(int typeCode, const Settings& settings)
{
    return typeCode == settings.deviceTypeVelt4Chanel || typeCode == settings.deviceTypeVelt2Chanel ||
           typeCode == settings.deviceTypeVelt1Chanel;
}

namespace {
std::optional<DeviceKind> kindOf(int typeCode, const QString& family, const Settings& settings)
{
    if (typeCode == settings.deviceTypeVelt4Chanel) {
        return DeviceKind::FourChannel;
    }
    if (typeCode == settings.deviceTypeVelt2Chanel) {
        return DeviceKind::TwoChannel;
    }
    if (typeCode == settings.deviceTypeVelt1Chanel) {
        if (family == QLatin1String("6")) {
            return DeviceKind::OneChannel11;
        }
        if (family == QLatin1String("5")) {
            return DeviceKind::Indicator;
        }
        if (family == QLatin1String("7")) {
            return DeviceKind::OneChannel12;
        }
    }
    return std::nullopt;
}
} // namespace

QByteArray detectPriborKind(int typeCode, const QString& family, const Settings& settings, DeviceSession& session)
{
    const auto kind = kindOf(typeCode, family, settings);
    if (!kind) {
        return {};
    }
    const DeviceKindInfo& info = deviceKindInfo(*kind);
    session.kind = *kind;
    session.channelCount = info.inputChannels;
    session.checksumWidth = checksumWidth(*kind);
    session.blockSize = settings.*info.blockSizeKey;
    return info.temperatureSuffix;
}

std::optional<double> parseTemperature(const QByteArray& data)
{
    bool ok = false;
    const double value = data.toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

QString formatTemperature(double celsius)
{
    const double whole = std::round(celsius);
    // Three significant digits with no decimals: beyond three integer digits
    // only the exponent form keeps three digits.
    const QString number =
        std::abs(whole) < 1000.0 ? QString::number(static_cast<long long>(whole)) : QLocale().toString(celsius, 'E', 2);
    return number + QStringLiteral(" °C");
}

int setPriborTypeCombo(DeviceKind kind, const QString& family)
{
    return getItemIndexFromPriborName(priborTypeName(kind, family));
}

bool applyPriborTypeEntry(int index, DeviceSession& session)
{
    if (index < 0 || index >= kPriborTypeEntryCount) {
        return false;
    }
    const PriborTypeEntry& entry = priborTypeEntries()[static_cast<std::size_t>(index)];
    session.familyMajVer = QString::fromLatin1(entry.family);
    session.kind = entry.kind;
    session.channelCount = entry.channelCount;
    return true;
}

UnitList checkFamilyMajVer(const QString& family)
{
    // "°С" here ends in the Cyrillic Es, as the device manuals write it.
    if (family == QLatin1String("1") || family == QLatin1String("4x")) {
        return {{QStringLiteral("Нет"), QStringLiteral("°С"), QStringLiteral("%"), QStringLiteral("кгс/см.кв."),
                 QStringLiteral("МПа"), QStringLiteral("кПа"), QStringLiteral("RH%")},
                true};
    }
    if (family == QLatin1String("2")) {
        return {{QStringLiteral("Нет"), QStringLiteral("°С"), QStringLiteral("кгс/см.кв."), QStringLiteral("МПа"),
                 QStringLiteral("кПа"), QStringLiteral("RH%")},
                false};
    }
    if (family == QLatin1String("6") || family == QLatin1String("7") || family == QLatin1String("5")) {
        return {{QStringLiteral("Нет"), QStringLiteral("°С"), QStringLiteral("%"), QStringLiteral("кгс/см.кв."),
                 QStringLiteral("МПа"), QStringLiteral("кПа"), QStringLiteral("Па"), QStringLiteral("мм")},
                true};
    }
    return {};
}

} // namespace velt
