// The settings file as a user may bring it: read, written back over a copy
// of itself, and read again must give the same values; writing those values
// back once more must leave the file as it is.
#include "FuzzSupport.h"

#include "shell/SettingsFile.h"

#include <QStringList>

using namespace velt;

namespace {

// Each value is written with QString::number and joined by commas. Example: {1, 2, 3} gives
// "1,2,3".
template <class T, std::size_t N> QString listed(const std::array<T, N>& values)
{
    QStringList items;
    for (const T& value : values) {
        items.append(QString::number(value));
    }
    return items.join(u',');
}

// Each limit is written as "min..max" and joined by commas. Example: limits 0..10 and 5..20 give
// "0..10,5..20".
template <class Limits, std::size_t N> QString listedLimits(const std::array<Limits, N>& limits)
{
    QStringList items;
    for (const Limits& limit : limits) {
        items.append(QStringLiteral("%1..%2").arg(limit.min).arg(limit.max));
    }
    return items.join(u',');
}

// Every value of the settings as one line each, so that two reads compare
// line by line and a difference names its field.
QStringList described(const Settings& s)
{
    QStringList units;
    for (const ExtraUnit& unit : s.extraUnits) {
        // Nine significant digits are enough to tell any two distinct float factors apart, so a
        // changed factor shows as a changed line.
        units.append(unit.name + u'=' + QString::number(static_cast<double>(unit.factor), 'g', 9));
    }
    // Flags are "1" or "0", one character each, so flags joined without a separator stay readable
    // by position. Example: four verification modes true, false, true, false give "1010".
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    QStringList lines;
    // Each line starts with the field's name and a space, so the first differing line names its
    // field.
    const auto add = [&lines](const char* name, const QString& value) {
        lines.append(QLatin1String(name) + u' ' + value);
    };
    add("port", s.port);
    add("speed", QString::number(s.speed));
    add("address", QString::number(s.address));
    add("types", QStringLiteral("%1,%2,%3")
                     .arg(s.deviceTypeVelt4Chanel)
                     .arg(s.deviceTypeVelt2Chanel)
                     .arg(s.deviceTypeVelt1Chanel));
    add("delayBetweenCommands", QString::number(s.delayBetweenCommands));
    add("autoReadEeprom", flag(s.autoReadEeprom));
    add("portKalm", s.portKalm);
    add("speedKalm", QString::number(s.speedKalm));
    add("addressKalm", QString::number(s.addressKalm));
    add("kalmTypes", QStringLiteral("%1,%2").arg(s.deviceTypeKalm7000).arg(s.deviceTypeKalm390));
    add("log", flag(s.log));
    add("showDeviceErrorCodes", flag(s.showDeviceErrorCodes));
    add("blockBytes", QStringLiteral("%1,%2,%3")
                          .arg(s.numBytesInExchangeVelt4Chanel)
                          .arg(s.numBytesInExchangeVelt2Chanel)
                          .arg(s.numBytesInExchangeVelt1Chanel));
    add("advancedSearch", flag(s.advancedSearch));
    add("extraPorts", s.extraPorts.join(u';'));
    add("calibPoints", s.calibPointMin + u' ' + s.calibPointMax);
    add("adcI04", listedLimits(s.adcI04));
    add("adcI20", listedLimits(s.adcI20));
    add("dacI01", listedLimits(s.dacI01));
    add("dacI05", listedLimits(s.dacI05));
    add("dacI04", listedLimits(s.dacI04));
    add("dacI20", listedLimits(s.dacI20));
    add("dacDefaults",
        listed(s.dacI01Def) + u' ' + listed(s.dacI05Def) + u' ' + listed(s.dacI04Def) + u' ' + listed(s.dacI20Def));
    add("precision", flag(s.coef07) + u' ' + QString::number(s.accuracyGrade));
    add("delays", QStringLiteral("%1,%2,%3,%4")
                      .arg(s.settingTimeAdc)
                      .arg(s.settingTimeDac)
                      .arg(s.settingTimeDacMode)
                      .arg(s.timeBetweenMeasurements));
    add("measurementSamples", QString::number(s.measurementSamples));
    add("verificationModes", flag(s.verificationAdcMode) + flag(s.verificationAdcDac05Mode) +
                                 flag(s.verificationAdcDac020Mode) + flag(s.verificationAdcDac420Mode));
    add("temperGrad", flag(s.temperGrad));
    add("factoryPassword", QString::number(s.factoryPassword));
    add("numSignesToDisplay", listed(s.numSignesToDisplay));
    add("measure", flag(s.measureDiagnostics) + flag(s.addDateToFileName) + flag(s.enableSavingToFile));
    add("enableMessages", flag(s.enableMessages));
    add("lastFolder", s.lastFolder);
    add("graphColor", listed(s.graphColor));
    // Multi-line values are joined into one entry, so the lists keep one entry per field and
    // compare entry by entry.
    add("extraUnitLines", s.extraUnitLines.join(u'\n'));
    add("extraUnits", units.join(u'\n'));
    return lines;
}

QString firstDifference(const QStringList& before, const QStringList& after)
{
    // Both lists come from described, which adds the same fields in the same order, so after.at(i)
    // stays in range. The result is empty only when every entry matches.
    for (qsizetype i = 0; i < before.size(); ++i) {
        if (before.at(i) != after.at(i)) {
            return QStringLiteral("read:    %1\nre-read: %2").arg(before.at(i), after.at(i));
        }
    }
    return QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray contents = fuzz::bytesOf(data, size);
    const QString path = fuzz::scratchPath(QStringLiteral("VELT_ORN.ini"));
    fuzz::writeBytes(path, contents);

    fuzz::QuietOperator op;
    // Any bytes must load into some settings, and those settings must be writable.
    const Settings read = loadSettings(path, op);
    fuzz::require(saveSettings(path, read), "the settings cannot be written back");
    // The first write may reformat an arbitrary input, so the later write is compared with this
    // one and not with the input.
    const QByteArray written = fuzz::readBytes(path);
    const Settings reread = loadSettings(path, op);
    const QString difference = firstDifference(described(read), described(reread));
    // The input's hex is attached so that a failing file can be rebuilt.
    fuzz::require(difference.isEmpty(), "the settings read back differ from those written",
                  difference + QStringLiteral("\nfile: ") + QString::fromLatin1(contents.toHex()));

    // reread holds the same values as read, so writing it must give the same bytes as the first
    // write.
    fuzz::require(saveSettings(path, reread), "the settings cannot be written back twice");
    fuzz::require(fuzz::readBytes(path) == written, "writing the same settings back changed the file",
                  QStringLiteral("file: ") + QString::fromLatin1(contents.toHex()));
    return 0;
}
