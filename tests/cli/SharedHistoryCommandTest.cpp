// Three benches verifying at once against one PostgreSQL server (a
// throw-away cluster the test starts): each bench is a simulated device and
// calibrator on its own pty, each verification its own process, and the
// server ends up with all three runs and their points.
#include "support/PostgresCluster.h"
#include "support/SimulatorProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using velt::test::CliRun;
using velt::test::PostgresCluster;
using velt::test::runCli;
using velt::test::SimulatorProcess;

// Three verify processes share one PostgreSQL cluster and run at the same time. Afterwards,
// history must list exactly the three run ids they printed, each with its points.
TEST(CliSharedHistoryTest, ThreeBenchesVerifyingAtOnceRecordAllThreeRuns)
{
    PostgresCluster cluster;
    // The test is skipped when the server software is absent. Once it is installed, an unavailable
    // cluster is a failure.
    if (!cluster.installed()) {
        GTEST_SKIP() << cluster.reason().toStdString();
    }
    ASSERT_TRUE(cluster.available()) << cluster.reason().toStdString();
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // [History] Database holds the cluster's address, so all three processes record into the
        // same server.
        file.write(QStringLiteral("[Connection]\r\nDeviceTypeVELT2Chanel=49\r\n[Delays]\r\nSettingTimeADC=100\r\n"
                                  "SettingTimeDAC=100\r\nTimeBetweenMeasurements=30\r\n[History]\r\nDatabase=%1\r\n")
                       .arg(cluster.address())
                       .toUtf8());
    }
    constexpr int kBenches = 3;
    std::vector<std::unique_ptr<SimulatorProcess>> benches;
    std::vector<std::unique_ptr<QProcess>> runs;
    // Each bench is its own simulator with one device spec and a calibrator at address 7 wired by
    // "1:1". The empty QString means the simulator is given no settings path.
    for (int b = 0; b < kBenches; ++b) {
        benches.push_back(std::make_unique<SimulatorProcess>(
            QStringList{QStringLiteral("0:1:9600")}, QString(),
            QStringList{QStringLiteral("--calibrator"), QStringLiteral("7:9600"), QStringLiteral("--wire"),
                        QStringLiteral("1:1")}));
        ASSERT_TRUE(benches.back()->ready());
    }
    // All three processes are started before any is waited on, so their verifications overlap.
    for (int b = 0; b < kBenches; ++b) {
        const QString port = benches.at(b)->link();
        auto process = std::make_unique<QProcess>();
        // The device and the calibrator share one port because a single simulator serves both on
        // its pty.
        process->start(QStringLiteral(VELT_CLI_PATH),
                       {QStringLiteral("--settings"), settings, QStringLiteral("verify"), QStringLiteral("--port"), port,
                        QStringLiteral("--calibrator-port"), port, QStringLiteral("--calibrator-address"),
                        QStringLiteral("7"), QStringLiteral("--channel"), QStringLiteral("1"), QStringLiteral("--modes"),
                        QStringLiteral("adc"), QStringLiteral("--yes")});
        runs.push_back(std::move(process));
    }
    QStringList ids;
    // A run id is 36 characters of hex digits and hyphens on a line of its own. MultilineOption
    // lets ^ and $ match at each line of stdout.
    const QRegularExpression runLine(QStringLiteral("^run=([0-9a-f-]{36})$"), QRegularExpression::MultilineOption);
    for (auto& process : runs) {
        // The processes are waited on in start order, each for up to 180 seconds. The others keep
        // running meanwhile.
        ASSERT_TRUE(process->waitForFinished(180000));
        const QString out = QString::fromUtf8(process->readAllStandardOutput());
        const QString err = QString::fromUtf8(process->readAllStandardError());
        // Fails if stderr contains the "[Журнал]"-tagged text.
        EXPECT_FALSE(err.contains(QStringLiteral("[Журнал]"))) << err.toStdString();
        const auto match = runLine.match(out);
        ASSERT_TRUE(match.hasMatch()) << out.toStdString() << err.toStdString();
        ids.append(match.captured(1));
    }
    const CliRun list = runCli({QStringLiteral("--settings"), settings, QStringLiteral("history"),
                                QStringLiteral("--procedure"), QStringLiteral("verify"), QStringLiteral("--format"),
                                QStringLiteral("json")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    QStringList listed;
    for (const QJsonValue& value : QJsonDocument::fromJson(list.out.toUtf8()).array()) {
        listed.append(value.toObject().value(QStringLiteral("id")).toString());
    }
    // Both lists are sorted because history's order is not fixed. Comparing sorted lists still
    // catches a missing or repeated run.
    ids.sort();
    listed.sort();
    EXPECT_EQ(listed, ids);
    for (const QString& id : ids) {
        const CliRun show = runCli({QStringLiteral("--settings"), settings, QStringLiteral("history"),
                                    QStringLiteral("show"), id});
        // Each run must show exactly three rows that begin with the "Измерение 4-20 мА" label and
        // 1.
        EXPECT_EQ(show.out.count(QStringLiteral("Измерение 4-20 мА\t1\t")), 3) << show.out.toStdString();
    }
}
