/*
 * Checks loading and saving of the settings file. loadSettings reads a path into a Settings,
 * applying defaults, per-key ranges and fallbacks, and reports problems through the operator.
 * saveSettings writes a Settings back in the Windows-1251 code page, updating keys in place and
 * keeping hand edits. The fixture writes raw or code-page bytes to one temporary file, loads it
 * through a ScriptedOperator that collects every message shown, and reads the bytes back for
 * comparison. parceExtraUnits turns [ExtraUnits] lines into named factors, and choosePort picks a
 * port out of a list.
 */
#include "shell/SettingsFile.h"

#include "QtPrinters.h"
#include "shell/FileRead.h"
#include "shell/TextCodec.h"
#include "support/ScriptedOperator.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace velt {
namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // Restores the C locale after each test, because the locale test sets the process default
    // locale and later tests must not inherit it.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Every test in the fixture reads and writes this one file inside its own temporary folder.
    QString path() const { return dir_.filePath("VELT_ORN.ini"); }

    void writeFile(const QByteArray& bytes) const
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Hand-written text goes to disk in the code page, the same way the program writes it.
    void writeText(const QString& text) const { writeFile(toCp1251(text)); }

    QByteArray readFile() const
    {
        QFile file(path());
        // A file that cannot be opened reads as no bytes, so a missing file and an empty file look
        // alike here.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every load reports through op_, so messages pile up across all the loads of one test.
    Settings load() { return loadSettings(path(), op_); }

    QTemporaryDir dir_;
    test::ScriptedOperator op_;
};

TEST_F(SettingsFileTest, MissingFileGivesDefaults)
{
    // With no file, every value is its default and no message is shown.
    const Settings s = load();
    EXPECT_EQ(s.port, QStringLiteral("COM1"));
    EXPECT_EQ(s.portKalm, QStringLiteral("COM2"));
    EXPECT_EQ(s.speed, 9600);
    EXPECT_EQ(s.deviceTypeVelt2Chanel, 49);
    EXPECT_TRUE(s.coef07);
    EXPECT_EQ(s.calibPointMin, QStringLiteral("1.25"));
    EXPECT_TRUE(s.extraUnits.isEmpty());
    EXPECT_TRUE(op_.messages().isEmpty());
    // All four channels share the same calibration defaults.
    for (int ch = 0; ch < 4; ++ch) {
        EXPECT_EQ(s.adcI04[ch].min, 2000);
        EXPECT_EQ(s.adcI20[ch].max, 24000);
        EXPECT_EQ(s.dacI01[ch].max, 400);
        EXPECT_EQ(s.dacI05[ch].min, 23000);
        EXPECT_EQ(s.dacI04[ch].max, 8000);
        EXPECT_EQ(s.dacI20[ch].min, 18000);
        EXPECT_EQ(s.dacI01Def[ch], 309);
        EXPECT_EQ(s.dacI05Def[ch], 27172);
        EXPECT_EQ(s.dacI04Def[ch], 5471);
        EXPECT_EQ(s.dacI20Def[ch], 20871);
    }
}

// One key in an otherwise empty file, and what the settings hold afterwards.
struct KeyCase {
    const char* section;
    QString key;
    const char* value;
    // get picks one field out of the loaded Settings and widens it to qint64, so flags, 16-bit
    // fields and 32-bit fields compare in one column.
    std::function<qint64(const Settings&)> get;
    qint64 expected;
};

