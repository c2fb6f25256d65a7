// The in-process simulated line: wire time, time-outs, an unplugged adapter.
#include "sim/SimLine.h"
#include "link/Frame.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace velt;
using namespace velt::sim;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Each test starts with one model-0 device at address 1 running at 1200 bit/s, and a line opened
// on the device port at that same speed.
class SimLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus->addDevice(*configForModel(0, 1, 1200, 49));
        ASSERT_EQ(line.open(kSimDevicePort, 1200, nullptr), OpenStep::None);
    }

    std::shared_ptr<SimBus> bus = std::make_shared<SimBus>();
    SimLine line{bus};
};

} // namespace

TEST_F(SimLineTest, ReplyArrivesAfterItsWireTime)
{
    const QByteArray frame = buildFrame(":1;0;");
    const QByteArray reply = buildFrame("!1;49;");
    // 10 bits per byte at 1200 bit/s, request then reply.
    const auto wire = milliseconds((frame.size() + reply.size()) * 10 * 1000 / 1200);
    // The first reply byte can only arrive once the whole request and one more byte time have
    // passed.
    const auto firstReplyByte = milliseconds((frame.size() + 1) * 10 * 1000 / 1200);

    const auto start = Clock::now();
    qint64 written = 0;
    ASSERT_EQ(line.write(frame, 500, &written), IoStatus::Ok);
    EXPECT_EQ(written, frame.size());
    QByteArray early;
    ASSERT_EQ(line.readQueued(500, &early), IoStatus::Ok);
    // The empty read is checked only if it happened early enough, because a late-scheduled read
    // could already see reply bytes.
    if (Clock::now() - start < firstReplyByte) {
        EXPECT_TRUE(early.isEmpty());
    }
    ASSERT_EQ(line.waitForCr(2000), IoStatus::Ok);
    EXPECT_GE(Clock::now() - start, wire);
    QByteArray rest;
    ASSERT_EQ(line.readQueued(500, &rest), IoStatus::Ok);
    // Splitting the reply across two reads must not lose or repeat any byte.
    EXPECT_EQ(early + rest, reply);
    EXPECT_EQ(checkReply(early + rest, false).verdict, ReplyVerdict::Valid);
}

TEST_F(SimLineTest, SilenceTimesOut)
{
    // With the silence fault the device never answers, so the wait runs its full 100 ms and
    // nothing is queued.
    bus->injectFault({FaultKind::Silence});
    line.write(buildFrame(":1;0;"), 500, nullptr);
    const auto start = Clock::now();
    EXPECT_EQ(line.waitForCr(100), IoStatus::TimedOut);
    EXPECT_GE(Clock::now() - start, milliseconds(100));
    QByteArray data;
    EXPECT_EQ(line.readQueued(100, &data), IoStatus::Ok);
    EXPECT_TRUE(data.isEmpty());
}

TEST_F(SimLineTest, ReplyWithoutCrTimesOutButIsQueued)
{
    // A wire time scale of 0 removes the delays, so the reply is queued as soon as the request is
    // written.
    bus->setWireTimeScale(0.0);
    bus->injectFault({FaultKind::NoCr});
    line.write(buildFrame(":1;0;"), 500, nullptr);
    EXPECT_EQ(line.waitForCr(50), IoStatus::TimedOut);
    QByteArray data;
    line.readQueued(100, &data);
    // With the NoCr fault the reply arrives without its last byte, which is the CR the wait looks
    // for.
    EXPECT_EQ(data, buildFrame("!1;49;").chopped(1));
}

TEST_F(SimLineTest, WrongSpeedGetsNoReply)
{
    line.close();
    // The device still runs at 1200 bit/s, so a line opened at 9600 gets no answer.
    ASSERT_EQ(line.open(kSimDevicePort, 9600, nullptr), OpenStep::None);
    line.write(buildFrame(":1;0;"), 500, nullptr);
    EXPECT_EQ(line.waitForCr(50), IoStatus::TimedOut);
}

