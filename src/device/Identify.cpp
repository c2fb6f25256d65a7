/*
 * Turns what a device reports into a DeviceIdentity. The version text is split into a family and a
 * tail, and the type code selects a kind from the settings, which fills in the channel count,
 * checksum width and block size. A chbSetPriborType entry can also set the kind without a device.
 * The file also parses and formats the temperature reading.
 */
#include "device/Identify.h"

#include "shell/DeviceDescription.h"
#include "shell/Settings.h"

#include <QLocale>

#include <cmath>

namespace velt {

VersionParts parseVersion(const QString& versionText)
{
    VersionParts parts;
    const qsizetype lastDot = versionText.lastIndexOf(QLatin1Char('.'));
    // The family is taken only when the last dot lies past index 4: "xxxx41.3" gives family "41"
    // and tail "3"; with no such dot the family stays empty.
    if (lastDot > 4) {
        parts.family = versionText.mid(4, lastDot - 4);
    }
    // The tail is the last character even when the text has no dot.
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

int typeCodeOfReply(int rawCode)
{
    // The double modulo keeps the result within 0-255 for negative numbers too: -1 gives 255, and
    // 300 gives 44.
    return ((rawCode % 256) + 256) % 256;
}

QByteArray detectDeviceKind(int typeCode, const QString& family, const Settings& settings, DeviceIdentity& identity)
{
    const auto kind = kindForTypeCode(typeCode, family, settings);
    if (!kind) {
        return {};
    }
    const KindDescription& info = kindDescription(*kind);
    identity.kind = *kind;
    identity.channelCount = info.inputChannels;
    identity.checksumWidth = info.checksumWidth;
    // blockSizeKey is a member pointer into Settings, so each kind reads its own block-size
    // setting.
    identity.blockSize = settings.*info.blockSizeKey;
    return info.temperatureSuffix;
}

void takeVersion(const QString& versionText, DeviceIdentity& identity)
{
    const VersionParts parts = parseVersion(versionText);
    identity.versionText = versionText;
    identity.familyMajVer = parts.family;
    identity.versionTail = parts.tail;
}

std::optional<double> parseTemperature(const QByteArray& data)
{
    bool ok = false;
    const double value = data.toDouble(&ok);
    // Text that is not a number, and infinity or NaN, give no temperature.
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

QString formatTemperature(double celsius)
{
    // The value is rounded first, so 999.6 becomes 1000 and takes the exponent form, with the
    // decimal separator of the default locale.
    const double whole = std::round(celsius);
    // Three significant digits with no decimals: beyond three integer digits
    // only the exponent form keeps three digits.
    const QString number =
        std::abs(whole) < 1000.0 ? QString::number(static_cast<long long>(whole)) : QLocale().toString(celsius, 'E', 2);
    return number + QStringLiteral(" °C");
}

int kindEntryIndex(DeviceKind kind, const QString& family)
{
    return kindEntryIndexOfName(deviceKindName(kind, family));
}

bool applyKindEntry(int index, DeviceIdentity& identity)
{
    // Checked here so that the array index below stays inside deviceKindEntries.
    if (index < 0 || index >= kPriborTypeEntryCount) {
        return false;
    }
    const PriborTypeEntry& entry = deviceKindEntries()[static_cast<std::size_t>(index)];
    identity.familyMajVer = QString::fromLatin1(entry.family);
    identity.kind = entry.kind;
    identity.channelCount = entry.channelCount;
    return true;
}

} // namespace velt