// A number must be the whole text: '12abc', 'x' and '99999999999' give the default rather than a
// prefix or a wrapped value. Flags read any non-zero number as true (AutoReadEEPROM=2,
// AdvancedSearch=-1) and a non-number as false. Spaces around a number are allowed, as in ' 1 '.
TEST_F(SettingsFileTest, ValuesDefaultsRangesAndFallbacks)
{
    // Speed takes only some rates: 14400 falls back to 9600 while 19200 and 115200 stand, and
    // SpeedKALM refuses 38400. Addresses run 0..255, with 1 for anything outside that range.
    // Exchange sizes accept 10000 but fall back at 20000 and at -1.
    const KeyCase cases[] = {
        {"Connection", "Speed", "14400", [](const Settings& s) { return s.speed; }, 9600},
        {"Connection", "Speed", "115200", [](const Settings& s) { return s.speed; }, 115200},
        {"Connection", "SpeedKALM", "38400", [](const Settings& s) { return s.speedKalm; }, 9600},
        {"Connection", "SpeedKALM", "19200", [](const Settings& s) { return s.speedKalm; }, 19200},
        {"Connection", "Address", "300", [](const Settings& s) { return s.address; }, 1},
        {"Connection", "Address", "-1", [](const Settings& s) { return s.address; }, 1},
        {"Connection", "Address", "0", [](const Settings& s) { return s.address; }, 0},
        {"Connection", "AddressKALM", "255", [](const Settings& s) { return s.addressKalm; }, 255},
        {"Connection", "DeviceTypeVELT2Chanel", "0", [](const Settings& s) { return s.deviceTypeVelt2Chanel; }, 42},
        {"Connection", "DeviceTypeVELT2Chanel", "x", [](const Settings& s) { return s.deviceTypeVelt2Chanel; }, 49},
        {"Connection", "DeviceTypeVELT1Chanel", "256", [](const Settings& s) { return s.deviceTypeVelt1Chanel; }, 42},
        {"Connection", "DeviceTypeVELT4Chanel", "41", [](const Settings& s) { return s.deviceTypeVelt4Chanel; }, 41},
        {"Connection", "DeviceTypeKALM7000", "0", [](const Settings& s) { return s.deviceTypeKalm7000; }, 0},
        {"Connection", "DeviceTypeKALM7000", "256", [](const Settings& s) { return s.deviceTypeKalm7000; }, 15},
        {"Connection", "DeviceTypeKALM390", "-1", [](const Settings& s) { return s.deviceTypeKalm390; }, 50},
        // A 16-bit number: anything outside 0..65535 gives the default.
        {"Connection", "DelayBetweenCommands", "-5", [](const Settings& s) { return s.delayBetweenCommands; }, 10},
        {"Connection", "DelayBetweenCommands", "100000", [](const Settings& s) { return s.delayBetweenCommands; }, 10},
        {"Connection", "DelayBetweenCommands", "65536", [](const Settings& s) { return s.delayBetweenCommands; }, 10},
        {"Connection", "DelayBetweenCommands", "65535", [](const Settings& s) { return s.delayBetweenCommands; },
         65535},
        {"Connection", "DelayBetweenCommands", "0", [](const Settings& s) { return s.delayBetweenCommands; }, 0},
        {"Connection", "DelayBetweenCommands", "12abc", [](const Settings& s) { return s.delayBetweenCommands; }, 10},
        {"Connection", "DelayBetweenCommands", "99999999999", [](const Settings& s) { return s.delayBetweenCommands; },
         10},
        {"Connection", "NumBytesInExchangeVELT1Chanel", "20000",
         [](const Settings& s) { return s.numBytesInExchangeVelt1Chanel; }, 64},
        {"Connection", "NumBytesInExchangeVELT4Chanel", "20000",
         [](const Settings& s) { return s.numBytesInExchangeVelt4Chanel; }, 40},
        {"Connection", "NumBytesInExchangeVELT2Chanel", "-1",
         [](const Settings& s) { return s.numBytesInExchangeVelt2Chanel; }, 8},
        {"Connection", "NumBytesInExchangeVELT4Chanel", "10000",
         [](const Settings& s) { return s.numBytesInExchangeVelt4Chanel; }, 10000},
        {"Connection", "AutoReadEEPROM", "2", [](const Settings& s) { return s.autoReadEeprom; }, 1},
        {"Connection", "Log", "yes", [](const Settings& s) { return s.log; }, 0},
        {"Connection", "ShowDeviceErrorCodes", " 1 ", [](const Settings& s) { return s.showDeviceErrorCodes; }, 1},
        {"Connection", "AdvancedSearch", "-1", [](const Settings& s) { return s.advancedSearch; }, 1},
        {"ADCCalibrCoef", "wI04Ch3MAX", "9000", [](const Settings& s) { return s.adcI04[2].max; }, 9000},
        {"ADCCalibrCoef", "wI20Ch1MIN", "-300", [](const Settings& s) { return s.adcI20[0].min; }, -300},
        {"DACCalibrCoef", "wI04Ch1MIN", "100", [](const Settings& s) { return s.dacI04[0].min; }, 100},
        {"DACCalibrCoef", "wI04Ch1MIN", "100", [](const Settings& s) { return s.adcI04[0].min; }, 2000},
        {"ADCCalibrCoef", "wI04Ch2MIN", "40000", [](const Settings& s) { return s.adcI04[1].min; }, 2000},
        {"ADCCalibrCoef", "wI20Ch4MAX", "-32768", [](const Settings& s) { return s.adcI20[3].max; }, -32768},
        // Output codes and their limits are unsigned 16-bit numbers.
        {"DACCalibrCoef", "wI05Ch4Def", "40000", [](const Settings& s) { return s.dacI05Def[3]; }, 40000},
        {"DACCalibrCoef", "wI04Ch3Def", "65535", [](const Settings& s) { return s.dacI04Def[2]; }, 65535},
        {"DACCalibrCoef", "wI01Ch1Def", "65536", [](const Settings& s) { return s.dacI01Def[0]; }, 309},
        {"DACCalibrCoef", "wI20Ch2Def", "-1", [](const Settings& s) { return s.dacI20Def[1]; }, 20871},
        {"DACCalibrCoef", "wI05Ch2MAX", "32768", [](const Settings& s) { return s.dacI05[1].max; }, 32768},
        {"DACCalibrCoef", "wI01Ch4MIN", "-5", [](const Settings& s) { return s.dacI01[3].min; }, 200},
        {"DACCalibrCoef", "wI01Ch4MAX", "500", [](const Settings& s) { return s.dacI01[3].max; }, 500},
        {"Precision", QStringLiteral("Сoef07"), "0", [](const Settings& s) { return s.coef07; }, 0},
        {"Precision", QStringLiteral("Coef07"), "0", [](const Settings& s) { return s.coef07; }, 1},
        {"Precision", "AccuracyGrade", "5", [](const Settings& s) { return s.accuracyGrade; }, 0},
        {"Precision", "AccuracyGrade", "2", [](const Settings& s) { return s.accuracyGrade; }, 2},
        {"Delays", "SettingTimeADC", "-1", [](const Settings& s) { return s.settingTimeAdc; }, 20000},
        {"Delays", "SettingTimeDACMode", "500", [](const Settings& s) { return s.settingTimeDacMode; }, 500},
        {"Delays", "TimeBetweenMeasurements", "0", [](const Settings& s) { return s.timeBetweenMeasurements; }, 0},
        {"Delays", "TimeBetweenMeasurements", "-2", [](const Settings& s) { return s.timeBetweenMeasurements; }, 2000},
        {"Param", "MeasurementSamples", "-2", [](const Settings& s) { return s.measurementSamples; }, 3},
        {"Param", "MeasurementSamples", "0", [](const Settings& s) { return s.measurementSamples; }, 0},
        {"Param", "VerificationADCDAC020Mode", "0", [](const Settings& s) { return s.verificationAdcDac020Mode; }, 0},
        {"Param", "TemperGrad", "1", [](const Settings& s) { return s.temperGrad; }, 1},
        {"Param", "FactoryPassword", "0", [](const Settings& s) { return s.factoryPassword; }, 0},
        {"Param", "FactoryPassword", "9999", [](const Settings& s) { return s.factoryPassword; }, 9999},
        {"Param", "FactoryPassword", "10000", [](const Settings& s) { return s.factoryPassword; }, 1234},
        {"Param", "FactoryPassword", "-1", [](const Settings& s) { return s.factoryPassword; }, 1234},
        {"Measure", "NumSignesToDisplay2", "9", [](const Settings& s) { return s.numSignesToDisplay[1]; }, 4},
        {"Measure", "NumSignesToDisplay3", "6", [](const Settings& s) { return s.numSignesToDisplay[2]; }, 6},
        {"Measure", "NumSignesToDisplay4", "0", [](const Settings& s) { return s.numSignesToDisplay[3]; }, 0},
        {"Measure", "MeasureDiagnostics", "abc", [](const Settings& s) { return s.measureDiagnostics; }, 1},
        {"Measure", "EnableSavingToFile", "1", [](const Settings& s) { return s.enableSavingToFile; }, 1},
        {"Interface", "EnableMessages", "0", [](const Settings& s) { return s.enableMessages; }, 0},
        {"Interface", "Graph1Color", "65280", [](const Settings& s) { return s.graphColor[0]; }, 0xFF00},
        {"Interface", "Graph2Color", "0x00FFFF", [](const Settings& s) { return s.graphColor[1]; }, 0xFFFF},
        {"Interface", "Graph3Color", "-16777201", [](const Settings& s) { return s.graphColor[2]; }, 0xFF00000F},
        {"Interface", "Graph4Color", "red", [](const Settings& s) { return s.graphColor[3]; }, 255},
    };
    // Calibration limits are signed 16-bit: -32768 and -300 stand, and 40000 gives the default
    // 2000. The same key name under [DACCalibrCoef] leaves the ADC value alone. A DAC limit below
    // zero falls back to its default. FactoryPassword holds 0..9999 and falls back to 1234.
    // NumSignesToDisplay takes 0 and 6 but falls back to 4 at 9.
    for (const KeyCase& c : cases) {
        // Each case rewrites the file whole, so the loaded Settings holds that one key on top of
        // defaults.
        writeText(QStringLiteral("[%1]\r\n%2=%3\r\n").arg(c.section, c.key, c.value));
        // Graph colours accept decimal or 0x-prefixed hex and keep a negative number as its 32-bit
        // pattern: -16777201 becomes 4294967296 - 16777201 = 4278190095, which is 0xFF00000F.
        EXPECT_EQ(c.get(load()), c.expected) << c.section << " " << c.key.toStdString() << "=" << c.value;
    }
    // Every key of the table is one the program reads, but for the Latin
    // "Coef07", which is named (once) as a key nothing reads.
    ASSERT_EQ(op_.messages().size(), 1) << op_.messageTexts().join(u'|').toStdString();
    // The unread key is named together with its section, after a colon and followed by a full
    // stop.
    EXPECT_TRUE(op_.messageTexts().first().contains(QStringLiteral(": [Precision] Coef07."))) <<
        op_.messageTexts().first().toStdString();
}

