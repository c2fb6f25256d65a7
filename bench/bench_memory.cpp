// The whole-memory read of every device kind over a pseudo-terminal served by
// a simulated device that paces its replies at the line speed, against the
// wire bound of the exchanges it made.
#include "BenchMain.h"
#include "PtyDevice.h"
#include "WireBound.h"
#include "device/Connect.h"
#include "device/MemoryPages.h"
#include "link/Exchange.h"
#include "shell/DeviceDescription.h"
#include "shell/DeviceSession.h"
#include "shell/LineSpeeds.h"
#include "shell/Settings.h"
#include "sim/SimBus.h"
#include "sim/SimDevice.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace velt;

namespace {

using Clock = std::chrono::steady_clock;

// Type codes for three device kinds, with messages turned off. busWith feeds these same settings
// to typeCodeOf, so the code the simulated device reports comes from the settings the connection
// is made with.
Settings benchSettings()
{
    Settings settings;
    settings.deviceTypeVelt4Chanel = 42;
    settings.deviceTypeVelt2Chanel = 49;
    settings.deviceTypeVelt1Chanel = 50;
    settings.enableMessages = false;
    return settings;
}

// A bus holding one simulated device of the given model and speed. The type code is taken from the
// settings rather than from the last argument of configForModel. The bus is built once to serve
// the device, and again fresh in each iteration as the reference that wireBoundMs is given.
std::shared_ptr<sim::SimBus> busWith(int model, qint32 baud, const Settings& settings)
{
    auto bus = std::make_shared<sim::SimBus>();
    auto config = sim::configForModel(model, 1, baud, 0);
    config->typeCode = typeCodeOf(config->kind, settings);
    bus->addDevice(*config);
    return bus;
}

void BM_WholeMemoryRead(benchmark::State& state)
{
    const auto model = static_cast<int>(state.range(0));
    const auto baud = static_cast<qint32>(state.range(1));
    const Settings settings = benchSettings();
    auto bus = busWith(model, baud, settings);
    bench::PtyDevice device(bus, settings);
    // A non-null result is the error text, so the benchmark is skipped before any timing.
    if (const char* failure = device.connect(speedIndexOfBaud(baud))) {
        state.SkipWithError(failure);
        return;
    }
    Exchange& exchange = *device.exchange;

    std::vector<double> ratios;
    for (auto _ : state) {
        // Clearing here leaves requests() holding only this read's exchanges, which both the wire
        // bound and the exchanges counter rely on.
        bus->clearRequests();
        MemoryPages pages;
        const auto start = Clock::now();
        const bool read = eepromRead(exchange, {0, 100}, pages);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        if (!read) {
            state.SkipWithError("read failed");
            return;
        }
        // The measured time is divided by the time the same exchanges need on the wire at this
        // baud. For example, 1200 ms against a 1000 ms bound gives 1.2.
        ratios.push_back(ms / bench::wireBoundMs(bus->requests(), *busWith(model, baud, settings), baud, settings));
    }
    std::sort(ratios.begin(), ratios.end());
    // With 5 iterations the sorted vector has 5 entries, so index 2 is the median and back() is
    // the slowest.
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_worst"] = ratios.back();
    // Since requests are cleared every iteration, this counts the last read only.
    state.counters["exchanges"] = static_cast<double>(bus->requests().size());
}
// 6 models times 2 speeds gives 12 benchmarks of 5 iterations each.
BENCHMARK(BM_WholeMemoryRead)
    ->ArgsProduct({{0, 1, 41, 2, 3, 4}, {9600, 115200}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return velt::bench::runCoreBenchmarks(argc, argv);
}
