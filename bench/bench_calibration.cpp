// The full ADC calibration of a device over a pseudo-terminal at its
// fastest line speed, with the reference calibrator on a second pseudo-terminal, both
// wired on the simulated bench, against the sum of the waits the run was
// configured to make and the wire bound of every exchange it made.
#include "BenchMain.h"
#include "WireBound.h"
#include "WiredBench.h"
#include "device/MemoryAccess.h"
#include "procedures/AdcCalibration.h"
#include "procedures/Procedure.h"
#include "shell/DeviceSession.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace velt;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kChannel = 1;

// The device's closing requests of a memory write (each starts the
// post-write pause): the body up to its checksum is one of these.
int closedWrites(const QList<QByteArray>& requests)
{
    const QList<QByteArray> closings{":1;44;0;", ":1;11;0;", ":1;11;1;"};
    return static_cast<int>(std::count_if(requests.begin(), requests.end(), [&](const QByteArray& frame) {
        return closings.contains(frame.left(frame.lastIndexOf(';') + 1));
    }));
}

// The log lines that start with the text and do not end with a first
// sample ("№1"): settings of the calibrator or pauses between samples.
int linesWith(const QStringList& lines, const QString& text, bool skipFirstSample)
{
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const QString& line) {
        return line.contains(text) && !(skipFirstSample && line.endsWith(QStringLiteral("№1")));
    }));
}

// The waits the run was configured to make, ms, counted from what it did:
// the settling after every calibrator setting, the pauses between the
// samples of the device and of the calibrator, and the pause after every
// closed memory write.
struct Waits {
    int settlings = 0;
    int samplePauses = 0;
    int writePauses = 0;
    double ms(const Settings& settings) const
    {
        return settlings * settings.settingTimeAdc + samplePauses * settings.timeBetweenMeasurements +
               writePauses * kWritePauseMs;
    }
};

Waits waitsOf(const QStringList& log, const QList<QByteArray>& deviceRequests)
{
    Waits waits;
    waits.settlings = linesWith(log, QStringLiteral("Формирование в КАЛМ выходного"), false);
    waits.samplePauses =
        linesWith(log, QStringLiteral("Измерение №"), true) + linesWith(log, QStringLiteral("Измерен. КАЛМ №"), true);
    waits.writePauses = closedWrites(deviceRequests);
    return waits;
}

void BM_AdcCalibration(benchmark::State& state)
{
    const auto model = static_cast<int>(state.range(0));
    const auto baud = static_cast<qint32>(state.range(1));
    // Short settling and sampling times.
    const auto loaded = bench::benchSettings("SettingTimeADC=300\nTimeBetweenMeasurements=100\n");
    if (!loaded) {
        state.SkipWithError("no settings file");
        return;
    }
    const Settings& settings = *loaded;

    std::vector<double> ratios;
    std::vector<double> overheads; // ms per exchange beyond the bound
    Waits waits;
    double waitsMs = 0;
    double wireMs = 0;
    for (auto _ : state) {
        // A fresh, miscalibrated device every run.
        bench::WiredBench line(model, baud, settings, kChannel);
        bench::PtyDevice device(line.deviceBus, settings);
        bench::CalibratorPty calibrator(line.calibratorBus);
        if (!line.wired) {
            state.SkipWithError("no bench");
            return;
        }
        if (const char* failure = calibrator.connect(device, baud)) {
            state.SkipWithError(failure);
            return;
        }
        DeviceSession& session = device.session;
        // Every question is answered Yes: a failed step finishes the run.
        device.op.answer = true;
        device.op.keepLines = true;
        device.op.lines.clear();
        line.deviceBus->clearRequests();
        line.calibratorBus->clearRequests();

        Procedure procedure(*device.exchange);
        const auto start = Clock::now();
        const bool passed = runAdcCalibration(procedure, {kChannel, false, QString()});
        // The run is over once the device is ready again: its last write's pause.
        session.waitOutSettling();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        state.SetIterationTime(ms / 1000.0);
        if (!passed) {
            state.SkipWithError("calibration failed");
            return;
        }

        waits = waitsOf(device.op.lines, line.deviceBus->requests());
        waitsMs = waits.ms(settings);
        bench::WiredBench replay(model, baud, settings, kChannel);
        wireMs = bench::wireBoundMs(line.deviceBus->requests(), *replay.deviceBus, baud, settings) +
                 bench::wireBoundMs(line.calibratorBus->requests(), *replay.calibratorBus, bench::kCalibratorBaud, settings);
        ratios.push_back(ms / (waitsMs + wireMs));
        const auto exchanges =
            static_cast<double>(line.deviceBus->requests().size() + line.calibratorBus->requests().size());
        overheads.push_back((ms - waitsMs - wireMs) / exchanges);
        state.counters["device_exchanges"] = static_cast<double>(line.deviceBus->requests().size());
        state.counters["calibrator_exchanges"] = static_cast<double>(line.calibratorBus->requests().size());
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(overheads.begin(), overheads.end());
    state.counters["overhead_ms_per_exchange_median"] = overheads[overheads.size() / 2];
    state.counters["ratio_median"] = ratios[ratios.size() / 2];
    state.counters["ratio_worst"] = ratios.back();
    state.counters["waits_ms"] = waitsMs;
    state.counters["wire_ms"] = wireMs;
    state.counters["settlings"] = waits.settlings;
    state.counters["sample_pauses"] = waits.samplePauses;
    state.counters["write_pauses"] = waits.writePauses;
}
// Kinds 0-3 keep the speed index in three bits: 38400 bit/s is the fastest
// they can be set to (the run's parameter writes carry it); kind 4 holds
// 115200.
BENCHMARK(BM_AdcCalibration)
    ->Args({2, 38400})
    ->Args({0, 38400})
    ->Args({4, 115200})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return velt::bench::runCoreBenchmarks(argc, argv);
}