TEST_F(SettingsFileTest, TextKeysAreKeptAsWritten)
{
    writeText(QStringLiteral("[Connection]\r\n"
                             "Port=Порт №3\r\n"
                             "PortKALM=/dev/ttyUSB7\r\n"
                             "ExtraPorts=/dev/pts/3; ;/tmp/ttyV0;\r\n"
                             "[ADCCalibrCoef]\r\n"
                             "CalibPointMin=1,5\r\n"));
    // Text keys are taken as written, with no number parsing: a Cyrillic port name, a device path
    // and CalibPointMin with a decimal comma all come back unchanged.
    const Settings s = load();
    EXPECT_EQ(s.port, QStringLiteral("Порт №3"));
    EXPECT_EQ(s.portKalm, QStringLiteral("/dev/ttyUSB7"));
    // ExtraPorts is split on ';', each part is trimmed and empty parts are dropped, so
    // '/dev/pts/3; ;/tmp/ttyV0;' gives two ports.
    EXPECT_EQ(s.extraPorts, QStringList({QStringLiteral("/dev/pts/3"), QStringLiteral("/tmp/ttyV0")}));
    EXPECT_EQ(s.calibPointMin, QStringLiteral("1,5"));
    // A key absent from the file keeps its default.
    EXPECT_EQ(s.calibPointMax, QStringLiteral("0.4"));
}

