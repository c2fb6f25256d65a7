#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace velt {

class Operator;

// One display unit from the [ExtraUnits] section with its scale factor.
struct ExtraUnit {
    QString name;
    float factor = 1.0f;
};

// Limits of one channel's input reading at one calibration point (signed).
struct CalibLimits {
    std::int16_t min = 0;
    std::int16_t max = 0;
};

// Limits of one channel's output code at one calibration point: the code is
// an unsigned 16-bit number.
struct DacLimits {
    std::uint16_t min = 0;
    std::uint16_t max = 0;
};

// Every value of the settings file VELT_ORN.ini, with its default.
struct Settings {
    // [Connection]
    QString port = QStringLiteral("COM1");
    int speed = 9600;
    int address = 1;
    int deviceTypeVelt4Chanel = 42;
    int deviceTypeVelt2Chanel = 49;
    int deviceTypeVelt1Chanel = 49;
    int delayBetweenCommands = 10; // milliseconds, 0..65535
    bool autoReadEeprom = false;
    QString portKalm = QStringLiteral("COM2");
    int speedKalm = 9600;
    int addressKalm = 1;
    int deviceTypeKalm7000 = 15;
    int deviceTypeKalm390 = 50;
    bool log = false;
    bool showDeviceErrorCodes = false;
    int numBytesInExchangeVelt4Chanel = 8;
    int numBytesInExchangeVelt2Chanel = 8;
    int numBytesInExchangeVelt1Chanel = 8;
    bool advancedSearch = false;
    // Scale of every reply time-out of the exchange (1: the times of the line
    // speed). Not a key of the file: tests on the simulated line shorten the
    // wait for a reply that never comes with it.
    double replyTimeoutScale = 1.0;
    // Read-only: extra device paths (ptys, network-serial bridges) that join
    // the port list, separated by ";" in the file.
    QStringList extraPorts;

    // [ADCCalibrCoef], channel index 0..3
    QString calibPointMin = QStringLiteral("1.25");
    QString calibPointMax = QStringLiteral("0.4");
    std::array<CalibLimits, 4> adcI04{};
    std::array<CalibLimits, 4> adcI20{};

    // [DACCalibrCoef], channel index 0..3
    std::array<DacLimits, 4> dacI01{};
    std::array<DacLimits, 4> dacI05{};
    std::array<DacLimits, 4> dacI04{};
    std::array<DacLimits, 4> dacI20{};
    std::array<std::uint16_t, 4> dacI01Def{};
    std::array<std::uint16_t, 4> dacI05Def{};
    std::array<std::uint16_t, 4> dacI04Def{};
    std::array<std::uint16_t, 4> dacI20Def{};

    // [Precision]
    bool coef07 = true;
    int accuracyGrade = 0;

    // [Delays], milliseconds
    int settingTimeAdc = 20000;
    int settingTimeDac = 20000;
    int settingTimeDacMode = 20000;
    int timeBetweenMeasurements = 2000;

    // [Param]
    int measurementSamples = 3;
    bool verificationAdcMode = true;
    bool verificationAdcDac05Mode = true;
    bool verificationAdcDac020Mode = true;
    bool verificationAdcDac420Mode = true;
    bool temperGrad = false;
    // The password factory settings store in the one-channel kinds; 0-9999.
    int factoryPassword = 1234;

    // [Measure]
    std::array<int, 4> numSignesToDisplay{4, 4, 4, 4};
    bool measureDiagnostics = true;
    bool addDateToFileName = false;
    bool enableSavingToFile = false;

    // [Interface], colours as 0x00BBGGRR
    bool enableMessages = true;
    // The folder of the last file chosen in a file dialog (empty: none yet).
    QString lastFolder;
    std::array<std::uint32_t, 4> graphColor{0xFF0000u, 0u, 0x8000u, 255u};

    // [ExtraUnits], raw lines "name=factor" in file order, and the parsed list.
    QStringList extraUnitLines;
    QList<ExtraUnit> extraUnits;

    Settings();
};

} // namespace velt
