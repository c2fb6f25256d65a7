// Live readings over a pseudo-terminal served by the simulator at 115200
// bit/s: the achieved poll period and how late each cycle starts after its
// tick, through the real serial path and the readings' own threads.
#include "BenchMain.h"
#include "Distribution.h"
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
using bench::quantile;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kLateBoundMs = 5.0;

// At a 0.1 s period over N cycles (the argument): the mean period within 2 %
// of 0.1 s and no cycle starting more than 5 ms after its tick. A cycle
// starts when the measurement read is asked for; the ticks are recorded as
// they fall (and, apart, how late each fell against its due time).
void BM_ReadingsPeriod115200(benchmark::State& state)
{
    const int cycles = static_cast<int>(state.range(0));
    constexpr int kPeriodMs = 100;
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

    std::vector<double> allLateMs;     // every cycle's start after the tick before it
    std::vector<double> allTickLateMs; // every tick after its due time
    std::vector<double> allReadMs;     // every measurement read (select, address, read)
    double worstPeriodError = 0.0;
    double sumPeriodError = 0.0;
    int totalSkipped = 0;
    for (auto _ : state) {
        std::vector<Clock::time_point> starts;
        std::vector<Clock::time_point> ticks;
        std::vector<double> readMs;
        starts.reserve(static_cast<std::size_t>(cycles));
        ticks.reserve(static_cast<std::size_t>(2 * cycles));
        std::mutex lock;
        ReadingsPoller* self = nullptr;
        ReadingsHooks hooks;
        const auto read = measurementReader(memory, kind);
        hooks.tickFell = [&] {
            const std::lock_guard guard(lock);
            ticks.push_back(Clock::now());
        };
        hooks.readBlock = [&](bool selectSpace) {
            const auto begin = Clock::now();
            {
                const std::lock_guard guard(lock);
                starts.push_back(begin);
            }
            auto block = read(selectSpace);
            readMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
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
        if (failed || starts.size() < 2 || ticks.empty()) {
            state.SkipWithError("readings failed");
            break;
        }
        // A cycle starts late by how long after the latest tick before it
        // its read was asked for; a cycle longer than the period skips ticks.
        std::vector<double> lateMs;
        int skipped = 0;
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const auto after = std::upper_bound(ticks.begin(), ticks.end(), starts[k]);
            if (after != ticks.begin()) {
                lateMs.push_back(std::chrono::duration<double, std::milli>(starts[k] - *(after - 1)).count());
            }
            if (k > 0) {
                const double gap = std::chrono::duration<double, std::milli>(starts[k] - starts[k - 1]).count();
                skipped += std::max(0, static_cast<int>(std::lround(gap / kPeriodMs)) - 1);
            }
        }
        // Ticks are due every period after the first.
        for (std::size_t k = 1; k < ticks.size(); ++k) {
            const double since = std::chrono::duration<double, std::milli>(ticks[k] - ticks[0]).count();
            allTickLateMs.push_back(since - kPeriodMs * std::floor(since / kPeriodMs + 0.5));
        }
        totalSkipped += skipped;
        const double meanMs = std::chrono::duration<double, std::milli>(starts.back() - starts.front()).count() /
                              static_cast<double>(starts.size() - 1);
        const double periodError = std::abs(meanMs - kPeriodMs) / kPeriodMs;
        worstPeriodError = std::max(worstPeriodError, periodError);
        sumPeriodError += periodError;
        std::fprintf(
            stderr,
            "run: mean period %.3f ms; start after tick median %.3f, p99 %.3f, worst %.3f ms "
            "(%d over %.0f ms); %d ticks skipped; read median %.1f, worst %.1f ms\n",
            meanMs, quantile(lateMs, 0.5), quantile(lateMs, 0.99), quantile(lateMs, 1.0),
            static_cast<int>(std::count_if(lateMs.begin(), lateMs.end(), [](double ms) { return ms > kLateBoundMs; })),
            kLateBoundMs, skipped, quantile(readMs, 0.5), quantile(readMs, 1.0));
        allLateMs.insert(allLateMs.end(), lateMs.begin(), lateMs.end());
        allReadMs.insert(allReadMs.end(), readMs.begin(), readMs.end());
    }
    state.counters["cycles"] = cycles;
    state.counters["mean_period_error_pct"] = 100.0 * sumPeriodError / static_cast<double>(state.iterations());
    state.counters["worst_period_error_pct"] = 100.0 * worstPeriodError;
    state.counters["late_median_ms"] = quantile(allLateMs, 0.5);
    state.counters["late_p99_ms"] = quantile(allLateMs, 0.99);
    state.counters["late_worst_ms"] = quantile(allLateMs, 1.0);
    state.counters["late_worst_to_5ms"] = quantile(allLateMs, 1.0) / kLateBoundMs;
    state.counters["tick_late_p99_ms"] = quantile(allTickLateMs, 0.99);
    state.counters["tick_late_worst_ms"] = quantile(allTickLateMs, 1.0);
    state.counters["skipped_ticks"] = totalSkipped;
    state.counters["read_median_ms"] = quantile(allReadMs, 0.5);
    state.counters["read_p99_ms"] = quantile(allReadMs, 0.99);
    state.counters["read_worst_ms"] = quantile(allReadMs, 1.0);
}
BENCHMARK(BM_ReadingsPeriod115200)->Arg(600)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return velt::bench::runCoreBenchmarks(argc, argv);
}
