// One exchange at each line speed with a device that answers at once, split
// into its steps: opening the port, setting the line, the command delay,
// writing, waiting for the reply, reading it and closing. The exchanges run
// back to back through the real exchange over a pseudo-terminal, once for
// each line the system can use here. Times are in microseconds, as median and
// worst over the exchanges of a run.
#include "BenchMain.h"
#include "StderrOperator.h"
#include "link/Exchange.h"
#include "link/LinuxSerialLine.h"
#include "link/QtSerialLine.h"
#include "shell/DeviceSession.h"
#include "shell/LineSpeeds.h"
#include "shell/Settings.h"
#include "sim/PtyServer.h"
#include "sim/SimBus.h"
#include "sim/SimDevice.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace velt;

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::micro>(to - from).count();
}

// When each step of the current exchange began and ended.
struct StepClock {
    Clock::time_point openStart, openEnd, configureEnd, writeStart, writeEnd, waitEnd, readEnd, closeStart, closeEnd;
};

// A line of the given kind that notes when each of its steps begins and ends.
template <class Line>
class TimedLine : public SerialLine {
public:
    explicit TimedLine(StepClock& clock) : clock_(clock) {}

    OpenStep open(const QString& name, qint32 baud, QString* errorText) override
    {
        clock_.openStart = Clock::now();
        OpenStep step = line_.openDevice(name, errorText);
        clock_.openEnd = Clock::now();
        if (step == OpenStep::None) {
            step = line_.configure(baud, errorText);
        }
        clock_.configureEnd = Clock::now();
        return step;
    }
    bool purge(QString* errorText) override { return line_.purge(errorText); }
    IoStatus write(const QByteArray& frame, int timeoutMs, qint64* written) override
    {
        clock_.writeStart = Clock::now();
        const IoStatus status = line_.write(frame, timeoutMs, written);
        clock_.writeEnd = Clock::now();
        return status;
    }
    IoStatus waitForCr(int timeoutMs) override
    {
        const IoStatus status = line_.waitForCr(timeoutMs);
        clock_.waitEnd = Clock::now();
        return status;
    }
    IoStatus readQueued(int timeoutMs, QByteArray* data) override
    {
        const IoStatus status = line_.readQueued(timeoutMs, data);
        clock_.readEnd = Clock::now();
        return status;
    }
    void close() override
    {
        clock_.closeStart = Clock::now();
        line_.close();
        clock_.closeEnd = Clock::now();
    }

private:
    Line line_;
    StepClock& clock_;
};

// Median and worst of each step over a run.
class StepStats {
public:
    void add(const std::string& step, double us) { samples_[step].push_back(us); }
    void report(benchmark::State& state)
    {
        for (auto& [step, values] : samples_) {
            std::sort(values.begin(), values.end());
            state.counters[step + "_med"] = values[values.size() / 2];
            state.counters[step + "_max"] = values.back();
        }
    }

private:
    std::map<std::string, std::vector<double>> samples_;
};

template <class Line>
void BM_ExchangeSteps(benchmark::State& state)
{
    const int speedIndex = static_cast<int>(state.range(0));
    const qint32 baud = deviceSpeedList().at(speedIndex).toInt();
    Settings settings;
    settings.enableMessages = false;
    auto bus = std::make_shared<sim::SimBus>();
    bus->addDevice(*sim::configForModel(1, 1, baud, settings.deviceTypeVelt4Chanel));
    bus->setWireTimeScale(0.0); // the device answers at once
    QTemporaryDir dir;
    sim::PtyServer server(bus);
    QString error;
    if (!server.start(dir.filePath(QStringLiteral("line")), &error)) {
        state.SkipWithError("no pty");
        return;
    }
    DeviceSession session;
    session.portList = {server.linkPath()};
    session.selectedPortIndex = 0;
    session.shownSpeedIndex = speedIndex;
    bench::StderrOperator op;
    StepClock clock;
    Exchange exchange(session, settings, op,
                      [&clock](const QString&) { return std::make_unique<TimedLine<Line>>(clock); });

    StepStats stats;
    const double delayUs = 1000.0 * settings.delayBetweenCommands;
    QByteArray reply;
    // The first exchange has no previous one to count its delay from.
    std::optional<Clock::time_point> previousEnd;
    for (auto _ : state) {
        const auto start = Clock::now();
        const ExchangeResult result = exchange.transact(":1;0;", &reply);
        const auto end = Clock::now();
        state.SetIterationTime(microseconds(start, end) / 1e6);
        if (result != ExchangeResult::Success) {
            state.SkipWithError("no reply");
            return;
        }
        stats.add("open", microseconds(clock.openStart, clock.openEnd));
        stats.add("configure", microseconds(clock.openEnd, clock.configureEnd));
        stats.add("delay", microseconds(clock.configureEnd, clock.writeStart));
        stats.add("write", microseconds(clock.writeStart, clock.writeEnd));
        stats.add("wait", microseconds(clock.writeEnd, clock.waitEnd));
        stats.add("read", microseconds(clock.waitEnd, clock.readEnd));
        stats.add("close", microseconds(clock.closeStart, clock.closeEnd));
        // Beyond the bound: everything but the command delay (the wire takes no time here).
        stats.add("beyond", microseconds(start, end) - delayUs);
        if (previousEnd) {
            // From the previous exchange's end to this request leaving.
            stats.add("gap", microseconds(*previousEnd, clock.writeStart));
        }
        previousEnd = end;
    }
    stats.report(state);
}

void speeds(benchmark::internal::Benchmark* benchmark)
{
    for (int index = 0; index < deviceSpeedList().size(); ++index) {
        benchmark->Arg(index);
    }
}

BENCHMARK_TEMPLATE(BM_ExchangeSteps, QtSerialLine)
    ->Apply(speeds)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

#ifdef Q_OS_LINUX
BENCHMARK_TEMPLATE(BM_ExchangeSteps, LinuxSerialLine)
    ->Apply(speeds)
    ->Iterations(50)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
#endif

} // namespace

int main(int argc, char** argv)
{
    return velt::bench::runCoreBenchmarks(argc, argv);
}
