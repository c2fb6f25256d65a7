/*
 * Builds filled-in RunRecord samples for tests and compares two records field by field with gtest
 * expectations. sampleRun fills every field of one record. everyProcedureRuns derives one run per
 * entry of kRunKinds from it and varies the result, the optional fields and text that needs
 * quoting. expectSameWholeRun then lets a test check that a record came through other code
 * unchanged.
 */
#pragma once

#include "procedures/RunRecord.h"

#include <gtest/gtest.h>

namespace velt::test {

// A completed verification of a device with points, paths and coefficients,
// every field filled, started at the given UTC time.
inline RunRecord sampleRun(const QString& id, const QDateTime& started, const QString& serial = QStringLiteral("05-0042"))
{
    RunRecord r;
    r.id = id;
    r.kind = RunKind::Verification;
    r.started = started;
    // The run ends 90 seconds after it starts, so started and ended always differ in a sample.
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
    // The first two points fill every member. The third sets only its first four and leaves the
    // last four as std::nullopt, so empty optionals sit beside filled ones.
    r.points = {{QStringLiteral("Измерение 4-20 мА"), 2, 4, 4.0, 4.01, 0.0625, 0.07, true},
                {QStringLiteral("Измерение 4-20 мА"), 2, 20, 20.0, 19.97, 0.1875, 0.07, false},
                {QStringLiteral("ЦАП 0-5 мА"), 2, 5, 5.002, std::nullopt, std::nullopt, std::nullopt, std::nullopt}};
    // The single path result repeats the second point's 0.1875 and 0.07 with a false flag.
    r.paths = {{QStringLiteral("edRelError2ACP"), QStringLiteral("Измерение 4-20 мА"), 2, QStringLiteral("0,1875%"),
                0.1875, 0.07, false}};
    // The second coefficient leaves its middle member empty, which covers a coefficient with no
    // earlier value.
    r.coefficients = {{QStringLiteral("NullDreyf[2]"), -3, 12}, {QStringLiteral("GradTpart"), std::nullopt, 25}};
    // The length 4 is passed explicitly because the literal holds a zero byte. Built from the
    // literal alone, each array would stop at that byte and hold only 2 bytes.
    r.memoryBefore = QByteArray("\x01\x02\x00\xff", 4);
    r.memoryAfter = QByteArray("\x01\x03\x00\xfe", 4);
    r.operatorName = QStringLiteral("Иванов");
    r.computer = QStringLiteral("bench-3");
    r.programVersion = QStringLiteral("1.7.6");
    return r;
}


// One run of every procedure, each ending another way (a run cut off keeps
// its start and points only), with the fields a record may leave empty left
// empty somewhere and text that needs quoting in places.
inline QList<RunRecord> everyProcedureRuns(const QDateTime& t0)
{
    // results[i] picks the ending of the i-th kind, so this array needs at least as many entries
    // as kRunKinds has. Passed appears twice.
    const RunResult results[] = {RunResult::Passed, RunResult::Failed,      RunResult::Cancelled,
                                 RunResult::Error,  RunResult::Interrupted, RunResult::Passed};
    QList<RunRecord> runs;
    int i = 0;
    for (const RunKind kind : kRunKinds) {
        // Ids are run-0, run-1 and so on, start times lie one hour apart, and serials are 05-100,
        // 05-101 and so on.
        RunRecord r = sampleRun(QStringLiteral("run-%1").arg(i), t0.addSecs(3600 * i),
                                QStringLiteral("05-%1").arg(100 + i));
        r.kind = kind;
        r.result = results[i];
        // deviceKind cycles through 0 to 4.
        r.deviceKind = i % 5;
        // Each message holds single quotes, double quotes and a newline, for example "итог 0: ..."
        // for the first run.
        r.message = QStringLiteral("итог %1: 'кавычки', \"двойные\"\nвторая строка").arg(i);
        r.coef07 = i % 2 == 0;
        // admissibleError grows as 0.05, 0.10 and so on, up to 0.30 for the sixth run.
        r.admissibleError = 0.05 * (i + 1);
        // Only the third run (i == 2) has no temperature; the others get 20.25 + i, for example
        // 21.25 for i = 1.
        r.temperature = i == 2 ? std::nullopt : std::optional<double>(20.25 + i);
        // The fourth run has an empty mode list, and the second run (next line) has no operator
        // name.
        r.modes = i == 3 ? QStringList() : r.modes;
        r.operatorName = i == 1 ? QString() : r.operatorName;
        // A factory-settings run keeps no points, paths or coefficients, only two 256-byte memory
        // images of different contents.
        if (kind == RunKind::FactorySettings) {
            r.points.clear();
            r.paths.clear();
            r.coefficients.clear();
            r.memoryBefore = QByteArray(256, '\x5a');
            r.memoryAfter = QByteArray(256, '\0');
        }
        // With the results above this is the fifth run (i == 4). Its null ended time has no value
        // to compare, unlike the other runs.
        if (r.result == RunResult::Interrupted) {
            // What stays of a run cut off after its points.
            r.ended = QDateTime();
            r.paths.clear();
            r.coefficients.clear();
            r.memoryAfter.clear();
        }
        runs.append(r);
        ++i;
    }
    return runs;
}

// Every field of two runs the same.
inline void expectSameWholeRun(const RunRecord& a, const RunRecord& b)
{
    // Every failed expectation below is labelled with the run's id.
    SCOPED_TRACE(a.id.toStdString());
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.started, b.started);
    EXPECT_EQ(a.ended, b.ended);
    EXPECT_EQ(a.result, b.result);
    EXPECT_EQ(a.message, b.message);
    EXPECT_EQ(a.deviceKind, b.deviceKind);
    EXPECT_EQ(a.deviceType, b.deviceType);
    EXPECT_EQ(a.family, b.family);
    EXPECT_EQ(a.firmware, b.firmware);
    EXPECT_EQ(a.serial, b.serial);
    EXPECT_EQ(a.port, b.port);
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(a.baud, b.baud);
    EXPECT_EQ(a.calibratorModel, b.calibratorModel);
    EXPECT_EQ(a.calibratorPort, b.calibratorPort);
    EXPECT_EQ(a.calibratorAddress, b.calibratorAddress);
    EXPECT_EQ(a.classText, b.classText);
    // Doubles are compared exactly, so any code a record passes through must keep them bit for
    // bit.
    EXPECT_EQ(a.admissibleError, b.admissibleError);
    EXPECT_EQ(a.coef07, b.coef07);
    EXPECT_EQ(a.modes, b.modes);
    EXPECT_EQ(a.inputChannel, b.inputChannel);
    EXPECT_EQ(a.outputChannel, b.outputChannel);
    EXPECT_EQ(a.settlingAdc, b.settlingAdc);
    EXPECT_EQ(a.settlingDac, b.settlingDac);
    EXPECT_EQ(a.settlingDacMode, b.settlingDacMode);
    EXPECT_EQ(a.timeBetweenMeasurements, b.timeBetweenMeasurements);
    EXPECT_EQ(a.measurementSamples, b.measurementSamples);
    EXPECT_EQ(a.temperature, b.temperature);
    EXPECT_EQ(a.memoryBefore, b.memoryBefore);
    EXPECT_EQ(a.memoryAfter, b.memoryAfter);
    EXPECT_EQ(a.operatorName, b.operatorName);
    EXPECT_EQ(a.computer, b.computer);
    EXPECT_EQ(a.programVersion, b.programVersion);
    // On a size mismatch ASSERT_EQ returns from this helper only, so the loop never indexes past
    // the shorter list; the calling test goes on.
    ASSERT_EQ(a.points.size(), b.points.size());
    for (int i = 0; i < a.points.size(); ++i) {
        const RunPoint& p = a.points[i];
        const RunPoint& q = b.points[i];
        EXPECT_EQ(p.path, q.path);
        EXPECT_EQ(p.channel, q.channel);
        EXPECT_EQ(p.nominal, q.nominal);
        EXPECT_EQ(p.calibratorValue, q.calibratorValue);
        EXPECT_EQ(p.deviceValue, q.deviceValue);
        EXPECT_EQ(p.error, q.error);
        EXPECT_EQ(p.admissible, q.admissible);
        EXPECT_EQ(p.passed, q.passed);
    }
    ASSERT_EQ(a.paths.size(), b.paths.size());
    for (int i = 0; i < a.paths.size(); ++i) {
        const RunPathResult& p = a.paths[i];
        const RunPathResult& q = b.paths[i];
        EXPECT_EQ(p.field, q.field);
        EXPECT_EQ(p.path, q.path);
        EXPECT_EQ(p.channel, q.channel);
        EXPECT_EQ(p.errorText, q.errorText);
        EXPECT_EQ(p.error, q.error);
        EXPECT_EQ(p.admissible, q.admissible);
        EXPECT_EQ(p.passed, q.passed);
    }
    // Coefficients are compared in order, so a reordered list fails even with the same entries.
    ASSERT_EQ(a.coefficients.size(), b.coefficients.size());
    for (int i = 0; i < a.coefficients.size(); ++i) {
        EXPECT_EQ(a.coefficients[i].name, b.coefficients[i].name);
        EXPECT_EQ(a.coefficients[i].before, b.coefficients[i].before);
        EXPECT_EQ(a.coefficients[i].after, b.coefficients[i].after);
    }
}

} // namespace velt::test
