// The main window: how long from construction until it is on the screen, and
// how long its thread is ever kept from its events while device work runs
// (targets: shown within 1 s, never blocked for more than 50 ms).
#include "BenchMain.h"
#include "Distribution.h"
#include "StderrOperator.h"
#include "link/Exchange.h"
#include "shell/Operator.h"
#include "ui/MainWindow.h"
#include "ui/PortListing.h"
#include "ui/Translation.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace velt;

namespace {

// A settings file for the demonstration line.
struct DemoSettings {
    DemoSettings()
    {
        QFile file(dir.filePath(QStringLiteral("VELT_ORN.ini")));
        if (file.open(QIODevice::WriteOnly)) {
            file.write("[Connection]\r\nPort=SIM1\r\n");
        }
    }
    QStringList args() const
    {
        return {QStringLiteral("velt-orn"), QStringLiteral("/mxa"), QStringLiteral("--demo"),
                QStringLiteral("--settings"), dir.filePath(QStringLiteral("VELT_ORN.ini"))};
    }
    QTemporaryDir dir;
};

// CPU time of the calling thread, in milliseconds.
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Processes events until the window is on the screen (at most 5 s).
bool waitExposed(QWidget& window)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 5000) {
        if (window.windowHandle() != nullptr && window.windowHandle()->isExposed()) {
            return true;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return false;
}

// Construction of the factory-mode demo window up to its first exposure;
// apart from that, how long after the start the system's serial ports
// (listed on a thread of their own) are in the port lists.
void BM_WindowShown(benchmark::State& state)
{
    DemoSettings settings;
    std::vector<double> shownMs;
    std::vector<double> shownCpuMs; // what the window thread computed: on a loaded machine the rest is waiting for a core
    std::vector<double> listedMs;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const double cpuAtStart = threadCpuMs();
        auto window = std::make_unique<MainWindow>(startOptionsFromArgs(settings.args()));
        window->show();
        const bool exposed = waitExposed(*window);
        QCoreApplication::processEvents();
        const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        shownMs.push_back(ms);
        shownCpuMs.push_back(threadCpuMs() - cpuAtStart);
        if (!exposed) {
            state.SkipWithError("window not exposed");
        }
        const auto* listing = window->findChild<PortListing*>();
        while (listing != nullptr && !listing->listed() && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        listedMs.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        window.reset();
    }
    state.counters["median_shown_ms"] = bench::quantile(shownMs, 0.5);
    state.counters["worst_shown_ms"] = bench::quantile(shownMs, 1.0);
    state.counters["shown_to_bound"] = bench::quantile(shownMs, 0.5) / 50.0;
    state.counters["median_shown_cpu_ms"] = bench::quantile(shownCpuMs, 0.5);
    state.counters["worst_shown_cpu_ms"] = bench::quantile(shownCpuMs, 1.0);
    state.counters["median_ports_listed_ms"] = bench::quantile(listedMs, 0.5);
    state.counters["worst_ports_listed_ms"] = bench::quantile(listedMs, 1.0);
}
BENCHMARK(BM_WindowShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// An operation of 20 exchanges with the simulated devices of SIM1 (at the
// line's own pace, 9600 bit/s) run through the window's framing, while a 1 ms
// timer on the window thread records the longest gap between its ticks.
void BM_WindowThreadDuringDeviceWork(benchmark::State& state)
{
    DemoSettings settings;
    bench::StderrOperator op;
    MainWindow window(startOptionsFromArgs(settings.args()), &op);
    window.show();
    (void)waitExposed(window);
    window.menu().mnuMessages->setChecked(false); // success shows on the button, no message box
    window.session().selectedPortIndex = window.session().portList.indexOf(QStringLiteral("SIM1"));
    auto* button = window.findChild<QAbstractButton*>(QStringLiteral("btnEEPROMRead"));

    double workMs = 0;
    int failures = 0;
    std::vector<double> gaps; // every gap between two ticks, over all iterations
    double worstGapAtMs = 0;  // when the longest gap began, from the start of its operation
    double worstGapCpuMs = 0; // what the window thread computed during it (the rest it waited for a core)
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QElapsedTimer clock;
        double cpuAtTick = threadCpuMs();
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const double gap = static_cast<double>(sinceTick.nsecsElapsed()) / 1e6;
            const double cpu = threadCpuMs();
            if (gaps.empty() || gap > *std::max_element(gaps.begin(), gaps.end())) {
                worstGapAtMs = static_cast<double>(clock.nsecsElapsed()) / 1e6 - gap;
                worstGapCpuMs = cpu - cpuAtTick;
            }
            gaps.push_back(gap);
            cpuAtTick = cpu;
            sinceTick.restart();
        });

        QEventLoop loop;
        QObject::connect(&window.framing(), &OperationFraming::operationFinished, &loop, &QEventLoop::quit);
        clock.start();
        sinceTick.start();
        ticker.start(1);
        window.framing().runOperation(
            button,
            [&window, &failures](Operator& worker) {
                Exchange exchange(window.session(), window.settings(), worker,
                                  [&window](const QString& port) { return window.lineMaker()(port); });
                // Progress goes to the window's own bar, as device work reports it.
                Operator& shown = window.windowOperator();
                for (int i = 0; i < 20; ++i) {
                    shown.setProgress(i * 5);
                    shown.setText(QStringLiteral("StatusBar:2"), QString::number(i));
                    const QByteArray request = (i % 2 == 0) ? QByteArrayLiteral(":1;0;") : QByteArrayLiteral(":2;254;");
                    QByteArray reply;
                    if (exchange.transact(request, &reply) != ExchangeResult::Success) {
                        ++failures;
                    }
                }
                return true;
            },
            QStringLiteral("OK, прочитано!"), QStringLiteral("Чтение"));
        loop.exec();
        ticker.stop();
        workMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        state.SetIterationTime(workMs / 1000.0);
        // Dismissing the success report is not part of the measurement.
        window.BackControls();
    }
    // The distribution of the window thread's gaps: the target is a worst gap
    // of at most 50 ms.
    std::sort(gaps.begin(), gaps.end());
    const auto quantile = [&gaps](double q) {
        return gaps.empty() ? 0.0 : gaps[static_cast<std::size_t>(q * static_cast<double>(gaps.size() - 1))];
    };
    state.counters["gap_median_ms"] = quantile(0.5);
    state.counters["gap_p99_ms"] = quantile(0.99);
    state.counters["worst_window_gap_ms"] = quantile(1.0);
    state.counters["worst_gap_to_bound"] = quantile(1.0) / 50.0;
    state.counters["worst_gap_at_ms"] = worstGapAtMs;
    state.counters["worst_gap_cpu_ms"] = worstGapCpuMs;
    state.counters["operation_ms"] = workMs;
    state.counters["failed_exchanges"] = failures;
}
BENCHMARK(BM_WindowThreadDuringDeviceWork)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    return velt::bench::runWindowBenchmarks(argc, argv);
}