TEST_F(SettingsFileTest, GarbageDoesNotStopTheGoodLines)
{
    // The file opens with non-text bytes and a broken header. It also holds a key made of stray
    // bytes, a line that is only '=', a header missing its ']' and a line holding NUL bytes.
    writeFile(QByteArray("\xFF\xFE[Conn\r\n"
                         "[Connection]\r\n"
                         "\x98\x98=\x98\r\n"
                         "Speed=\x98\r\n"
                         "=\r\n"
                         "no equals sign at all\r\n"
                         "Address=7\r\n"
                         "[Measure\r\n"
                         "NumSignesToDisplay1=2\r\n") +
              QByteArray("\0\0\0=\0\r\n", 7));
    const Settings s = load();
    // A Speed holding a stray byte is no number, so it falls back to 9600. The good Address line
    // that follows the garbage is still read.
    EXPECT_EQ(s.speed, 9600);
    EXPECT_EQ(s.address, 7);
    // "[Measure" is not a section header, so the line below still belongs to Connection.
    EXPECT_EQ(s.numSignesToDisplay[0], 4);
}

TEST_F(SettingsFileTest, RandomBytesGiveDefaults)
{
    const Settings defaults;
    // The fixed seed gives the same 20 files of 2000 random bytes on every run, so a failure
    // repeats.
    std::mt19937 random(7);
    for (int n = 0; n < 20; ++n) {
        QByteArray bytes;
        for (int i = 0; i < 2000; ++i) {
            bytes.append(static_cast<char>(random()));
        }
        writeFile(bytes);
        // Whatever the bytes, the checked fields come out as their defaults and no extra units are
        // found.
        const Settings s = load();
        EXPECT_EQ(s.port, defaults.port);
        EXPECT_EQ(s.speed, defaults.speed);
        EXPECT_EQ(s.address, defaults.address);
        EXPECT_EQ(s.coef07, defaults.coef07);
        EXPECT_EQ(s.numSignesToDisplay, defaults.numSignesToDisplay);
        EXPECT_EQ(s.graphColor, defaults.graphColor);
        EXPECT_TRUE(s.extraUnits.isEmpty());
    }
}

TEST_F(SettingsFileTest, ExtraUnitsFromTheFile)
{
    // "psi 0.145" lacks its "=": the whole line is the name, with no factor.
    writeText(QStringLiteral("[ExtraUnits]\r\npsi=0.145\r\nkgf=abc\r\nzero=0\r\n; note\r\n\r\n"
                             "psi 0.145\r\na=b=2\r\n"));
    const Settings s = load();
    // extraUnitLines keeps every line except the comment and the blank one, in file order and
    // before any parsing.
    EXPECT_EQ(s.extraUnitLines, QStringList({QStringLiteral("psi=0.145"), QStringLiteral("kgf=abc"),
                                             QStringLiteral("zero=0"), QStringLiteral("psi 0.145"),
                                             QStringLiteral("a=b=2")}));
    ASSERT_EQ(s.extraUnits.size(), 5);
    // The name is the text before the last '=' and the factor is the text after it, so 'a=b=2' is
    // unit 'a=b' with factor 2. A factor that is no number or not above zero becomes 1.
    const std::pair<QString, float> expected[] = {{QStringLiteral("psi"), 0.145f},
                                                  {QStringLiteral("kgf"), 1.0f},
                                                  {QStringLiteral("zero"), 1.0f},
                                                  {QStringLiteral("psi 0.145"), 1.0f},
                                                  {QStringLiteral("a=b"), 2.0f}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(s.extraUnits[i].name, expected[i].first);
        EXPECT_FLOAT_EQ(s.extraUnits[i].factor, expected[i].second);
    }

    const auto messages = op_.messages();
    // There is one message for each bad line, in file order: kgf and 'psi 0.145' are not numbers,
    // and zero is not above zero.
    ASSERT_EQ(messages.size(), 3);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Параметр kgf не является числом!\r\nИзменить параметр можно в ini-файле."));
    EXPECT_EQ(messages[1].text,
              QStringLiteral("Параметр zero должен быть больше нуля!\r\nИзменить параметр можно в ini-файле."));
    EXPECT_EQ(messages[2].text,
              QStringLiteral("Параметр psi 0.145 не является числом!\r\nИзменить параметр можно в ini-файле."));
    // Each message is a plain error notice, not a question.
    for (const auto& m : messages) {
        EXPECT_EQ(m.caption, QStringLiteral("Ошибка"));
        EXPECT_EQ(m.icon, MessageIcon::Error);
        EXPECT_FALSE(m.question);
    }
}

