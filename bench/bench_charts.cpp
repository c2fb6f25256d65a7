// The charts window over an hour of readings at 0.1 s: 36 000 cycles, one
// point for each of five lines per cycle, run as fast as the window allows.
// Targets: adding a point takes under 1 ms and the process grows by less
// than 50 MB. The window is shown; its event loop (which puts the pending
// points on the lines and repaints) runs every 100th cycle, and for each of
// the last 20 cycles, which gives the window thread's cost of one cycle when
// the lines are an hour long.
#include "BenchMain.h"
#include "StderrOperator.h"
#include "ui/Translation.h"
#include "ui/dialogs/ChartsWindow.h"
#include "ui/widgets/Widgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTime>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <unistd.h>
#include <vector>

using namespace velt;

namespace {

constexpr int kCycles = 36000;
constexpr int kSlots = 5;

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) {
        return 0.0;
    }
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0.0;
}

// CPU time of the calling thread, in microseconds: on a shared machine the
// wall time of a single call also holds the time the thread waited for a core.
double threadCpuUs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e6 + double(now.tv_nsec) / 1e3;
}

void BM_ChartsHourOfReadings(benchmark::State& state)
{
    for (auto _ : state) {
        bench::StderrOperator op;
        ChartsWindow window(nullptr, {0xFF0000u, 0u, 0x8000u, 255u}, op);
        window.setSlotButtonCount(DeviceKind::OneChannel12, QStringLiteral("7"));
        window.resize(1200, 700);
        window.show();
        for (int slot = 1; slot <= kSlots; ++slot) {
            findControl<QPushButton>(&window, QStringLiteral("btnAddCurrent%1").arg(slot))->click();
        }
        window.setFirstPoint();
        QCoreApplication::processEvents();
        const double rssBefore = residentMegabytes();

        std::vector<double> addUs;
        addUs.reserve(std::size_t(kCycles) * kSlots);
        std::vector<double> addCpuUs;
        addCpuUs.reserve(std::size_t(kCycles) * kSlots);
        std::vector<double> loopMs;
        std::vector<double> loopCpuMs;
        QElapsedTimer timer;
        const QTime start(8, 0, 0);
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            const QTime t = start.addMSecs(cycle * 100);
            for (int slot = 1; slot <= kSlots; ++slot) {
                const double value = slot * 4.0 + std::sin(cycle / 300.0 + slot);
                const double cpu = threadCpuUs();
                timer.start();
                window.addPoint(slot, t, value, quint64(cycle));
                addUs.push_back(double(timer.nsecsElapsed()) / 1000.0);
                addCpuUs.push_back(threadCpuUs() - cpu);
            }
            if (cycle % 100 == 99 || cycle >= kCycles - 20) {
                const double cpu = threadCpuUs();
                timer.start();
                QCoreApplication::processEvents();
                if (cycle >= kCycles - 20) {
                    loopMs.push_back(double(timer.nsecsElapsed()) / 1e6);
                    loopCpuMs.push_back((threadCpuUs() - cpu) / 1000.0);
                }
            }
        }
        window.flushPoints();
        QCoreApplication::processEvents();
        const double growth = residentMegabytes() - rssBefore;

        std::sort(addUs.begin(), addUs.end());
        std::sort(addCpuUs.begin(), addCpuUs.end());
        std::sort(loopMs.begin(), loopMs.end());
        std::sort(loopCpuMs.begin(), loopCpuMs.end());
        double sum = 0;
        for (const double us : addUs) {
            sum += us;
        }
        state.counters["points"] = double(window.pointCount(1) * kSlots);
        state.counters["add_mean_us"] = sum / double(addUs.size());
        state.counters["add_p99_us"] = addUs[addUs.size() * 99 / 100];
        state.counters["add_worst_us"] = addUs.back();
        state.counters["add_worst_to_1ms"] = addUs.back() / 1000.0;
        state.counters["rss_growth_MB"] = growth;
        state.counters["rss_growth_to_50MB"] = growth / 50.0;
        state.counters["add_cpu_p99_us"] = addCpuUs[addCpuUs.size() * 99 / 100];
        state.counters["add_cpu_worst_us"] = addCpuUs.back();
        state.counters["cycle_loop_median_ms"] = loopMs[loopMs.size() / 2];
        state.counters["cycle_loop_worst_ms"] = loopMs.back();
        state.counters["cycle_loop_cpu_median_ms"] = loopCpuMs[loopCpuMs.size() / 2];
        state.counters["cycle_loop_cpu_worst_ms"] = loopCpuMs.back();
    }
}
BENCHMARK(BM_ChartsHourOfReadings)->Iterations(1)->Repetitions(3)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return velt::bench::runWindowBenchmarks(argc, argv);
}
