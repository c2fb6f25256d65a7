// Several simulated devices on one line: addressing, speeds, collisions, faults.
#include "sim/SimBus.h"
#include "link/Frame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace velt;
using namespace velt::sim;

namespace {

// Kind 0 at address 1 and kind 2 at address 4 at 9600, kind 1 at address 2 at 19200.
class Line : public ::testing::Test {
protected:
    void SetUp() override
    {
        bus.addDevice(*configForModel(0, 1, 9600, 49));
        bus.addDevice(*configForModel(2, 4, 9600, 49));
        bus.addDevice(*configForModel(1, 2, 19200, 42));
    }
    QByteArray send(const QByteArray& body, qint32 baud = 9600) { return bus.respond(buildFrame(body), baud); }

    SimBus bus;
};

bool validInteger(const QByteArray& received)
{
    const ReplyCheck check = checkReply(received, false);
    bool isNumber = false;
    replyData(check.reply).toInt(&isNumber);
    return check.verdict == ReplyVerdict::Valid && isNumber;
}

} // namespace

TEST_F(Line, EachDeviceAnswersAtItsAddressAndSpeedOnly)
{
    EXPECT_EQ(send(":1;0;"), buildFrame("!1;49;"));
    EXPECT_EQ(send(":4;254;"), buildFrame("!4;V5166.3;"));
    EXPECT_EQ(send(":2;0;", 19200), buildFrame("!2;42;"));
    EXPECT_TRUE(send(":2;0;", 9600).isEmpty()); // wrong speed: silence
    EXPECT_TRUE(send(":1;0;", 19200).isEmpty());
    EXPECT_TRUE(send(":3;0;").isEmpty()); // nobody there
    // Broadcast with a single device at this speed: a clean reply.
    EXPECT_EQ(send(":0;0;", 19200), buildFrame("!2;42;"));
    // A line of unknown speed reaches every device.
    EXPECT_EQ(send(":2;0;", kAnyLineSpeed), buildFrame("!2;42;"));
}

TEST_F(Line, BroadcastToSeveralDevicesCollides)
{
    const QByteArray first = buildFrame("!1;49;");
    const QByteArray second = buildFrame("!4;49;");
    const QByteArray received = send(":0;0;");
    EXPECT_NE(received, first);
    EXPECT_NE(received, second);
    EXPECT_EQ(received.size(), std::max(first.size(), second.size()));
    EXPECT_EQ(received.at(1), '0'); // '1' & '4'
    EXPECT_FALSE(validInteger(received));
}

TEST(Collide, AndsAlignedRepliesAndKeepsTheLongerTail)
{
    EXPECT_EQ(collide({}), QByteArray());
    EXPECT_EQ(collide({"abc"}), "abc");
    EXPECT_EQ(collide({QByteArray("\x0F\xF0", 2), QByteArray("\x3C\x3C\x41\x42", 4)}),
              QByteArray("\x0C\x30\x41\x42", 4));
}

