// The window thread while live readings run: readings at 0.1 s from a
// simulated one-input, two-output converter on a pseudo-terminal at 115200
// bit/s, through the window's own start button, with the charts window shown
// plotting its five lines (the value and four setpoints) and the archive on,
// as a text file or as a workbook (the argument: 0 text, 1 workbook). A 1 ms
// timer on the window thread records every gap between its ticks; the target
// is that no gap exceeds 50 ms. The gap that holds the finish call (which
// closes the archive, saving a workbook a last time) is reported apart.
#include "BenchMain.h"
#include "Distribution.h"
#include "ReadingsWindowRig.h"

#include <QFile>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace velt;
using bench::quantile;
using bench::runUntil;

namespace {

constexpr int kCycles = 300;

// CPU time of the calling thread, in milliseconds.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// How long the calling thread has waited for a core, in milliseconds (the
// kernel's run-queue delay); 0 where the kernel does not say.
double runQueueWaitMs()
{
    QFile stat(QStringLiteral("/proc/thread-self/schedstat"));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0.0;
    }
    const QList<QByteArray> fields = stat.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() / 1e6 : 0.0;
}

void BM_WindowThreadDuringReadings(benchmark::State& state)
{
    const bool workbook = state.range(0) != 0;
    bench::ReadingsWindowRig rig;
    if (const char* failure = rig.failure()) {
        state.SkipWithError(failure);
        return;
    }
    MeasurementPage& page = rig.page();
    ReadingsActions& readings = rig.readings();
    ChartsWindow& charts = rig.charts();

    std::vector<double> runWorst;
    std::vector<double> runWorstCpu;  // the window thread's own work in each run's worst gap
    std::vector<double> runWorstWait; // and how long in it the thread waited for a core
    double maxGapCpuMs = 0;           // the most the window thread computed in any one gap
    std::vector<double> allGaps;
    double worstFinishMs = 0;
    double worstCycleSpacingMs = 0;
    int run = 0;
    for (auto _ : state) {
        rig.archiveTo(
            QStringLiteral("run%1.%2").arg(run++).arg(workbook ? QStringLiteral("xlsx") : QStringLiteral("dat")));

        int shown = 0;
        bool finished = false;
        QElapsedTimer sinceCycle;
        QMetaObject::Connection onCycle = QObject::connect(&readings, &ReadingsActions::cycleShown, [&] {
            if (shown > 0) {
                worstCycleSpacingMs = std::max(worstCycleSpacingMs, double(sinceCycle.nsecsElapsed()) / 1e6);
            }
            sinceCycle.start();
            if (++shown == kCycles) {
                page.btnReadingsStop->click();
            }
        });
        std::vector<double> gaps;
        std::vector<double> gapCpu;  // what the window thread computed in each gap
        std::vector<double> gapWait; // how long in each gap it waited for a core
        double finishGapMs = 0;
        QElapsedTimer sinceTick;
        double cpuAtTick = threadCpuMs();
        double waitAtTick = runQueueWaitMs();
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const double gap = double(sinceTick.nsecsElapsed()) / 1e6;
            sinceTick.restart();
            const double cpu = threadCpuMs();
            const double spent = cpu - cpuAtTick;
            cpuAtTick = cpu;
            const double waitNow = runQueueWaitMs();
            const double waited = waitNow - waitAtTick;
            waitAtTick = waitNow;
            if (!finished) {
                gapCpu.push_back(spent);
                gapWait.push_back(waited);
            }
            if (finished) {
                // The first gap after the finish call holds it.
                finishGapMs = gap;
                ticker.stop();
            } else {
                gaps.push_back(gap);
            }
        });
        QMetaObject::Connection onFinish =
            QObject::connect(&readings, &ReadingsActions::readingsFinished, [&] { finished = true; });

        sinceTick.start();
        ticker.start(1);
        page.btnReadingsStart->click();
        const bool ended = runUntil([&] { return finished && !ticker.isActive(); }, kCycles * 400);
        QObject::disconnect(onCycle);
        QObject::disconnect(onFinish);
        if (!ended || shown < kCycles) {
            state.SkipWithError("readings did not run through");
            break;
        }
        const double worst = quantile(gaps, 1.0);
        const auto worstAt = std::max_element(gaps.begin(), gaps.end()) - gaps.begin();
        const double worstCpu = gapCpu[std::size_t(worstAt)];
        const double worstWait = gapWait[std::size_t(worstAt)];
        runWorstWait.push_back(worstWait);
        runWorstCpu.push_back(worstCpu);
        maxGapCpuMs = std::max(maxGapCpuMs, quantile(gapCpu, 1.0));
        std::fprintf(stderr,
                     "run %d: %d cycles, window gaps median %.2f ms, p99 %.2f ms, worst %.2f ms (%.2f ms of it "
                     "computing, %.2f ms waiting for a core); finish %.2f ms\n",
                     run, shown, quantile(gaps, 0.5), quantile(gaps, 0.99), worst, worstCpu, worstWait, finishGapMs);
        runWorst.push_back(worst);
        allGaps.insert(allGaps.end(), gaps.begin(), gaps.end());
        worstFinishMs = std::max(worstFinishMs, finishGapMs);
        state.SetIterationTime(double(shown) * 0.1);
    }
    state.counters["gap_p99_ms"] = quantile(allGaps, 0.99);
    state.counters["run_worst_gap_median_ms"] = quantile(runWorst, 0.5);
    state.counters["run_worst_gap_worst_ms"] = quantile(runWorst, 1.0);
    state.counters["worst_gap_to_50ms"] = quantile(runWorst, 1.0) / 50.0;
    state.counters["worst_gap_cpu_worst_ms"] = quantile(runWorstCpu, 1.0);
    state.counters["worst_gap_core_wait_worst_ms"] = quantile(runWorstWait, 1.0);
    state.counters["gap_cpu_worst_ms"] = maxGapCpuMs;
    state.counters["finish_gap_worst_ms"] = worstFinishMs;
    state.counters["cycle_spacing_worst_ms"] = worstCycleSpacingMs;
    state.counters["chart_points"] = charts.pointCount(1);
}
BENCHMARK(BM_WindowThreadDuringReadings)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return velt::bench::runWindowBenchmarks(argc, argv);
}
