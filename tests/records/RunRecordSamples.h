#pragma once

#include "procedures/RunRecord.h"

namespace velt::test {

// A completed verification of a device with points, paths and coefficients,
// every field filled, started at the given UTC time.
inline RunRecord sampleRun(const QString& id, const QDateTime& started, const QString& serial = QStringLiteral("05-0042"))
{
    RunRecord r;
    r.id = id;
    r.kind = RunKind::Verification;
    r.started = started;
    r.ended = started.addSecs(90);
    r.result = RunResult::Failed;
    r.message = QStringLiteral("Канал измерения: Прибор не прошёл поверку");
    r.deviceKind = 0;
    r.deviceType = QStringLiteral("ВЕЛТ 5160/T1X");
    r.family = QStringLiteral("1");
    r.firmware = QStringLiteral("V1.2");
    r.serial = serial;
    r.port = QStringLiteral("/dev/ttyUSB0");
    r.address = 3;
    r.baud = 9600;
    r.calibratorModel = QStringLiteral("КАЛМ7000");
    r.calibratorPort = QStringLiteral("/dev/ttyUSB1");
    r.calibratorAddress = 7;
    r.classText = QStringLiteral("0,1");
    r.admissibleError = 0.07;
    r.coef07 = true;
    r.modes = {QStringLiteral("adc"), QStringLiteral("420")};
    r.inputChannel = 2;
    r.outputChannel = 2;
    r.settlingAdc = 200;
    r.settlingDac = 300;
    r.settlingDacMode = 400;
    r.timeBetweenMeasurements = 50;
    r.measurementSamples = 3;
    r.temperature = 24.5;
    r.points = {{QStringLiteral("Измерение 4-20 мА"), 2, 4, 4.0, 4.01, 0.0625, 0.07, true},
                {QStringLiteral("Измерение 4-20 мА"), 2, 20, 20.0, 19.97, 0.1875, 0.07, false},
                {QStringLiteral("ЦАП 0-5 мА"), 2, 5, 5.002, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    r.paths = {{QStringLiteral("edRelError2ACP"), QStringLiteral("Измерение 4-20 мА"), 2, QStringLiteral("0,1875%"),
                0.1875, 0.07, false}};
    r.coefficients = {{QStringLiteral("NullDreyf[2]"), -3, 12}, {QStringLiteral("GradTpart"), std::nullopt, 25}};
    r.memoryBefore = QByteArray("\x01\x02\x00\xff", 4);
    r.memoryAfter = QByteArray("\x01\x03\x00\xfe", 4);
    r.operatorName = QStringLiteral("Иванов");
    r.computer = QStringLiteral("bench-3");
    r.programVersion = QStringLiteral("1.7.6");
    return r;
}

} // namespace velt::test