TEST_F(Line, FaultsSpoilTheNextReply)
{
    struct Case {
        const char* name;
        Fault fault;
        ReplyVerdict verdict; // with error codes decoded
    };
    const Case cases[] = {
        {"silence", {FaultKind::Silence}, ReplyVerdict::NoAnswer},
        {"garbage", {FaultKind::GarbageBeforeBang}, ReplyVerdict::Valid},
        {"checksum", {FaultKind::WrongChecksum}, ReplyVerdict::ChecksumWrong},
        {"error field", Fault::errorField(5), ReplyVerdict::DeviceError},
        {"garbled", {FaultKind::Garbled}, ReplyVerdict::ChecksumWrong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bus.injectFault(c.fault);
        const QByteArray received = send(":1;0;");
        const ReplyCheck check = checkReply(received, true);
        EXPECT_EQ(check.verdict, c.verdict);
        EXPECT_EQ(bus.pendingFaultCount(), 0);
        EXPECT_EQ(send(":1;0;"), buildFrame("!1;49;")); // the fault was used up
        if (c.fault.kind == FaultKind::GarbageBeforeBang) {
            EXPECT_EQ(received, kGarbageBytes + buildFrame("!1;49;"));
        }
        if (c.fault.kind == FaultKind::ErrorField) {
            EXPECT_EQ(received, buildFrame("!1;$5;"));
        }
    }
}

TEST_F(Line, FaultAtTheKthReplyFromNow)
{
    // Requests nobody answers do not count; the lost reply's request still acts.
    const qint64 before = bus.replyCount();
    bus.injectFault({FaultKind::WrongChecksum}); // the queue's fault waits behind the counted one
    bus.injectFaultAtReply(3, {FaultKind::Silence});
    bus.injectFaultAtReply(1, {FaultKind::Garbled});
    EXPECT_EQ(bus.pendingFaultCount(), 3);
    const QByteArray first = send(":1;0;");
    EXPECT_TRUE(first.startsWith(kGarbageBytes));
    EXPECT_EQ(checkReply(first, false).verdict, ReplyVerdict::ChecksumWrong);
    EXPECT_TRUE(send(":3;0;").isEmpty()); // nobody at address 3
    EXPECT_EQ(checkReply(send(":1;0;"), false).verdict, ReplyVerdict::ChecksumWrong); // the queued fault
    EXPECT_TRUE(send(":1;40;3;").isEmpty());                                          // the third reply, lost
    EXPECT_EQ(send(":1;41;200;"), buildFrame("!1;$0;")); // space 3 (256 bytes) was selected
    EXPECT_EQ(bus.replyCount() - before, 4);
    EXPECT_EQ(bus.pendingFaultCount(), 0);

    bus.injectFaultAtReply(1, {FaultKind::Silence});
    bus.clearFaults();
    EXPECT_EQ(bus.pendingFaultCount(), 0);
    EXPECT_EQ(send(":1;0;"), buildFrame("!1;49;"));
}

TEST_F(Line, ReplyWithoutCr)
{
    bus.injectFault({FaultKind::NoCr});
    EXPECT_EQ(send(":4;0;"), buildFrame("!4;49;").chopped(1));
}

TEST_F(Line, FaultsApplyInOrder)
{
    bus.injectFault({FaultKind::Silence});
    bus.injectFault({FaultKind::WrongChecksum});
    EXPECT_TRUE(send(":1;0;").isEmpty());
    EXPECT_EQ(checkReply(send(":1;0;"), false).verdict, ReplyVerdict::ChecksumWrong);
    EXPECT_EQ(send(":1;0;"), buildFrame("!1;49;"));
}

TEST_F(Line, WriteStatusOneWaitsForAWrite)
{
    bus.injectFault({FaultKind::WriteStatusOne});
    EXPECT_EQ(send(":1;40;3;"), buildFrame("!1;$0;"));
    EXPECT_EQ(send(":1;0;"), buildFrame("!1;49;"));
    EXPECT_EQ(send(":1;43;00;"), buildFrame("!1;$1;"));
    EXPECT_EQ(send(":1;44;0;"), buildFrame("!1;$0;"));
    bus.injectFault({FaultKind::WriteStatusOne});
    EXPECT_EQ(send(":1;11;1;"), buildFrame("!1;$1;"));
}

TEST_F(Line, FaultForOneAddress)
{
    ASSERT_TRUE(bus.injectFaultForAddress(4, {FaultKind::Silence}));
    EXPECT_FALSE(bus.injectFaultForAddress(9, {FaultKind::Silence}));
    bus.injectFault(Fault::errorField(3));
    EXPECT_EQ(send(":1;0;"), buildFrame("!1;$3;")); // the line's fault goes to the next reply
    EXPECT_EQ(send(":1;0;"), buildFrame("!1;49;")); // address 1 has no fault of its own
    EXPECT_TRUE(send(":4;0;").isEmpty());
    EXPECT_EQ(send(":4;0;"), buildFrame("!4;49;"));
    // On a broadcast only the faulted device is silent, so no collision.
    bus.injectFaultForAddress(1, {FaultKind::Silence});
    EXPECT_EQ(send(":0;0;"), buildFrame("!4;49;"));
}

TEST_F(Line, RecordsTheLatestRequests)
{
    send(":1;40;0;");
    send(":1;42;8;");
    send(":1;42;8;", 19200); // unanswered requests count too
    bus.respond("junk\r", 9600);
    EXPECT_EQ(bus.requests().size(), 4);
    EXPECT_EQ(bus.requests().front(), buildFrame(":1;40;0;"));
    EXPECT_EQ(bus.requestCount(";42;"), 2);
    bus.clearRequests();
    EXPECT_TRUE(bus.requests().isEmpty());

    // A line served for hours keeps only the latest requests.
    const auto numbered = [](int i) { return "junk " + QByteArray::number(i) + "\r"; };
    for (int i = 0; i < SimBus::kRequestHistory + 2; ++i) {
        bus.respond(numbered(i), 9600);
    }
    ASSERT_EQ(bus.requests().size(), SimBus::kRequestHistory);
    EXPECT_EQ(bus.requests().front(), numbered(2));
    EXPECT_EQ(bus.requests().back(), numbered(SimBus::kRequestHistory + 1));
}

// Noise never ending in a CR reaches the bus as ever longer "requests".
TEST_F(Line, AFloodOfNoiseKeepsTheRequestHistoryWithinItsBytes)
{
    const QByteArray noise(SimBus::kRequestHistoryBytes / 8 + 1, 'z');
    for (int i = 0; i < 20; ++i) {
        EXPECT_TRUE(bus.respond(noise, 9600).isEmpty());
    }
    bus.respond(QByteArray(SimBus::kRequestHistoryBytes * 2, 'z'), 9600);
    send(":1;0;");
    qsizetype kept = 0;
    for (const QByteArray& request : bus.requests()) {
        kept += request.size();
    }
    EXPECT_LE(kept, SimBus::kRequestHistoryBytes);
    EXPECT_EQ(bus.requests().back(), buildFrame(":1;0;"));
    EXPECT_EQ(bus.requestCount(";0;"), 1);
}

TEST_F(Line, UnpluggedBusAnswersNothing)
{
    bus.setPresent(false);
    EXPECT_TRUE(send(":1;0;").isEmpty());
    bus.setPresent(true);
    EXPECT_FALSE(send(":1;0;").isEmpty());
}

TEST_F(Line, ServesSeveralThreadsAtOnce)
{
    constexpr int kThreads = 4;
    constexpr int kRequests = 200;
    std::atomic<int> valid{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const QByteArray body = t % 2 == 0 ? ":1;42;8;" : ":4;254;";
            for (int i = 0; i < kRequests; ++i) {
                if (t == 0 && i % 10 == 0) {
                    bus.injectFaultForAddress(2, {FaultKind::Silence}); // a device nobody asks here
                }
                if (checkReply(bus.respond(buildFrame(body), 9600), false).verdict == ReplyVerdict::Valid) {
                    ++valid;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(bus.requests().size(), kThreads * kRequests);
    EXPECT_EQ(bus.requestCount(";254;"), kThreads * kRequests / 2);
    // Reads run past the end of the parameter memory and are refused with a
    // valid status reply; every reply stays a whole frame.
    EXPECT_EQ(valid.load(), kThreads * kRequests);
    EXPECT_EQ(bus.pendingFaultCount(), kRequests / 10);
}
