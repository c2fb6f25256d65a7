// Live readings over a pseudo-terminal served by the simulator at 115200
// bit/s: the achieved poll period and how late each cycle starts after its
// tick, through the real serial path and the readings' own threads.
#include "PtyDevice.h"
#include "device/Connect.h"
#include "device/MemoryAccess.h"
#include "link/Exchange.h"
#include "readings/ReadingsCycle.h"
#include "readings/ReadingsPoller.h"
#include "shell/DeviceSession.h"
#include "shell/Settings.h"
#include "sim/SimSetup.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

using namespace velt;

namespace {

using Clock = std::chrono::steady_clock;

// At a 0.1 s period over N cycles (the argument): the mean period within 2 %
// of 0.1 s and no cycle starting more than 5 ms after its tick. A cycle
// starts when the measurement read is asked for; tick k falls k periods
// after the first, which falls at once.
void BM_ReadingsPeriod115200(benchmark::State& state)
{
    const int cycles = static_cast<int>(state.range(0));
    constexpr int kPeriodMs = 100;
    constexpr double kEarlyMarginMs = 5.0;
    Settings settings;
    settings.enableMessages = false;
    settings.deviceTypeVelt1Chanel = 51; // told apart from the two-channel code
    auto bus = std::make_shared<sim::SimBus>();
    auto config = sim::configForModel(2, 1, 115200, settings.deviceTypeVelt1Chanel);
    if (!config) {
        state.SkipWithError("no model");
        return;
    }
    bus->addDevice(*config);
    bench::PtyDevice device(bus, settings);
    if (const char* failure = device.connect(9)) {
        state.SkipWithError(failure);
        return;
    }
    Exchange& exchange = *device.exchange;
    DeviceSession& session = device.session;
    const DeviceKind kind = session.identity().kind;
    MemoryAccess memory(exchange);

    double worstLateMs = 0.0;
    double worstPeriodError = 0.0;
    double sumPeriodError = 0.0;
    int totalSkipped = 0;
    double longestReadMs = 0.0; // the longest measurement read (select, address, read)
    for (auto _ : state) {
        std::vector<Clock::time_point> starts;
        starts.reserve(static_cast<std::size_t>(cycles));
        std::mutex lock;
        ReadingsPoller* self = nullptr;
        ReadingsHooks hooks;
        const auto read = measurementReader(memory, kind);
        hooks.readBlock = [&](bool selectSpace) {
            {
                const std::lock_guard guard(lock);
                starts.push_back(Clock::now());
            }
            const auto begin = Clock::now();
            auto block = read(selectSpace);
            longestReadMs =
                std::max(longestReadMs, std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
            return block;
        };
        hooks.showCycle = [&](const Measurement&, int cycle) {
            if (cycle + 1 >= cycles) {
                self->requestStop();
            }
        };
        bool failed = false;
        hooks.finish = [&failed](bool f) { failed = f; };
        ReadingsPoller poller(kind, kPeriodMs, hooks);
        self = &poller;
        const auto begin = Clock::now();
        poller.start();
        poller.wait();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - begin).count());
        if (failed || starts.size() < 2) {
            state.SkipWithError("readings failed");
            break;
        }
        // Ticks fall every period after the first: a cycle starts late by
        // how far it lies past the last tick; a long cycle skips ticks.
        double lateMs = 0.0;
        int skipped = 0;
        for (std::size_t k = 1; k < starts.size(); ++k) {
            const double sinceFirst = std::chrono::duration<double, std::milli>(starts[k] - starts[0]).count();
            // The first read follows the first tick by a moment, so a cycle
            // that starts right at its tick may land a little before the
            // nominal schedule: kEarlyMarginMs keeps those from counting as
            // a whole period late.
            lateMs = std::max(lateMs, std::fmod(sinceFirst + kEarlyMarginMs, kPeriodMs) - kEarlyMarginMs);
            const double gap = std::chrono::duration<double, std::milli>(starts[k] - starts[k - 1]).count();
            skipped += std::max(0, static_cast<int>(std::lround(gap / kPeriodMs)) - 1);
        }
        totalSkipped += skipped;
        const double meanMs = std::chrono::duration<double, std::milli>(starts.back() - starts.front()).count() /
                              static_cast<double>(starts.size() - 1);
        const double periodError = std::abs(meanMs - kPeriodMs) / kPeriodMs;
        worstLateMs = std::max(worstLateMs, lateMs);
        worstPeriodError = std::max(worstPeriodError, periodError);
        sumPeriodError += periodError;
        std::fprintf(stderr, "run: mean period %.3f ms, latest start %.3f ms after its tick, %d ticks skipped\n",
                     meanMs, lateMs, skipped);
    }
    state.counters["cycles"] = cycles;
    state.counters["mean_period_error_pct"] = 100.0 * sumPeriodError / static_cast<double>(state.iterations());
    state.counters["worst_period_error_pct"] = 100.0 * worstPeriodError;
    state.counters["worst_late_ms"] = worstLateMs;
    state.counters["skipped_ticks"] = totalSkipped;
    state.counters["longest_read_ms"] = longestReadMs;
}
BENCHMARK(BM_ReadingsPeriod115200)->Arg(600)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
