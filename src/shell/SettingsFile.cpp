/*
 * Loads the settings file into a Settings value and writes the user-changeable keys back.
 * loadSettings runs the section readers in a fixed order over a default-constructed Settings. Each
 * key keeps the struct's current value when it is missing or unreadable. It then parses
 * [ExtraUnits] and, last, warns about keys no reader asked for. Every read goes through Reader:
 * missing, unparsable or out-of-range text gives the caller's default or fallback. saveSettings
 * reloads the existing file and overwrites only the keys writeSettings sets, so other lines stay.
 */
#include "shell/SettingsFile.h"

#include "shell/HistorySection.h"
#include "shell/NetworkSection.h"
#include "shell/IniFile.h"
#include "shell/LineSpeeds.h"
#include "shell/Operator.h"

#include <QLocale>
#include <QMutex>
#include <QSet>
#include <cmath>
#include <limits>

namespace velt {

namespace {

// Calibration keys are named "w" + point + "Ch" + channel + suffix. Input
// limits are signed 16-bit readings, output limits and codes unsigned.
template <class Limits> struct LimitKeys {
    const char* point;
    // Member pointer to the four-channel array this point fills, applied as s.*member.
    std::array<Limits, 4> Settings::*member;
};
struct DefaultCodeKeys {
    const char* point;
    std::array<std::uint16_t, 4> Settings::*member;
};

// Point names are paired with their Settings arrays so the readers can loop; "I04" and "I20" recur
// in the DAC table under a different section.
constexpr LimitKeys<CalibLimits> kAdcLimits[] = {{"I04", &Settings::adcI04}, {"I20", &Settings::adcI20}};
constexpr LimitKeys<DacLimits> kDacLimits[] = {
    {"I01", &Settings::dacI01}, {"I05", &Settings::dacI05}, {"I04", &Settings::dacI04}, {"I20", &Settings::dacI20}};
constexpr DefaultCodeKeys kDacDefaultCodes[] = {{"I01", &Settings::dacI01Def},
                                                {"I05", &Settings::dacI05Def},
                                                {"I04", &Settings::dacI04Def},
                                                {"I20", &Settings::dacI20Def}};

QString calibKey(const char* point, int channel, const char* suffix)
{
    // The channel is zero-based but the key is one-based: ("I05", 2, "Def") gives "wI05Ch3Def".
    return QStringLiteral("w%1Ch%2%3").arg(QLatin1String(point)).arg(channel + 1).arg(QLatin1String(suffix));
}

QString channelKey(const char* stem, int channel)
{
    // Same numbering: channel 0 gives "NumSignesToDisplay1".
    return QLatin1String(stem) + QString::number(channel + 1);
}

// Decimal, or hexadecimal after "0x" or "$" as the VCL also accepts.
std::optional<qint64> parseInteger(const QString& raw)
{
    // The text is trimmed first, so " 12 " reads as 12; "0x1F" and "$1F" both give 31, while
    // "-0x10" fails the decimal parse.
    const QString text = raw.trimmed();
    bool ok = false;
    qint64 value = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        value = text.mid(2).toLongLong(&ok, 16);
    } else if (text.startsWith(u'$')) {
        value = text.mid(1).toLongLong(&ok, 16);
    } else {
        value = text.toLongLong(&ok, 10);
    }
    // Text that toLongLong rejects, including an empty value, yields nullopt rather than 0.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Typed reads with the rule "missing or unreadable: the default".
class Reader {
public:
    explicit Reader(const IniFile& ini) : ini_(ini) {}

    QString text(const QString& section, const QString& key, const QString& def) const
    {
        return ini_.value(section, key).value_or(def);
    }

    std::optional<qint64> integer(const QString& section, const QString& key, qint64 lo, qint64 hi) const
    {
        const auto raw = ini_.value(section, key);
        const auto value = raw ? parseInteger(*raw) : std::nullopt;
        // A parsed value outside lo..hi is treated exactly like a missing key.
        return (value && *value >= lo && *value <= hi) ? value : std::nullopt;
    }

    int number(const QString& section, const QString& key, int def) const
    {
        constexpr qint64 lo = std::numeric_limits<int>::min();
        constexpr qint64 hi = std::numeric_limits<int>::max();
        // Text beyond int's range gives def, not a range fallback.
        return static_cast<int>(integer(section, key, lo, hi).value_or(def));
    }

    // Out of lo..hi: the fallback, which is not always the default.
    int ranged(const QString& section, const QString& key, int def, int lo, int hi, int fallback) const
    {
        // def also goes through the range check: for Address, "300" gives 1, while a missing key
        // keeps the current value.
        const int value = number(section, key, def);
        return (value >= lo && value <= hi) ? value : fallback;
    }