TEST_F(SettingsFileTest, ExtraUnitFactorsFollowTheLocale)
{
    const QString notNumber = QStringLiteral(" не является числом!");
    const QString notPositive = QStringLiteral(" должен быть больше нуля!");
    // A dot is taken in every locale, and so is the locale's own decimal comma. A comma in the C
    // locale, a thousands separator in English and two decimal points are refused. 1e60 is beyond
    // a float and is refused like nan, an empty factor and a missing '='. A refused factor becomes
    // 1.
    const struct {
        QLocale locale;
        QString line;
        float factor;
        QString problem; // empty: no message
    } cases[] = {
        {QLocale::c(), "psi=0.145", 0.145f, {}},
        {QLocale(QLocale::Russian), "psi=0.145", 0.145f, {}},
        {QLocale(QLocale::German), "psi=0.145", 0.145f, {}},
        {QLocale(QLocale::Russian), "psi=0,145", 0.145f, {}},
        {QLocale::c(), "psi=0,145", 1.0f, notNumber},
        {QLocale(QLocale::English), "bar=1,000", 1.0f, notNumber},
        {QLocale(QLocale::Russian), "mm=1.5.2", 1.0f, notNumber},
        {QLocale::c(), "x=2.5e1", 25.0f, {}},
        {QLocale::c(), "x=1e60", 1.0f, notNumber},
        {QLocale::c(), "x=nan", 1.0f, notNumber},
        {QLocale::c(), "x=-3", 1.0f, notPositive},
        {QLocale::c(), "x=", 1.0f, notNumber},
        {QLocale::c(), "no equals", 1.0f, notNumber},
    };
    for (const auto& c : cases) {
        QLocale::setDefault(c.locale);
        // Messages are cleared for each row, so each row checks only its own message.
        op_.clear();
        // Called directly on one line, without going through a file.
        const auto units = parceExtraUnits({c.line}, op_);
        const QString context = c.locale.name() + " " + c.line;
        ASSERT_EQ(units.size(), 1) << context.toStdString();
        EXPECT_FLOAT_EQ(units[0].factor, c.factor) << context.toStdString();
        // The expected name is the text before the last '=', or the whole line when there is none,
        // so 'no equals' keeps its whole text.
        const QString name = c.line.left(c.line.lastIndexOf(u'=') < 0 ? c.line.size() : c.line.lastIndexOf(u'='));
        EXPECT_EQ(units[0].name, name);
        if (c.problem.isEmpty()) {
            EXPECT_TRUE(op_.messages().isEmpty()) << context.toStdString();
        } else {
            // A refused factor gives exactly one message, naming the unit and the reason.
            EXPECT_EQ(op_.messageTexts(),
                      QStringList{"Параметр " + name + c.problem + "\r\nИзменить параметр можно в ini-файле."})
                << context.toStdString();
        }
    }
}

// Settings with most written keys moved off their defaults, so a written value can be told apart
// from a default.
Settings changedSettings()
{
    Settings s;
    s.port = QStringLiteral("Порт№5");
    s.speed = 19200;
    s.address = 17;
    s.portKalm = QStringLiteral("COM4");
    s.speedKalm = 4800;
    s.addressKalm = 3;
    s.autoReadEeprom = true;
    s.coef07 = false;
    s.accuracyGrade = 2;
    s.verificationAdcMode = false;
    s.verificationAdcDac420Mode = false;
    s.temperGrad = true;
    s.numSignesToDisplay = {0, 1, 2, 6};
    s.advancedSearch = true;
    s.enableMessages = false;
    // The colours include 0 and one with the top byte set, which is written as a negative number.
    s.graphColor = {0x123456u, 0u, 0xFF00000Fu, 255u};
    s.lastFolder = QStringLiteral("/home/инженер/отчёты");
    s.measureDiagnostics = false;
    s.addDateToFileName = true;
    s.enableSavingToFile = true;
    // Read-only keys: never written.
    s.deviceTypeVelt4Chanel = 77;
    s.settingTimeAdc = 5;
    return s;
}

