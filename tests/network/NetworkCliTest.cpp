// The command line with network ports: `velt-orn-cli simulate` on a pty,
// ser2net in front of it, the tool reaching the devices by network port names
// as a user types them.
#include "support/Ser2NetServer.h"
#include "support/SimulatorProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velt::test {
namespace {

struct NetworkCliTest : ::testing::Test {
    void SetUp() override
    {
        if (Ser2NetServer::executable().isEmpty()) {
            GTEST_SKIP() << "ser2net is not installed (scripts/install-deps.sh installs it)";
        }
        // The simulator takes its devices' type codes from the same file.
        writeSettings(QString());
        simulator = std::make_unique<SimulatorProcess>(
            QStringList{QStringLiteral("1:3:115200"), QStringLiteral("2:5:9600")}, settings);
        ASSERT_TRUE(simulator->ready());
        QString error;
        ASSERT_TRUE(server.start({simulator->link()}, 9600, &error)) << error.toStdString();
        writeSettings(QStringLiteral("NetworkPorts=%1;%2\r\n").arg(server.rfc2217Name(), server.rawName()));
    }

    void writeSettings(const QString& networkLine)
    {
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write((QStringLiteral("[Connection]\r\nDeviceTypeVELT4Chanel=42\r\nDeviceTypeVELT2Chanel=49\r\n"
                                   "DeviceTypeVELT1Chanel=50\r\nExtraPorts=ttyZZ9\r\n") +
                    networkLine)
                       .toUtf8());
    }

    CliRun run(const QStringList& arguments) { return runCli(QStringList{QStringLiteral("--settings"), settings} + arguments); }

    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    std::unique_ptr<SimulatorProcess> simulator;
    Ser2NetServer server;
};

// `ports` lists the network ports of the file after the local ones, in the
// file's order (plain sorting would put "rfc2217://" before "ttyZZ9").
TEST_F(NetworkCliTest, PortsListsNetworkPortsLast)
{
    const CliRun ports = run({QStringLiteral("ports")});
    ASSERT_EQ(ports.exitCode, 0) << ports.err.toStdString();
    const QStringList lines = ports.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.mid(lines.size() - 2), (QStringList{server.rfc2217Name(), server.rawName()}));
    EXPECT_TRUE(lines.mid(0, lines.size() - 2).contains(QStringLiteral("ttyZZ9")));
}

// Identify at a speed set remotely; a search of the raw port over two speeds
// says once that it probes one; an unreachable server is reported.
TEST_F(NetworkCliTest, IdentifySearchAndFailures)
{
    const CliRun identify = run({QStringLiteral("identify"), QStringLiteral("--port"), server.rfc2217Name(),
                                 QStringLiteral("--speed"), QStringLiteral("115200"), QStringLiteral("--address"),
                                 QStringLiteral("3")});
    EXPECT_EQ(identify.exitCode, 0) << identify.err.toStdString();
    EXPECT_TRUE(identify.out.startsWith(QStringLiteral("kind=1\ntype=42\n"))) << identify.out.toStdString();

    const CliRun search =
        run({QStringLiteral("search"), QStringLiteral("--port"), server.rawName(), QStringLiteral("--speed"),
             QStringLiteral("9600"), QStringLiteral("--speed"), QStringLiteral("115200"), QStringLiteral("--addresses"),
             QStringLiteral("3-5")});
    EXPECT_EQ(search.exitCode, 0) << search.err.toStdString();
    EXPECT_EQ(search.out, server.rawName() + QStringLiteral("\t9600\t5\tТ12-11\n")) << search.out.toStdString();
    EXPECT_EQ(search.err.count(QStringLiteral("на одной скорости, 9600")), 1) << search.err.toStdString();

    server.stop();
    const CliRun refused =
        run({QStringLiteral("exchange"), QStringLiteral("--port"), server.rfc2217Name(), QStringLiteral(":3;0;")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("[Открытие порта] Сервер 127.0.0.1:")) &&
                refused.err.contains(QStringLiteral("не принимает соединения")))
        << refused.err.toStdString();
}

} // namespace
} // namespace velt::test