    bool flag(const QString& section, const QString& key, bool def) const
    {
        // Any nonzero integer is true, so "2" or "-1" read as on.
        return number(section, key, def ? 1 : 0) != 0;
    }

    // A 16-bit value (signed or unsigned as Word is); out of its range: the default.
    template <class Word> Word word(const QString& section, const QString& key, Word def) const
    {
        constexpr qint64 lo = std::numeric_limits<Word>::min();
        constexpr qint64 hi = std::numeric_limits<Word>::max();
        // std::int16_t allows -32768..32767, so "40000" keeps def; std::uint16_t allows 0..65535,
        // so negatives keep def.
        return static_cast<Word>(integer(section, key, lo, hi).value_or(def));
    }

    // Colours are stored as a signed or unsigned 32-bit value.
    std::uint32_t colour(const QString& section, const QString& key, std::uint32_t def) const
    {
        constexpr qint64 lo = std::numeric_limits<std::int32_t>::min();
        constexpr qint64 hi = std::numeric_limits<std::uint32_t>::max();
        // The wide range lets "-1" and "4294967295" both load as 0xFFFFFFFF.
        const auto value = integer(section, key, lo, hi);
        return value ? static_cast<std::uint32_t>(*value) : def;
    }

    // A speed that is not an entry of the list selects 9600.
    int speed(const QString& section, const QString& key, int def, const QStringList& list) const
    {
        const int value = number(section, key, def);
        // The value is compared as text, so "09600" parses to 9600 and matches "9600"; a missing
        // key's def is checked against the list too.
        return list.contains(QString::number(value)) ? value : list.at(kDefaultSpeedIndex).toInt();
    }

private:
    const IniFile& ini_;
};

void readConnection(const Reader& r, Settings& s)
{
    const QString c = QStringLiteral("Connection");
    s.port = r.text(c, "Port", s.port);
    s.speed = r.speed(c, "Speed", s.speed, deviceSpeedList());
    // Out-of-range values take the literal fallbacks given here; for the two- and one-channel
    // types that fallback (42) differs from their struct defaults (49).
    s.address = r.ranged(c, "Address", s.address, 0, 255, 1);
    s.deviceTypeVelt4Chanel = r.ranged(c, "DeviceTypeVELT4Chanel", s.deviceTypeVelt4Chanel, 1, 255, 42);
    s.deviceTypeVelt2Chanel = r.ranged(c, "DeviceTypeVELT2Chanel", s.deviceTypeVelt2Chanel, 1, 255, 42);
    s.deviceTypeVelt1Chanel = r.ranged(c, "DeviceTypeVELT1Chanel", s.deviceTypeVelt1Chanel, 1, 255, 42);
    s.delayBetweenCommands = r.ranged(c, "DelayBetweenCommands", s.delayBetweenCommands, 0, 65535, 10);
    s.autoReadEeprom = r.flag(c, "AutoReadEEPROM", s.autoReadEeprom);
    s.portKalm = r.text(c, "PortKALM", s.portKalm);
    s.speedKalm = r.speed(c, "SpeedKALM", s.speedKalm, calibratorSpeedList());
    s.addressKalm = r.ranged(c, "AddressKALM", s.addressKalm, 0, 255, 1);
    s.deviceTypeKalm7000 = r.ranged(c, "DeviceTypeKALM7000", s.deviceTypeKalm7000, 0, 255, 15);
    s.deviceTypeKalm390 = r.ranged(c, "DeviceTypeKALM390", s.deviceTypeKalm390, 0, 255, 50);
    s.log = r.flag(c, "Log", s.log);
    s.showDeviceErrorCodes = r.flag(c, "ShowDeviceErrorCodes", s.showDeviceErrorCodes);

    // Cleared so that only the file's entries remain; "a; ;b" yields ["a", "b"].
    s.extraPorts.clear();
    const QStringList parts = r.text(c, "ExtraPorts", QString()).split(u';');
    for (const QString& part : parts) {
        if (!part.trimmed().isEmpty()) {
            s.extraPorts.append(part.trimmed());
        }
    }
}

template <class Limits>
void readLimits(const Reader& r, const QString& section, const LimitKeys<Limits>& keys, Settings& s)
{
    // A reference into s, so the reads below replace the constructor's channel values in place.
    auto& limits = s.*keys.member;
    for (int ch = 0; ch < 4; ++ch) {
        // All four MIN keys are read before any MAX key; a missing or out-of-range key keeps the
        // constructor's value.
        limits[ch].min = r.word(section, calibKey(keys.point, ch, "MIN"), limits[ch].min);
    }
    for (int ch = 0; ch < 4; ++ch) {
        limits[ch].max = r.word(section, calibKey(keys.point, ch, "MAX"), limits[ch].max);
    }
}

void readCalibration(const Reader& r, Settings& s)
{
    const QString adc = QStringLiteral("ADCCalibrCoef");
    // The calibration points stay as text; nothing checks them as numbers here.
    s.calibPointMin = r.text(adc, "CalibPointMin", s.calibPointMin);
    s.calibPointMax = r.text(adc, "CalibPointMax", s.calibPointMax);
    for (const auto& keys : kAdcLimits) {
        readLimits(r, adc, keys, s);
    }

    const QString dac = QStringLiteral("DACCalibrCoef");
    for (const auto& keys : kDacLimits) {
        readLimits(r, dac, keys, s);
    }
    for (const DefaultCodeKeys& keys : kDacDefaultCodes) {
        auto& codes = s.*keys.member;
        for (int ch = 0; ch < 4; ++ch) {
            // For example, channel index 3 reads "wI20Ch4Def"; a key that is absent or outside
            // 0..65535 keeps the constructor value.
            codes[ch] = r.word(dac, calibKey(keys.point, ch, "Def"), codes[ch]);
        }
    }
}

void readProcedures(const Reader& r, Settings& s)
{
    const QString precision = QStringLiteral("Precision");
    // The key literal must match the one in writeSettings character for character, or the saved
    // and read values use different keys.
    s.coef07 = r.flag(precision, QStringLiteral("Сoef07"), s.coef07);
    s.accuracyGrade = r.ranged(precision, "AccuracyGrade", s.accuracyGrade, 0, 2, 0);

    // A negative delay is replaced by its default.
    const QString delays = QStringLiteral("Delays");
    const auto delay = [&](const char* key, int& member) {
        // The current value serves as both default and fallback, so "-5" keeps, say, 20000.
        member = r.ranged(delays, key, member, 0, std::numeric_limits<int>::max(), member);
    };
    delay("SettingTimeADC", s.settingTimeAdc);
    delay("SettingTimeDAC", s.settingTimeDac);
    delay("SettingTimeDACMode", s.settingTimeDacMode);
    delay("TimeBetweenMeasurements", s.timeBetweenMeasurements);

    const QString param = QStringLiteral("Param");
    // Only negatives fall back to 3; 0 is accepted.
    s.measurementSamples =
        r.ranged(param, "MeasurementSamples", s.measurementSamples, 0, std::numeric_limits<int>::max(), 3);
    s.verificationAdcMode = r.flag(param, "VerificationADCMode", s.verificationAdcMode);
    s.verificationAdcDac05Mode = r.flag(param, "VerificationADCDAC05Mode", s.verificationAdcDac05Mode);
    s.verificationAdcDac020Mode = r.flag(param, "VerificationADCDAC020Mode", s.verificationAdcDac020Mode);
    s.verificationAdcDac420Mode = r.flag(param, "VerificationADCDAC420Mode", s.verificationAdcDac420Mode);
    s.temperGrad = r.flag(param, "TemperGrad", s.temperGrad);
    s.factoryPassword = r.ranged(param, "FactoryPassword", s.factoryPassword, 0, 9999, 1234);
}

void readDisplay(const Reader& r, Settings& s)
{
    const QString measure = QStringLiteral("Measure");
    for (int ch = 0; ch < 4; ++ch) {
        auto& digits = s.numSignesToDisplay[ch];
        // Keys run "NumSignesToDisplay1".."4"; a value outside 0..6 gives 4.
        digits = r.ranged(measure, channelKey("NumSignesToDisplay", ch), digits, 0, 6, 4);
    }

    const QString c = QStringLiteral("Connection");
    // Read here, not in readConnection; outside 0..10000 the four-channel count falls back to 40
    // and the one-channel count to 64, while a missing key keeps 8.
    s.numBytesInExchangeVelt4Chanel =
        r.ranged(c, "NumBytesInExchangeVELT4Chanel", s.numBytesInExchangeVelt4Chanel, 0, 10000, 40);
    s.numBytesInExchangeVelt2Chanel =
        r.ranged(c, "NumBytesInExchangeVELT2Chanel", s.numBytesInExchangeVelt2Chanel, 0, 10000, 8);
    s.numBytesInExchangeVelt1Chanel =
        r.ranged(c, "NumBytesInExchangeVELT1Chanel", s.numBytesInExchangeVelt1Chanel, 0, 10000, 64);
    s.advancedSearch = r.flag(c, "AdvancedSearch", s.advancedSearch);

    const QString iface = QStringLiteral("Interface");
    s.enableMessages = r.flag(iface, "EnableMessages", s.enableMessages);
    s.lastFolder = r.text(iface, "LastFolder", s.lastFolder);
    for (int ch = 0; ch < 4; ++ch) {
        const QString key = QStringLiteral("Graph%1Color").arg(ch + 1);
        s.graphColor[ch] = r.colour(iface, key, s.graphColor[ch]);
    }

    s.measureDiagnostics = r.flag(measure, "MeasureDiagnostics", s.measureDiagnostics);
    s.addDateToFileName = r.flag(measure, "AddDateToFileName", s.addDateToFileName);
    s.enableSavingToFile = r.flag(measure, "EnableSavingToFile", s.enableSavingToFile);
}

void writeSettings(IniFile& ini, const Settings& s)
{
    // Written as "1"/"0", which the reader's flag() reads back.
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    const QString c = QStringLiteral("Connection");
    // Only the keys below are written; delays, calibration values, exchange sizes and the rest
    // keep what the loaded file held.
    ini.setValue(c, "Port", s.port);
    ini.setValue(c, "Speed", QString::number(s.speed));
    ini.setValue(c, "Address", QString::number(s.address));
    ini.setValue(c, "PortKALM", s.portKalm);
    ini.setValue(c, "SpeedKALM", QString::number(s.speedKalm));
    ini.setValue(c, "AddressKALM", QString::number(s.addressKalm));
    ini.setValue(c, "AutoReadEEPROM", flag(s.autoReadEeprom));

    const QString precision = QStringLiteral("Precision");
    ini.setValue(precision, QStringLiteral("Сoef07"), flag(s.coef07));
    ini.setValue(precision, "AccuracyGrade", QString::number(s.accuracyGrade));

    const QString param = QStringLiteral("Param");
    ini.setValue(param, "VerificationADCMode", flag(s.verificationAdcMode));
    ini.setValue(param, "VerificationADCDAC05Mode", flag(s.verificationAdcDac05Mode));
    ini.setValue(param, "VerificationADCDAC020Mode", flag(s.verificationAdcDac020Mode));
    ini.setValue(param, "VerificationADCDAC420Mode", flag(s.verificationAdcDac420Mode));
    ini.setValue(param, "TemperGrad", flag(s.temperGrad));

    const QString measure = QStringLiteral("Measure");
    for (int ch = 0; ch < 4; ++ch) {
        ini.setValue(measure, channelKey("NumSignesToDisplay", ch), QString::number(s.numSignesToDisplay[ch]));
    }

    // Written under [Connection], where readDisplay reads it.
    ini.setValue(c, "AdvancedSearch", flag(s.advancedSearch));

    const QString iface = QStringLiteral("Interface");
    ini.setValue(iface, "EnableMessages", flag(s.enableMessages));
    for (int ch = 0; ch < 4; ++ch) {
        // Windows colour values are written as signed integers.
        const QString key = QStringLiteral("Graph%1Color").arg(ch + 1);
        // Values above 0x7FFFFFFF are written as negatives, e.g. 0xFFFFFFFF as "-1", which
        // colour() maps back to the same bits.
        ini.setValue(iface, key, QString::number(static_cast<std::int32_t>(s.graphColor[ch])));
    }
    // Kept once a file dialog has been used.
    if (!s.lastFolder.isEmpty()) {
        ini.setValue(iface, "LastFolder", s.lastFolder);
    }

    ini.setValue(measure, "MeasureDiagnostics", flag(s.measureDiagnostics));
    ini.setValue(measure, "AddDateToFileName", flag(s.addDateToFileName));
    ini.setValue(measure, "EnableSavingToFile", flag(s.enableSavingToFile));
}

void reportBadFactor(Operator& op, const QString& name, const QString& problem)
{
    // The problem text follows the name directly, so callers start it with a space.
    op.showMessage(QStringLiteral("Параметр ") + name + problem +
                       QStringLiteral("\r\nИзменить параметр можно в ini-файле."),
                   QStringLiteral("Ошибка"), MessageIcon::Error);
}

// Says once per file and program run which keys of the file nothing reads
// (a misspelt key, or one under the wrong section, silently gives its
// default otherwise). Called after every reader of the file has asked for
// its keys.
void warnUnknownKeys(const QString& path, const IniFile& ini, Operator& op)
{
    // An empty list returns before the shared set is touched, so a file with no unknown keys is
    // never marked.
    const QStringList unknown = ini.unconsultedKeys();
    if (unknown.isEmpty()) {
        return;
    }
    // Process-wide statics; the mutex serialises concurrent calls on the set.
    static QMutex mutex;
    static QSet<QString> warned;
    {
        const QMutexLocker lock(&mutex);
        // Paths compare as given, so one file reached by two spellings is warned about twice.
        if (warned.contains(path)) {
            return;
        }
        // The path is recorded before the message shows, so a racing second caller returns instead
        // of repeating it.
        warned.insert(path);
    }
    op.showMessage(QStringLiteral("В файле настроек «%1» есть ключи, которые программа не читает: %2. "
                                  "Для них действуют значения по умолчанию; проверьте их написание и раздел.")
                       .arg(path, unknown.join(QStringLiteral(", "))),
                   QStringLiteral("Чтение настроек"), MessageIcon::Warning);
}

} // namespace

Settings loadSettings(const QString& path, Operator& op, bool* accepted)
{
    QString refusal;
    const IniFile ini = IniFile::load(path, nullptr, &refusal);
    // A non-empty refusal is reported and clears *accepted, yet reading goes on with whatever ini
    // holds.
    if (!refusal.isEmpty()) {
        op.showMessage(QStringLiteral("Файл настроек «%1» не прочитан: %2.").arg(path, refusal),
                       QStringLiteral("Чтение настроек"), MessageIcon::Error);
    }
    if (accepted != nullptr) {
        *accepted = refusal.isEmpty();
    }
    const Reader reader(ini);
    // Starts from the constructor and member defaults; each reader overwrites only the keys it can
    // read.
    Settings s;
    // Each reader uses the values already in s as its defaults; readDisplay reads further
    // [Connection] keys after readConnection.
    readConnection(reader, s);
    readCalibration(reader, s);
    readProcedures(reader, s);
    readDisplay(reader, s);
    s.extraUnitLines = ini.sectionLines(QStringLiteral("ExtraUnits"));
    s.extraUnits = parceExtraUnits(s.extraUnitLines, op);
    // [History] is read where runs are recorded and the network ports where
    // lines are opened; asked here too, so that their keys count as known.
    (void)readHistorySection(ini);
    (void)readNetworkSection(ini);
    // Must follow every ini query above, the two discarded reads included, or their keys would
    // count as unknown.
    warnUnknownKeys(path, ini, op);
    return s;
}

bool saveSettings(const QString& path, const Settings& settings)
{
    bool readable = false;
    // The file is loaded first so that writeSettings overwrites only its own keys and save writes
    // the other lines back.
    IniFile ini = IniFile::load(path, &readable);
    if (!readable) {
        return false; // never replace a file whose other lines could not be kept
    }
    writeSettings(ini, settings);
    return ini.save(path);
}

QList<ExtraUnit> parceExtraUnits(const QStringList& lines, Operator& op)
{
    QLocale locale;
    // Group separators are rejected, so "1,000" in an English locale fails rather than reading as
    // 1000.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);

    QList<ExtraUnit> units;
    units.reserve(lines.size());
    for (const QString& line : lines) {
        // The last "=" splits the line: "a=b=2" names "a=b" with factor "2", and a leading "="
        // leaves an empty name.
        const qsizetype eq = line.lastIndexOf(u'=');
        const QString name = eq < 0 ? line : line.left(eq);
        QString factorText = eq < 0 ? QString() : line.mid(eq + 1);
        // Only the first dot is replaced: in a comma locale "0.5" reads as 0.5, but "1.2.3" still
        // fails.
        const qsizetype dot = factorText.indexOf(u'.');
        if (dot >= 0) {
            factorText.replace(dot, 1, locale.decimalPoint());
        }

        bool ok = false;
        float factor = locale.toFloat(factorText, &ok);
        // Infinity and NaN count as non-numbers; a line without "=" arrives with empty text and
        // fails here.
        if (!ok || !std::isfinite(factor)) {
            reportBadFactor(op, name, QStringLiteral(" не является числом!"));
            factor = 1.0f;
        }
        // Catches zero and negatives; after the first check has set 1 this one passes, so each
        // line reports at most one error.
        if (!(factor > 0.0f)) {
            reportBadFactor(op, name, QStringLiteral(" должен быть больше нуля!"));
            factor = 1.0f;
        }
        units.append(ExtraUnit{name, factor});
    }
    return units;
}

QString choosePort(const QString& wanted, const QStringList& list)
{
    if (list.contains(wanted)) {
        return wanted;
    }
    // An empty list yields an empty string even for a non-empty wanted.
    return list.isEmpty() ? QString() : list.first();
}

} // namespace velt