TEST_F(SettingsFileTest, NewFileHoldsTheWrittenKeysInOrder)
{
    ASSERT_TRUE(saveSettings(path(), changedSettings()));
    // With no file to keep, the sections come out in this order: [Connection], [Precision],
    // [Param], [Measure], [Interface], all with CRLF endings. Flags are written as 0 or 1.
    // 0x123456 is written as 1193046, and 0xFF00000F is written signed as -16777201. The two
    // verification modes left untouched keep their default 1, and the read-only keys set in
    // changedSettings do not appear.
    EXPECT_EQ(fromCp1251(readFile()), QStringLiteral("[Connection]\r\n"
                                                     "Port=Порт№5\r\n"
                                                     "Speed=19200\r\n"
                                                     "Address=17\r\n"
                                                     "PortKALM=COM4\r\n"
                                                     "SpeedKALM=4800\r\n"
                                                     "AddressKALM=3\r\n"
                                                     "AutoReadEEPROM=1\r\n"
                                                     "AdvancedSearch=1\r\n"
                                                     "[Precision]\r\n"
                                                     "Сoef07=0\r\n"
                                                     "AccuracyGrade=2\r\n"
                                                     "[Param]\r\n"
                                                     "VerificationADCMode=0\r\n"
                                                     "VerificationADCDAC05Mode=1\r\n"
                                                     "VerificationADCDAC020Mode=1\r\n"
                                                     "VerificationADCDAC420Mode=0\r\n"
                                                     "TemperGrad=1\r\n"
                                                     "[Measure]\r\n"
                                                     "NumSignesToDisplay1=0\r\n"
                                                     "NumSignesToDisplay2=1\r\n"
                                                     "NumSignesToDisplay3=2\r\n"
                                                     "NumSignesToDisplay4=6\r\n"
                                                     "MeasureDiagnostics=0\r\n"
                                                     "AddDateToFileName=1\r\n"
                                                     "EnableSavingToFile=1\r\n"
                                                     "[Interface]\r\n"
                                                     "EnableMessages=0\r\n"
                                                     "Graph1Color=1193046\r\n"
                                                     "Graph2Color=0\r\n"
                                                     "Graph3Color=-16777201\r\n"
                                                     "Graph4Color=255\r\n"
                                                     "LastFolder=/home/инженер/отчёты\r\n"));
}

TEST_F(SettingsFileTest, FileIsWindows1251OnDisk)
{
    ASSERT_TRUE(saveSettings(path(), changedSettings()));
    const QByteArray bytes = readFile();
    // The first letter of the Precision key is a single code-page byte, not a multibyte sequence.
    EXPECT_TRUE(bytes.contains("\r\n\xD1oef07=0\r\n"));
    // The Cyrillic port value takes one byte per character as well.
    EXPECT_TRUE(bytes.contains("Port=\xCF\xEE\xF0\xF2\xB9\x35\r\n"));
    EXPECT_FALSE(bytes.contains("\xD0")) << "no UTF-8 lead bytes of Cyrillic letters";
}

TEST_F(SettingsFileTest, WrittenValuesReadBackEqual)
{
    const Settings written = changedSettings();
    ASSERT_TRUE(saveSettings(path(), written));
    const Settings read = load();
    // The read-only keys changed in changedSettings are not written, so they read back as
    // defaults.
    const Settings defaults;
    EXPECT_EQ(read.port, written.port);
    EXPECT_EQ(read.speed, written.speed);
    EXPECT_EQ(read.address, written.address);
    EXPECT_EQ(read.portKalm, written.portKalm);
    EXPECT_EQ(read.speedKalm, written.speedKalm);
    EXPECT_EQ(read.addressKalm, written.addressKalm);
    EXPECT_EQ(read.autoReadEeprom, written.autoReadEeprom);
    EXPECT_EQ(read.coef07, written.coef07);
    EXPECT_EQ(read.accuracyGrade, written.accuracyGrade);
    EXPECT_EQ(read.verificationAdcMode, written.verificationAdcMode);
    EXPECT_EQ(read.verificationAdcDac05Mode, written.verificationAdcDac05Mode);
    EXPECT_EQ(read.verificationAdcDac420Mode, written.verificationAdcDac420Mode);
    EXPECT_EQ(read.temperGrad, written.temperGrad);
    EXPECT_EQ(read.numSignesToDisplay, written.numSignesToDisplay);
    EXPECT_EQ(read.advancedSearch, written.advancedSearch);
    EXPECT_EQ(read.enableMessages, written.enableMessages);
    EXPECT_EQ(read.graphColor, written.graphColor);
    EXPECT_EQ(read.lastFolder, written.lastFolder);
    EXPECT_EQ(read.measureDiagnostics, written.measureDiagnostics);
    EXPECT_EQ(read.addDateToFileName, written.addDateToFileName);
    EXPECT_EQ(read.enableSavingToFile, written.enableSavingToFile);
    EXPECT_EQ(read.deviceTypeVelt4Chanel, defaults.deviceTypeVelt4Chanel);
    EXPECT_EQ(read.settingTimeAdc, defaults.settingTimeAdc);
}

