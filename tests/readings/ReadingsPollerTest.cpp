#include "readings/ReadingsPoller.h"

#include <QMutex>
#include <QWaitCondition>
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace velt;

namespace {

// Fake device and window: every read is recorded with its space selection
// and answered from a script; every shown cycle is counted.
struct Recorder {
    QMutex mutex;
    std::vector<bool> selections;
    std::vector<int> shown;
    int finishes = 0;
    bool failed = false;
    std::function<std::optional<QByteArray>(int call)> answer;

    ReadingsHooks hooks(DeviceKind kind)
    {
        ReadingsHooks h;
        h.readBlock = [this, kind](bool select) -> std::optional<QByteArray> {
            int call = 0;
            {
                const QMutexLocker lock(&mutex);
                selections.push_back(select);
                call = static_cast<int>(selections.size());
            }
            return answer ? answer(call) : std::optional<QByteArray>(QByteArray(measurementBlockSize(kind), '\0'));
        };
        h.showCycle = [this](const Measurement&, int cycle) {
            const QMutexLocker lock(&mutex);
            shown.push_back(cycle);
        };
        h.finish = [this](bool readFailed) {
            const QMutexLocker lock(&mutex);
            ++finishes;
            failed = readFailed;
        };
        return h;
    }
};

} // namespace

TEST(ReadingsPoller, PollPeriodLimitsPerKind)
{
    const std::pair<DeviceKind, double> limits[] = {{DeviceKind::TwoChannel, 1.0},
                                                    {DeviceKind::FourChannel, 1.0},
                                                    {DeviceKind::OneChannel11, 0.1},
                                                    {DeviceKind::Indicator, 0.1},
                                                    {DeviceKind::OneChannel12, 0.1}};
    for (const auto& [kind, seconds] : limits) {
        EXPECT_EQ(minimumPollPeriodSeconds(kind), seconds);
        EXPECT_EQ(pollPeriodMessage(kind), seconds == 1.0
                                               ? QStringLiteral("Период опроса должен быть не меньше 1 с!")
                                               : QStringLiteral("Период опроса должен быть не меньше 0.1 с!"));
    }
}

TEST(ReadingsPoller, CyclesUntilStoppedThenFinishesOnce)
{
    Recorder recorder;
    ReadingsPoller* self = nullptr;
    ReadingsHooks hooks = recorder.hooks(DeviceKind::TwoChannel);
    auto show = hooks.showCycle;
    hooks.showCycle = [&](const Measurement& m, int cycle) {
        show(m, cycle);
        if (cycle == 4) {
            self->requestStop();
        }
    };
    ReadingsPoller poller(DeviceKind::TwoChannel, 5, hooks);
    self = &poller;
    poller.start();
    poller.wait();
    EXPECT_FALSE(poller.running());
    EXPECT_EQ(poller.cycles(), 5);
    EXPECT_EQ(recorder.shown, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(recorder.finishes, 1);
    EXPECT_FALSE(recorder.failed);
    // Kinds 0-3 select the measurement space before every read.
    EXPECT_EQ(recorder.selections, std::vector<bool>(5, true));
}

TEST(ReadingsPoller, AFailedOrGarbledReadEndsTheReadings)
{
    for (const bool garbled : {false, true}) {
        Recorder recorder;
        recorder.answer = [garbled](int call) -> std::optional<QByteArray> {
            if (call < 3) {
                return QByteArray(12, '0');
            }
            return garbled ? std::optional<QByteArray>(QByteArray(5, '0')) : std::nullopt;
        };
        ReadingsPoller poller(DeviceKind::Indicator, 1, recorder.hooks(DeviceKind::Indicator));
        poller.start();
        poller.wait();
        EXPECT_EQ(recorder.shown.size(), 2u) << garbled;
        EXPECT_EQ(recorder.finishes, 1);
        EXPECT_TRUE(recorder.failed);
        EXPECT_EQ(recorder.selections.size(), 3u);
    }
}

// Kind 4 selects the space until its first cycle is shown, and again after a
// manual-correction transfer, which the next cycle serves.
TEST(ReadingsPoller, Kind4SelectsTheSpaceOnlyWhenItMust)
{
    Recorder recorder;
    ReadingsPoller* self = nullptr;
    std::atomic<int> manualReads{0};
    ReadingsHooks hooks = recorder.hooks(DeviceKind::OneChannel12);
    hooks.manualRead = [&] { ++manualReads; };
    auto show = hooks.showCycle;
    hooks.showCycle = [&](const Measurement& m, int cycle) {
        show(m, cycle);
        if (cycle == 2) {
            self->queueManualRead();
        }
        if (cycle == 5) {
            self->requestStop();
        }
    };
    ReadingsPoller poller(DeviceKind::OneChannel12, 2, hooks);
    self = &poller;
    poller.start();
    poller.wait();
    EXPECT_EQ(manualReads, 1);
    EXPECT_EQ(recorder.selections, (std::vector<bool>{true, false, false, false, true, true}));
}

// A stop asked while a cycle's exchange runs lets that cycle be shown; no
// further exchange starts.
TEST(ReadingsPoller, StopDuringAnExchangeShowsThatCycleAndEnds)
{
    Recorder recorder;
    QMutex gate;
    QWaitCondition released;
    bool inRead = false;
    bool open = false;
    recorder.answer = [&](int) -> std::optional<QByteArray> {
        QMutexLocker lock(&gate);
        inRead = true;
        released.wakeAll();
        while (!open) {
            released.wait(&gate);
        }
        return QByteArray(17, '\0');
    };
    ReadingsPoller poller(DeviceKind::TwoChannel, 1, recorder.hooks(DeviceKind::TwoChannel));
    poller.start();
    {
        QMutexLocker lock(&gate);
        while (!inRead) {
            released.wait(&gate);
        }
        poller.requestStop();
        open = true;
        released.wakeAll();
    }
    poller.wait();
    EXPECT_EQ(recorder.selections.size(), 1u);
    EXPECT_EQ(recorder.shown, std::vector<int>{0});
    EXPECT_EQ(recorder.finishes, 1);
    EXPECT_FALSE(recorder.failed);
}
