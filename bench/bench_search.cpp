// Search and connection over a pseudo-terminal served by the simulator, through
// the real serial path (QSerialPort), against the time budget of each.
#include "BenchMain.h"
#include "StderrOperator.h"
#include "device/Connect.h"
#include "device/Search.h"
#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/Settings.h"
#include "sim/PtyServer.h"
#include "sim/SimSetup.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace velt;

namespace {

using Clock = std::chrono::steady_clock;

// A simulated bus served on a pty linked in a temporary folder.
struct PtyLine {
    explicit PtyLine(std::shared_ptr<sim::SimBus> bus) : server(std::move(bus))
    {
        QString error;
        ok = server.start(dir.filePath(QStringLiteral("line")), &error);
        if (!ok) {
            std::fprintf(stderr, "pty: %s\n", error.toUtf8().constData());
        }
    }
    QString link() const { return server.linkPath(); }

    QTemporaryDir dir;
    sim::PtyServer server;
    bool ok = false;
};

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A range search of addresses 1-30 at one speed on a line where nobody
// answers. Budget: the 390 ms start wait plus, per address, one search
// time-out and one command delay.
void BM_RangeSearchSilentLine(benchmark::State& state)
{
    const int speedIndex = static_cast<int>(state.range(0));
    PtyLine line(std::make_shared<sim::SimBus>());
    if (!line.ok) {
        state.SkipWithError("no pty");
        return;
    }
    Settings settings;
    DeviceSession session;
    bench::StderrOperator op;
    Exchange exchange(session, settings, op, makeSystemSerialLine);
    Search search(exchange, SearchHooks{});
    const SearchOptions options{{line.link()}, {speedIndex}, false, 1, 30};
    const int baud = deviceSpeedList().at(speedIndex).toInt();
    const double budgetMs = 390.0 + 30.0 * (lineSpeedOf(baud)->searchTimeoutMs + settings.delayBetweenCommands);

    double totalMs = 0.0;
    double worstMs = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        search.run(options);
        const double ms = millisecondsSince(start);
        state.SetIterationTime(ms / 1000.0);
        totalMs += ms;
        worstMs = std::max(worstMs, ms);
        if (!search.rows().isEmpty()) {
            state.SkipWithError("a device answered on the silent line");
        }
    }
    state.counters["budget_ms"] = budgetMs;
    state.counters["ratio"] = totalMs / static_cast<double>(state.iterations()) / budgetMs;
    state.counters["worst_ratio"] = worstMs / budgetMs;
}
BENCHMARK(BM_RangeSearchSilentLine)
    ->Arg(9) // 115200
    ->Arg(5) // 9600
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A connection (type code, version, temperature) at 115200 to a device that
// answers at once. Budget: 50 ms plus three command delays.
void BM_Connect115200(benchmark::State& state)
{
    Settings settings;
    auto bus = std::make_shared<sim::SimBus>();
    auto config = sim::configForModel(1, 1, 115200, settings.deviceTypeVelt4Chanel);
    bus->addDevice(*config);
    PtyLine line(bus);
    if (!line.ok) {
        state.SkipWithError("no pty");
        return;
    }
    settings.enableMessages = false;
    DeviceSession session;
    session.portList = {line.link()};
    bench::StderrOperator op;
    Exchange exchange(session, settings, op, makeSystemSerialLine);
    const double budgetMs = 50.0 + 3.0 * settings.delayBetweenCommands;

    double worstMs = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const ConnectOutcome outcome = connectDevice(exchange, {1, 0, 9, true, false}, ConnectHooks{});
        const double ms = millisecondsSince(start);
        state.SetIterationTime(ms / 1000.0);
        worstMs = std::max(worstMs, ms);
        if (!outcome.completed) {
            state.SkipWithError("connection failed");
            break;
        }
    }
    state.counters["budget_ms"] = budgetMs;
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_Connect115200)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return velt::bench::runCoreBenchmarks(argc, argv);
}