// What a file holds survives being read and written back any number of
// times: the values read stay the same, and after the first write the file
// no longer changes.
TEST_F(SettingsFileTest, ReadAndWriteBackKeepTheValuesAndTheLines)
{
    // Values are trimmed unless quoted, and a matching pair of double or single quotes is
    // stripped: "'x'" gives 'x' with its single quotes. On write, a value with outer spaces or a
    // quote at each end goes inside double quotes with nothing escaped, so two double quotes come
    // back as four. A lone quote stays literal. A lone CR ends a line. New keys go before the
    // blank line, so '\n\n[Measure]\n' survives. The byte the code page leaves undefined is
    // written back as the same byte.
    const struct {
        const char* what;
        QByteArray file;
        QString port;
        QString portKalm;
        QByteArray kept; // bytes every written file still holds
    } cases[] = {
        {"ordinary values stay unquoted", "[Connection]\r\nPort=COM3\r\nPortKALM= /dev/ttyS1 \r\n", "COM3",
         "/dev/ttyS1", "Port=COM3\r\nPortKALM=/dev/ttyS1\r\n"},
        {"a lone CR ends the first line, a blank LF line ends the section",
         "; note\r[Connection]\nPort=COM3\n\n[Measure]\nNumSignesToDisplay1=2\n", "COM3", "COM2", "\n\n[Measure]\n"},
        {"the byte the code page leaves undefined", "[Connection]\r\nPort=COM\x98z\r\n", "COM\u0098z", "COM2",
         "Port=COM\x98z\r\n"},
        {"a quoted space", "[Connection]\r\nPort=\" \"\r\n", " ", "COM2", "Port=\" \"\r\n"},
        {"quotes inside quotes", "[Connection]\r\nPort=\"'x'\"\r\nPortKALM='\"\"'\r\n", "'x'", "\"\"",
         "Port=\"'x'\"\r\nPortKALM=\"\"\"\"\r\n"},
        {"outer spaces and a lone quote", "[Connection]\r\nPort=\"  a \"\r\nPortKALM=\"b\r\n", "  a ", "\"b",
         "Port=\"  a \"\r\nPortKALM=\"b\r\n"},
    };
    for (const auto& c : cases) {
        writeFile(c.file);
        const Settings first = load();
        EXPECT_EQ(first.port, c.port) << c.what;
        EXPECT_EQ(first.portKalm, c.portKalm) << c.what;
        ASSERT_TRUE(saveSettings(path(), first));
        const QByteArray firstWrite = readFile();
        // The kept bytes show the first write changed those lines no further than the row states.
        EXPECT_TRUE(firstWrite.contains(c.kept)) << c.what << ": " << firstWrite.toStdString();

        const Settings second = load();
        EXPECT_EQ(second.port, first.port) << c.what;
        EXPECT_EQ(second.portKalm, first.portKalm) << c.what;
        EXPECT_EQ(second.numSignesToDisplay, first.numSignesToDisplay) << c.what;
        ASSERT_TRUE(saveSettings(path(), second));
        EXPECT_EQ(readFile(), firstWrite) << c.what;
    }
}

TEST_F(SettingsFileTest, WritingBackKeepsHandEditsAndUpdatesInPlace)
{
    // The file holds a key to update, a read-only key, an unknown key, a blank separator, the
    // Latin-lettered Coef07, an [ExtraUnits] section and a line without '='.
    writeText(QStringLiteral("; hand-edited settings\r\n"
                             "[Connection]\r\n"
                             "Port=COM5\r\n"
                             "DeviceTypeVELT4Chanel=41\r\n"
                             "Unknown=keep me\r\n"
                             "\r\n"
                             "[Precision]\r\n"
                             "Coef07=0\r\n"
                             "[ExtraUnits]\r\n"
                             "psi=0.145\r\n"
                             "[Measure]\r\n"
                             "NumSignesToDisplay3=5\r\n"
                             "mystery line\r\n"));
    Settings s;
    s.port = QStringLiteral("COM3");
    // Only the port is changed. Every other written key goes out at its default.
    ASSERT_TRUE(saveSettings(path(), s));
    // Port is replaced in place. The missing [Connection] keys are added after 'Unknown' and
    // before the blank line. The Latin Coef07 stays, and the program's own key follows it.
    // [ExtraUnits] is untouched. NumSignesToDisplay3 is overwritten in place with the default 4,
    // and the other [Measure] keys follow 'mystery line'. [Param] and [Interface] are appended at
    // the end in that order, and the default Settings writes no LastFolder line.
    EXPECT_EQ(fromCp1251(readFile()), QStringLiteral("; hand-edited settings\r\n"
                                                     "[Connection]\r\n"
                                                     "Port=COM3\r\n"
                                                     "DeviceTypeVELT4Chanel=41\r\n"
                                                     "Unknown=keep me\r\n"
                                                     "Speed=9600\r\n"
                                                     "Address=1\r\n"
                                                     "PortKALM=COM2\r\n"
                                                     "SpeedKALM=9600\r\n"
                                                     "AddressKALM=1\r\n"
                                                     "AutoReadEEPROM=0\r\n"
                                                     "AdvancedSearch=0\r\n"
                                                     "\r\n"
                                                     "[Precision]\r\n"
                                                     "Coef07=0\r\n"
                                                     "Сoef07=1\r\n"
                                                     "AccuracyGrade=0\r\n"
                                                     "[ExtraUnits]\r\n"
                                                     "psi=0.145\r\n"
                                                     "[Measure]\r\n"
                                                     "NumSignesToDisplay3=4\r\n"
                                                     "mystery line\r\n"
                                                     "NumSignesToDisplay1=4\r\n"
                                                     "NumSignesToDisplay2=4\r\n"
                                                     "NumSignesToDisplay4=4\r\n"
                                                     "MeasureDiagnostics=1\r\n"
                                                     "AddDateToFileName=0\r\n"
                                                     "EnableSavingToFile=0\r\n"
                                                     "[Param]\r\n"
                                                     "VerificationADCMode=1\r\n"
                                                     "VerificationADCDAC05Mode=1\r\n"
                                                     "VerificationADCDAC020Mode=1\r\n"
                                                     "VerificationADCDAC420Mode=1\r\n"
                                                     "TemperGrad=0\r\n"
                                                     "[Interface]\r\n"
                                                     "EnableMessages=1\r\n"
                                                     "Graph1Color=16711680\r\n"
                                                     "Graph2Color=0\r\n"
                                                     "Graph3Color=32768\r\n"
                                                     "Graph4Color=255\r\n"));
}