TEST_F(SimLineTest, PurgeKeepsQueuedBytes)
{
    bus->setWireTimeScale(0.0);
    line.write(buildFrame(":1;0;"), 500, nullptr);
    // Purging must not drop a reply that is already queued.
    EXPECT_TRUE(line.purge(nullptr));
    QByteArray data;
    line.readQueued(100, &data);
    EXPECT_EQ(data, buildFrame("!1;49;"));
}

// A client that writes and never reads: the unread replies stop growing at
// the input queue's size, and the line still answers once it is read.
TEST_F(SimLineTest, UnreadRepliesStopAtTheInputQueuesSize)
{
    bus->setWireTimeScale(0.0);
    const QByteArray request = buildFrame(":1;0;");
    const QByteArray reply = buildFrame("!1;49;");
    // The writes produce 100 more replies than the input queue can hold.
    const auto writes = SimLine::kInputQueueBytes / reply.size() + 100;
    for (qsizetype i = 0; i < writes; ++i) {
        ASSERT_EQ(line.write(request, 500, nullptr), IoStatus::Ok);
    }
    QByteArray data;
    ASSERT_EQ(line.readQueued(100, &data), IoStatus::Ok);
    // The queue stops at its size and keeps the oldest replies, so it starts with whole replies.
    EXPECT_EQ(data.size(), SimLine::kInputQueueBytes);
    EXPECT_TRUE(data.startsWith(reply + reply));

    line.write(request, 500, nullptr);
    ASSERT_EQ(line.readQueued(100, &data), IoStatus::Ok);
    // Once the queue has been read, the next request gets its reply again.
    EXPECT_EQ(data, reply);
}

TEST_F(SimLineTest, UnpluggedAdapter)
{
    // With the adapter gone, write, wait and purge each fail in their own way, and opening a new
    // line fails at the Open step with error text.
    bus->setPresent(false);
    EXPECT_EQ(line.write(buildFrame(":1;0;"), 500, nullptr), IoStatus::CannotStart);
    EXPECT_EQ(line.waitForCr(50), IoStatus::WaitFailed);
    QString error;
    EXPECT_FALSE(line.purge(&error));

    SimLine another(bus);
    EXPECT_EQ(another.open(kSimDevicePort, 1200, &error), OpenStep::Open);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SimLineTest, ClosedLineRefusesAndClosesTwice)
{
    // Closing twice has no effect; after the close, writes and reads fail with CannotStart.
    line.close();
    line.close();
    EXPECT_EQ(line.write(buildFrame(":1;0;"), 500, nullptr), IoStatus::CannotStart);
    QByteArray data;
    EXPECT_EQ(line.readQueued(50, &data), IoStatus::CannotStart);
}

TEST(SimLineMaker, SimulatedPortsGoToTheirBuses)
{
    auto devices = std::make_shared<SimBus>();
    devices->setWireTimeScale(0.0);
    devices->addDevice(*configForModel(3, 5, 9600, 49));
    auto other = std::make_shared<SimBus>();
    // The maker routes each simulated port name to its own bus.
    const LineMaker maker = simLineMaker({{kSimDevicePort, devices}, {kSimCalibratorPort, other}});
    for (const QString& name : {kSimDevicePort, kSimCalibratorPort}) {
        const auto line = maker(name);
        ASSERT_TRUE(dynamic_cast<SimLine*>(line.get())) << name.toStdString();
        ASSERT_EQ(line->open(name, 9600, nullptr), OpenStep::None);
        line->write(buildFrame(":5;0;"), 500, nullptr);
        QByteArray data;
        line->readQueued(100, &data);
        // The device at address 5 is on the device bus only, so the calibrator bus stays silent,
        // yet each bus still logs the one request it received.
        EXPECT_EQ(data.isEmpty(), name == kSimCalibratorPort);
    }
    EXPECT_EQ(devices->requests().size(), 1);
    EXPECT_EQ(other->requests().size(), 1);
    // Any other name is a system serial line.
    const auto system = maker(QStringLiteral("/dev/ttyS-none"));
    ASSERT_TRUE(system);
    EXPECT_FALSE(dynamic_cast<SimLine*>(system.get()));
}
