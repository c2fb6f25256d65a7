// The factory settings of the one-channel converter with each of its replies
// lost, over a real pseudo-terminal and the system's serial line, while
// other threads keep the cores busy: no run may find the port busy (the
// program meeting its own lock or exclusive mode). A run must end as the
// undisturbed one did or say why it did not: on a loaded machine a reply
// late past its time-out is one more lost reply, which the sweep over the
// simulated line (where time does not slip) judges exactly.
#include "device/Connect.h"
#include "device/DeviceFixtures.h"
#include "device/FactorySettings.h"
#include "device/MemoryPages.h"
#include "sim/PtyServer.h"
#include "sim/SimFault.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace velt {
namespace {

using namespace test;

constexpr int kStartAddress = 3;
constexpr qint32 kStartBaud = 19200;

// Threads that keep the cores busy while they live.
class CpuLoad {
public:
    explicit CpuLoad(unsigned threads)
    {
        for (unsigned i = 0; i < threads; ++i) {
            workers_.emplace_back([this] {
                volatile unsigned long sink = 0;
                while (!stop_.load(std::memory_order_relaxed)) {
                    for (int k = 0; k < 100000; ++k) {
                        sink = sink + static_cast<unsigned long>(k);
                    }
                }
            });
        }
    }
    ~CpuLoad()
    {
        stop_ = true;
        for (std::thread& worker : workers_) {
            worker.join();
        }
    }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> workers_;
};

// A device on a pseudo-terminal served from the simulated bus, reached
// through the system's serial line as a real port would be.
struct PtyRun : SimLineFixture {
    explicit PtyRun(double timeoutScale = 0.4) // 200 ms at the speeds used
    {
        settings.replyTimeoutScale = timeoutScale;
        session.waitScale = 0;
        device = addModel(4, kStartAddress, kStartBaud);
        started = server.start(QString(), &error);
        session.portList = {server.slavePath()};
        session.selectedPortIndex = 0;
        session.address = kStartAddress;
        const int speed = speedIndexOfBaud(kStartBaud);
        session.shownSpeedIndex = speed;
        session.connectionSpeedIndex = speed;
        maker = makeSystemSerialLine;
    }

    bool connect()
    {
        const int speed = speedIndexOfBaud(kStartBaud);
        const bool done = connectDevice(exchange, {kStartAddress, 0, speed, true, false}, {}).completed;
        op.clear();
        return done;
    }

    struct Result {
        bool written = false;
        bool readBack = false;
        QByteArray memory;
        int address = 0;
        qint32 baud = 0;
        bool operator==(const Result&) const = default;
    };
    Result factorySettings()
    {
        MemoryPages pages;
        const FactoryOutcome outcome = writeFactorySettings(exchange, settings.factoryPassword, pages);
        return {outcome.written, outcome.readBack, device->memory(SpaceParameters), device->address(),
                device->baud()};
    }

    QString messages() const
    {
        QStringList out;
        for (const auto& m : op.messages()) {
            out.append(QLatin1Char('[') + m.caption + QLatin1String("] ") + m.text);
        }
        return out.join(QLatin1Char('|'));
    }

    std::shared_ptr<sim::SimDevice> device;
    sim::PtyServer server{bus};
    QString error;
    bool started = false;
};

TEST(LostReplyUnderLoad, FactorySettingsOfTheOneChannelConverterNeverFindTheirOwnPortBusy)
{
    const CpuLoad load(std::max(1u, std::thread::hardware_concurrency() / 2));

    PtyRun clean(1.0); // the reference run gets the full time-outs: nothing of it may be lost
    ASSERT_TRUE(clean.started) << clean.error.toStdString();
    ASSERT_TRUE(clean.connect()) << clean.messages().toStdString();
    const qint64 first = clean.bus->replyCount();
    const PtyRun::Result expected = clean.factorySettings();
    ASSERT_TRUE(expected.written && expected.readBack) << clean.messages().toStdString();
    const QString expectedMessages = clean.messages();
    const auto replies = static_cast<int>(clean.bus->replyCount() - first);
    ASSERT_GT(replies, 46);
    RecordProperty("replies", replies);

    // The runs go four at a time, each on its own terminal: the waits for
    // the lost replies overlap, and the program has several lines open at once.
    std::atomic<int> next{1};
    std::mutex mutex;
    QStringList faults;
    std::atomic<int> asUndisturbed{0};
    const auto worker = [&] {
        for (int k = next++; k <= replies; k = next++) {
            PtyRun run;
            QString fault;
            if (!run.started) {
                fault = QStringLiteral("no terminal: ") + run.error;
            } else if (!run.connect()) {
                // A connection that timed out under load is no finding; one refused the port is.
                if (run.messages().contains(QStringLiteral("[Открытие порта]"))) {
                    fault = QStringLiteral("the port was refused while connecting: ") + run.messages();
                }
            } else {
                run.bus->injectFaultAtReply(k, {sim::FaultKind::Silence});
                const PtyRun::Result result = run.factorySettings();
                const QString shown = run.messages();
                if (shown.contains(QStringLiteral("[Открытие порта]"))) {
                    fault = QStringLiteral("the port was refused: ") + shown;
                } else if (!(result == expected) && shown.isEmpty()) {
                    fault = QStringLiteral("ended otherwise than the undisturbed run without a word");
                } else if (result == expected && shown == expectedMessages) {
                    ++asUndisturbed;
                }
            }
            if (!fault.isEmpty()) {
                const std::lock_guard lock(mutex);
                faults.append(QStringLiteral("lost reply %1 of %2: ").arg(k).arg(replies) + fault);
            }
        }
    };
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back(worker);
    }
    for (std::thread& w : workers) {
        w.join();
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    RecordProperty("ended_as_undisturbed", asUndisturbed.load());
}

} // namespace
} // namespace velt
