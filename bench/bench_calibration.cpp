// The full ADC calibration of a device over a pseudo-terminal at its
// fastest line speed, with the reference calibrator on a second pseudo-terminal, both
// wired on the simulated bench, against the sum of the waits the run was
// configured to make and the wire bound of every exchange it made.
#include "BenchMain.h"
#include "PtyDevice.h"
#include "WireBound.h"
#include "calibrator/CalibratorLink.h"
#include "device/MemoryAccess.h"
#include "procedures/AdcCalibration.h"
#include "procedures/Procedure.h"
#include "shell/DeviceDescription.h"
#include "shell/DeviceSession.h"
#include "shell/LineSpeeds.h"
#include "shell/SettingsFile.h"
#include "sim/PtyServer.h"
#include "sim/SimBench.h"
#include "sim/SimBus.h"
#include "sim/SimCalibrator.h"
#include "sim/SimDevice.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace velt;

namespace {

using Clock = std::chrono::steady_clock;

constexpr qint32 kCalibratorBaud = 19200; // the calibrator's fastest speed
constexpr int kCalibratorAddress = 7;
constexpr int kChannel = 1;

// The settings file of the run: short settling and sampling times, the rest
// as a fresh installation has them.
constexpr const char* kSettingsFile = "[Connection]\n"
                                      "DeviceTypeVELT4Chanel=42\n"
                                      "DeviceTypeVELT2Chanel=49\n"
                                      "DeviceTypeVELT1Chanel=50\n"
                                      "[Delays]\n"
                                      "SettingTimeADC=300\n"
                                      "TimeBetweenMeasurements=100\n"
                                      "[Param]\n"
                                      "MeasurementSamples=3\n"
                                      "[Interface]\n"
                                      "EnableMessages=0\n";

// A device of the model at address 1 answering at the speed and the calibrator, each on its own
// bus, with the device's channel wired to the calibrator on the bench.
struct Bench {
    Bench(int model, qint32 baud, const Settings& settings)
    {
        auto config = sim::configForModel(model, 1, baud, 0);
        config->typeCode = typeCodeOf(config->kind, settings);
        device = deviceBus->addDevice(*config);
        calibratorBus->addStation(calibrator);
        wired = bench.wire(device, kChannel);
    }

    std::shared_ptr<sim::SimBus> deviceBus = std::make_shared<sim::SimBus>();
    std::shared_ptr<sim::SimBus> calibratorBus = std::make_shared<sim::SimBus>();
    std::shared_ptr<sim::SimCalibrator> calibrator =
        std::make_shared<sim::SimCalibrator>(sim::SimCalibratorConfig{kCalibratorAddress, kCalibratorBaud});
    sim::SimBench bench{calibrator};
    std::shared_ptr<sim::SimDevice> device;
    bool wired = false;
};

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
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(kSettingsFile) < 0) {
        state.SkipWithError("no settings file");
        return;
    }
    file.close();
    bench::StderrOperator loadOp;
    const Settings settings = loadSettings(path, loadOp);

    std::vector<double> ratios;
    std::vector<double> overheads; // ms per exchange beyond the bound
    Waits waits;
    double waitsMs = 0;
    double wireMs = 0;
    for (auto _ : state) {
        // A fresh, miscalibrated device every run.
        Bench line(model, baud, settings);
        bench::PtyDevice device(line.deviceBus, settings);
        sim::PtyServer calibratorServer(line.calibratorBus);
        QString error;
        if (!line.wired || !calibratorServer.start(dir.filePath(QStringLiteral("calibrator")), &error)) {
            state.SkipWithError("no bench");
            return;
        }
        DeviceSession& session = device.session;
        session.calibratorPort = calibratorServer.linkPath();
        session.calibratorSpeedIndex = speedIndexOfBaud(kCalibratorBaud);
        session.calibratorAddress = kCalibratorAddress;
        // Where the run's own reconnection looks for the device.
        session.address = 1;
        session.selectedPortIndex = 0;
        session.connectionSpeedIndex = speedIndexOfBaud(baud);
        if (const char* failure = device.connect(speedIndexOfBaud(baud))) {
            state.SkipWithError(failure);
            return;
        }
        CalibratorLink link(*device.exchange);
        link.setEnableMessages(false);
        if (!link.connectKALM()) {
            state.SkipWithError("calibrator not connected");
            return;
        }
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
        Bench replay(model, baud, settings);
        wireMs = bench::wireBoundMs(line.deviceBus->requests(), *replay.deviceBus, baud, settings) +
                 bench::wireBoundMs(line.calibratorBus->requests(), *replay.calibratorBus, kCalibratorBaud, settings);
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