// Something at the path that is no settings file is said to be so and left
// as it is; the settings are the defaults.
TEST_F(SettingsFileTest, WhatIsNoSettingsFileIsReportedNeverWaitedForAndNeverReplaced)
{
    // The header plus kSettingsFileLimit semicolons puts the file over the limit by the header's
    // length.
    writeFile(QByteArray("[Connection]\r\nPort=COM7\r\n") + QByteArray(kSettingsFileLimit, ';'));
    const QByteArray tooLarge = readFile();
    // Reading /dev/zero would never end, so this row finishes only if the load refuses it as not a
    // regular file. A folder is refused with the same reason.
    const struct {
        const char* what;
        QString path;
        const char* reason;
    } cases[] = {
        {"a file larger than any settings file", path(), "Файл больше 1048576 байт"},
        {"a folder", dir_.path(), "Это не обычный файл"},
        {"a device without end", QStringLiteral("/dev/zero"), "Это не обычный файл"},
    };
    for (const auto& c : cases) {
        test::ScriptedOperator op;
        bool accepted = true;
        // accepted starts as true, so the check below sees the load set it to false.
        const Settings s = loadSettings(c.path, op, &accepted);
        EXPECT_FALSE(accepted) << c.what;
        EXPECT_EQ(s.port, Settings().port) << c.what;
        // Exactly one message, naming the path and the reason.
        ASSERT_EQ(op.messages().size(), 1) << c.what;
        EXPECT_EQ(op.messages()[0].text,
                  QStringLiteral("Файл настроек «%1» не прочитан: %2.").arg(c.path, QString::fromUtf8(c.reason)))
            << c.what;
        EXPECT_EQ(op.messages()[0].caption, QStringLiteral("Чтение настроек")) << c.what;
        // saveSettings refuses the same path, so the oversized file is not replaced; the last
        // check compares its bytes with those written at the start.
        EXPECT_FALSE(saveSettings(c.path, s)) << c.what;
    }
    EXPECT_EQ(readFile(), tooLarge);
}

TEST_F(SettingsFileTest, UnwritableFileLosesTheChangesQuietly)
{
    // A missing folder and a folder path both fail to save, and, unlike a refused load, no message
    // is shown.
    EXPECT_FALSE(saveSettings(dir_.filePath("missing/VELT_ORN.ini"), Settings()));
    EXPECT_FALSE(saveSettings(dir_.path(), Settings()));
    EXPECT_TRUE(op_.messages().isEmpty());
}

TEST(ChoosePort, WantedPortOrTheFirst)
{
    // The list holds two paths that differ only in letter case, so an exact comparison can be told
    // apart from a case-blind one.
    const QStringList ports{"COM1", "COM3", "/dev/ttyUSB0", "/dev/ttyusb0"};
    const struct {
        QString wanted;
        QStringList list;
        QString expected;
    } cases[] = {
        {"COM3", ports, "COM3"},
        {"/dev/ttyusb0", ports, "/dev/ttyusb0"},
        // Names are compared exactly: another letter case is another device.
        {"com3", ports, "COM1"},
        {"/dev/TTYUSB0", ports, "COM1"},
        {"COM7", ports, "COM1"},
        {"", ports, "COM1"},
        {"COM1", {}, ""},
    };
    // A wanted name that is missing or empty gives the first port, and an empty list gives an
    // empty string.
    for (const auto& c : cases) {
        EXPECT_EQ(choosePort(c.wanted, c.list), c.expected) << c.wanted.toStdString();
    }
}

} // namespace
} // namespace velt
