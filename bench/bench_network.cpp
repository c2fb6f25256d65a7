// The whole-memory read and a verification through a serial device server
// (ser2net on loopback, RFC 2217 and raw TCP) against the same simulator
// reached directly over its pseudo-terminal, at 9600 and 115200 bit/s. Each
// iteration runs the direct path and both network paths in turn on fresh
// lines, so a slow moment of the shared machine hits all three alike. Reported:
// the median and worst ratio of network to direct time (targets: 1.05 at
// 9600, 1.10 at 115200) and what the network costs per exchange.
#include "BenchMain.h"
#include "Distribution.h"
#include "StderrOperator.h"
#include "WiredBench.h"
#include "calibrator/CalibratorLink.h"
#include "device/Connect.h"
#include "device/MemoryPages.h"
#include "link/Exchange.h"
#include "link/NetworkLine.h"
#include "procedures/Procedure.h"
#include "procedures/ProcedureRunHooks.h"
#include "procedures/VerificationRun.h"
#include "shell/DeviceSession.h"
#include "shell/LineSpeeds.h"
#include "sim/PtyServer.h"
#include "support/Ser2NetServer.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

using namespace velt;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kModel = 4; // the kind that can be set to 115200
// The same channel is used for the wired bench line and for the verification request.
constexpr int kChannel = 1;

// Direct uses the pty slave paths; the other two replace them with ser2net port names.
enum class Path { Direct, Rfc2217, Raw };

// One bench (device and calibrator, each on its pty) reached one way.
class Rig {
public:
    // The steps run in order: wire and tune the bench, start both ptys, optionally put ser2net in
    // front, then connect the device and the calibrator. Any step that fails records failure_ and
    // stops there, so exchange may be null. Callers must check failure() before use.
    Rig(qint32 baud, Path path, const Settings& settings) : line_(kModel, baud, settings, kChannel)
    {
        QString error;
        if (!line_.wired || !line_.bench.tune(line_.device, 0.0) || !devicePty_.start(QString(), &error) ||
            !calibratorPty_.start(QString(), &error)) {
            failure_ = "no bench";
            return;
        }
        QString devicePort = devicePty_.slavePath();
        QString calibratorPort = calibratorPty_.slavePath();
        if (path != Path::Direct) {
            // The device goes at index 0 and the calibrator at index 1, each with its own baud.
            // The rawName and rfc2217Name indices below follow this order.
            if (!server_.start({devicePort, calibratorPort}, {baud, bench::kCalibratorBaud}, &error)) {
                failure_ = "ser2net did not start";
                return;
            }
            devicePort = path == Path::Raw ? server_.rawName(0) : server_.rfc2217Name(0);
            calibratorPort = path == Path::Raw ? server_.rawName(1) : server_.rfc2217Name(1);
        }
        // The exchange opens ports through lines_, so it can reach both pty paths and network
        // names. The session fields it reads are filled in before the first connect.
        exchange = std::make_unique<Exchange>(session, settings, op, lines_.maker());
        session.portList = {devicePort};
        session.selectedPortIndex = 0;
        session.address = 1;
        session.connectionSpeedIndex = speedIndexOfBaud(baud);
        session.calibratorPort = calibratorPort;
        session.calibratorSpeedIndex = speedIndexOfBaud(bench::kCalibratorBaud);
        session.calibratorAddress = bench::kCalibratorAddress;
        op.answer = true;
        if (!connectDevice(*exchange, {1, 0, speedIndexOfBaud(baud), true, false}, ConnectHooks{}).completed) {
            failure_ = "device not connected";
            return;
        }
        // Messages are turned off before connecting. A failure here only sets failure_, because
        // nothing follows it.
        CalibratorLink link(*exchange);
        link.setEnableMessages(false);
        if (!link.connectCalibrator()) {
            failure_ = "calibrator not connected";
        }
    }

    const char* failure() const { return failure_; }
    // This sums both buses' requests since the last clearRequests, covering device and calibrator
    // traffic together.
    qsizetype exchanges() const
    {
        return line_.deviceBus->requests().size() + line_.calibratorBus->requests().size();
    }
    void clearRequests()
    {
        line_.deviceBus->clearRequests();
        line_.calibratorBus->clearRequests();
    }

    bool readMemory()
    {
        MemoryPages pages;
        return eepromRead(*exchange, {0, 100}, pages);
    }

    // precheck yields the modes, or nothing, in which case verify fails at once. The class index
    // and class text both use entry 1 so they stay in step. waitOutSettling runs before returning,
    // so its time is counted in the caller's timing.
    bool verify(const Settings& settings)
    {
        Procedure procedure(*exchange);
        VerificationResults results;
        VerificationRun run(session, settings, op, procedureRunHooks(procedure, {}), results);
        const auto modes = run.precheck({true, true, true, true}, {});
        if (!modes) {
            return false;
        }
        RunRequest request;
        request.channel = kChannel;
        request.modes = *modes;
        request.classIndex = 1;
        request.classText = accuracyClassTexts().at(1);
        request.coef07 = true;
        const RunOutcome outcome = run.run(request);
        session.waitOutSettling();
        return outcome.evaluated && outcome.allPassed;
    }

