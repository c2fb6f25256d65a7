// The simulated line served on a pseudo-terminal, opened with QSerialPort.
#include "sim/PtyServer.h"
#include "link/Frame.h"
#include "shell/Settings.h"
#include "sim/SimSetup.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>

using namespace velt;
using namespace velt::sim;

namespace {

class PtyServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QString error;
        ASSERT_TRUE(server.start(link, &error)) << error.toStdString();
    }

    bool openPort(qint32 baud)
    {
        port.setPortName(link);
        port.setBaudRate(baud);
        return port.open(QIODevice::ReadWrite);
    }

    // Sends a request and collects what comes back until a CR or the time-out.
    QByteArray exchange(const QByteArray& body, int timeoutMs)
    {
        port.write(buildFrame(body));
        port.waitForBytesWritten(1000);
        QByteArray received;
        QElapsedTimer timer;
        timer.start();
        while (!received.endsWith('\r') && timer.elapsed() < timeoutMs) {
            if (port.waitForReadyRead(static_cast<int>(std::max<qint64>(1, timeoutMs - timer.elapsed())))) {
                received += port.readAll();
            }
        }
        return received;
    }

    QTemporaryDir dir;
    QString link = dir.filePath(QStringLiteral("velt-sim"));
    std::shared_ptr<SimBus> bus = standardDemoBus(Settings());
    PtyServer server{bus};
    QSerialPort port;
};

} // namespace

TEST_F(PtyServerTest, AnswersThroughTheLinkedTerminal)
{
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), server.slavePath());
    ASSERT_TRUE(openPort(9600)) << port.errorString().toStdString();
    EXPECT_EQ(exchange(":1;0;", 2000), buildFrame("!1;49;"));
    const ReplyCheck check = checkReply(exchange(":3;254;", 2000), false);
    EXPECT_EQ(check.verdict, ReplyVerdict::Valid);
    EXPECT_EQ(replyData(check.reply), "V51641.1");
    EXPECT_EQ(bus->requestCount(";254;"), 1);
}

TEST_F(PtyServerTest, ClientSpeedDecidesWhoAnswers)
{
    ASSERT_TRUE(openPort(19200));
    // The server reads the speed the client set on its end of the terminal.
    EXPECT_EQ(server.lineSpeed(), 19200);
    EXPECT_TRUE(exchange(":1;0;", 300).isEmpty());
    ASSERT_TRUE(port.setBaudRate(9600));
    EXPECT_EQ(server.lineSpeed(), 9600);
    EXPECT_EQ(exchange(":1;0;", 2000), buildFrame("!1;49;"));
}

TEST_F(PtyServerTest, ServesOneClientAfterAnother)
{
    ASSERT_TRUE(openPort(9600));
    EXPECT_EQ(exchange(":2;0;", 2000), buildFrame("!2;42;"));
    port.close();
    ASSERT_TRUE(openPort(9600)) << port.errorString().toStdString();
    EXPECT_EQ(exchange(":2;0;", 2000), buildFrame("!2;42;"));
}

TEST_F(PtyServerTest, StopRemovesTheLinkAndRestartReplacesIt)
{
    server.stop();
    server.stop();
    EXPECT_FALSE(QFileInfo::exists(link));
    EXPECT_FALSE(QFileInfo(link).isSymLink());

    // A stale link from an earlier run is replaced.
    ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent"), link));
    QString error;
    ASSERT_TRUE(server.start(link, &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), server.slavePath());
    server.stop();

    // Any other file is left alone.
    QFile plain(link);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(server.start(link, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(link).isFile());
}

TEST_F(PtyServerTest, AFloodOfRequestsQueuesABoundedNumberOfReplies)
{
    ASSERT_TRUE(openPort(9600));
    // Far more requests at once than a line could answer in turn: the server
    // keeps a bounded queue of replies instead of one per request.
    constexpr int kFlood = 300;
    QByteArray flood;
    for (int i = 0; i < kFlood; ++i) {
        flood += buildFrame(":1;0;");
    }
    port.write(flood);
    port.waitForBytesWritten(1000);
    QByteArray received;
    QElapsedTimer sinceLast;
    sinceLast.start();
    QElapsedTimer total;
    total.start();
    while (sinceLast.elapsed() < 600 && total.elapsed() < 15000) {
        if (port.waitForReadyRead(100)) {
            received += port.readAll();
            sinceLast.restart();
        }
    }
    const auto replies = received.count(buildFrame("!1;49;"));
    EXPECT_GE(replies, 1);
    EXPECT_LE(replies, 70) << "the server queued a reply for every request of the flood";
}