    DeviceSession session;
    bench::StderrOperator op;
    std::unique_ptr<Exchange> exchange;

private:
    bench::WiredBench line_;
    // These need line_ to be declared before them, because they are built from its buses.
    sim::PtyServer devicePty_{line_.deviceBus};
    sim::PtyServer calibratorPty_{line_.calibratorBus};
    test::Ser2NetServer server_;
    NetworkLines lines_;
    const char* failure_ = nullptr;
};

enum class Work { MemoryRead, Verification };

void BM_Network(benchmark::State& state)
{
    const auto work = static_cast<Work>(state.range(0));
    const auto baud = static_cast<qint32>(state.range(1));
    // Without the ser2net executable there are no network paths to compare, so the benchmark is
    // skipped.
    if (test::Ser2NetServer::executable().isEmpty()) {
        state.SkipWithError("ser2net is not installed");
        return;
    }
    const auto loaded = bench::benchSettings("SettingTimeADC=200\nSettingTimeDAC=200\nSettingTimeDACMode=200\n"
                                             "TimeBetweenMeasurements=50\n");
    if (!loaded) {
        state.SkipWithError("no settings file");
        return;
    }
    const Settings& settings = *loaded;
    std::vector<double> direct;
    // Index 0 holds RFC 2217 and index 1 holds raw, as chosen where the results are stored.
    std::vector<double> ratio[2];
    std::vector<double> costMs[2]; // network time beyond the direct time, per exchange
    for (auto _ : state) {
        double directMs = 0;
        // Direct runs first so that directMs is set before either network ratio is taken in the
        // same iteration.
        for (const Path path : {Path::Direct, Path::Rfc2217, Path::Raw}) {
            // Each path gets its own Rig, with fresh ptys and, for network paths, a fresh ser2net.
            Rig rig(baud, path, settings);
            if (rig.failure() != nullptr) {
                state.SkipWithError(rig.failure());
                return;
            }
            // Clearing after connecting keeps the connection exchanges out of the per-exchange
            // cost.
            rig.clearRequests();
            const auto start = Clock::now();
            const bool done = work == Work::MemoryRead ? rig.readMemory() : rig.verify(settings);
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            if (!done) {
                state.SkipWithError(work == Work::MemoryRead ? "memory read failed" : "verification failed");
                return;
            }
            if (path == Path::Direct) {
                directMs = ms;
                direct.push_back(ms);
                // Only the direct time is reported as the iteration time; the network times appear
                // as ratios.
                state.SetIterationTime(ms / 1000.0);
                continue;
            }
            const int i = path == Path::Rfc2217 ? 0 : 1;
            ratio[i].push_back(ms / directMs);
            // For example, direct at 2000 ms and raw at 2100 ms over 400 exchanges gives 0.25 ms
            // per exchange. The value is negative when the network path was faster.
            costMs[i].push_back((ms - directMs) / static_cast<double>(rig.exchanges()));
            // This is overwritten on every network path, so it keeps the last raw run's count.
            state.counters["exchanges"] = static_cast<double>(rig.exchanges());
        }
    }
    state.counters["direct_ms_median"] = bench::quantile(direct, 0.5);
    state.counters["rfc2217_ratio_median"] = bench::quantile(ratio[0], 0.5);
    state.counters["rfc2217_ratio_worst"] = bench::quantile(ratio[0], 1.0);
    state.counters["raw_ratio_median"] = bench::quantile(ratio[1], 0.5);
    state.counters["raw_ratio_worst"] = bench::quantile(ratio[1], 1.0);
    state.counters["rfc2217_ms_per_exchange_median"] = bench::quantile(costMs[0], 0.5);
    state.counters["raw_ms_per_exchange_median"] = bench::quantile(costMs[1], 0.5);
    // 1.05 applies at 9600 or below and 1.10 above, matching the targets of the two speeds
    // benchmarked.
    state.counters["target_ratio"] = baud <= 9600 ? 1.05 : 1.10;
}

// Four benchmarks of 5 iterations each, with every iteration building three rigs.
BENCHMARK(BM_Network)
    ->ArgNames({"work", "baud"})
    ->Args({static_cast<int>(Work::MemoryRead), 9600})
    ->Args({static_cast<int>(Work::MemoryRead), 115200})
    ->Args({static_cast<int>(Work::Verification), 9600})
    ->Args({static_cast<int>(Work::Verification), 115200})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return velt::bench::runCoreBenchmarks(argc, argv);
}
