// Live readings for an hour in the window: a simulated one-input,
// two-output converter on a pseudo-terminal at 115200 bit/s, polled every
// 0.1 s through the window's own start button, the charts window plotting
// its five lines and the archive on, as a text file or as a workbook.
//
//   soak_readings text|workbook [SECONDS]   (SECONDS 3600 unless given)
//
// Every minute and at the end it prints the resident memory against the
// warm-up (the first minute), the cycles shown against those the period
// asks for since the first, the gaps between the ticks of a 5 ms timer on
// the window thread (median, p99, worst) and the failures with their
// reasons. Readings that end on their own are a failure and are started
// again with a new archive, so the run covers its whole duration.
#include "BenchMain.h"
#include "ReadingsWindowRig.h"
#include "SoakLog.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>

using namespace velt;

namespace {

constexpr int kPeriodMs = 100;
constexpr int kTickerMs = 5;
constexpr int kReportMs = 60000;

// Gaps between timer ticks in bins of 0.1 ms up to 2 s (longer ones fall
// in the last bin; the worst is kept exactly): a fixed size, so an hour of
// ticks does not itself grow the memory being watched.
class GapHistogram {
public:
    void add(double ms)
    {
        const auto bin = static_cast<std::size_t>(std::min(ms * 10.0, double(kBins - 1)));
        ++bins_[bin];
        ++count_;
        worst_ = std::max(worst_, ms);
    }
    void clear() { *this = GapHistogram(); }
    long long count() const { return count_; }
    double worst() const { return worst_; }
    // The upper edge of the bin holding the fraction q of the gaps, ms.
    double quantile(double q) const
    {
        const auto rank = static_cast<long long>(std::ceil(q * static_cast<double>(count_)));
        long long seen = 0;
        for (std::size_t bin = 0; bin < kBins; ++bin) {
            seen += bins_[bin];
            if (seen >= rank && seen > 0) {
                return std::min(static_cast<double>(bin + 1) / 10.0, worst_);
            }
        }
        return worst_;
    }
    QString text() const
    {
        return QStringLiteral("median %1 ms, p99 %2 ms, worst %3 ms (%4 ticks)")
            .arg(quantile(0.5), 0, 'f', 1)
            .arg(quantile(0.99), 0, 'f', 1)
            .arg(worst_, 0, 'f', 1)
            .arg(count_);
    }

private:
    static constexpr std::size_t kBins = 20000;
    std::array<long long, kBins> bins_{};
    long long count_ = 0;
    double worst_ = 0;
};

class ReadingsSoak {
public:
    ReadingsSoak(bool workbook, int durationS)
        : workbook_(workbook), durationS_(durationS),
          log_(workbook ? QStringLiteral("soak_readings workbook") : QStringLiteral("soak_readings text"))
    {
    }

    int run()
    {
        if (const char* failure = rig_.failure()) {
            log_.print(QString::fromLatin1(failure));
            return 1;
        }
        rig_.op.answer = true; // replace an archive left by an earlier start
        rig_.op.messages.clear(); // what the connection said; from here on every message is a failure
        QObject::connect(&rig_.readings(), &ReadingsActions::cycleShown, [this] { cycleShown(); });
        QObject::connect(&rig_.readings(), &ReadingsActions::readingsFinished,
                         [this](bool failed) { readingsFinished(failed); });
        QObject::connect(&rig_.readings(), &ReadingsActions::startFinished, [this](bool started) {
            if (!started) {
                readingsEnded(QStringLiteral("readings refused to start"));
            }
        });
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [this] { tick(); });
        QTimer reporter;
        QObject::connect(&reporter, &QTimer::timeout, [this] { report(); });

        startReadings();
        sinceTick_.start();
        ticker.start(kTickerMs);
        reporter.start(kReportMs);
        // The event loop waits for events (no polling of its own to
        // disturb the window thread) until the duration is over.
        QEventLoop loop;
        QTimer::singleShot(std::chrono::seconds(durationS_), &loop, &QEventLoop::quit);
        loop.exec();

        // The stop, and the finish call that closes the archive (a
        // workbook is saved a last time), apart from the running gaps.
        stopping_ = true;
        reporter.stop();
        ticker.stop();
        report();
        const QString cyclesAtStop = cyclesText();
        QElapsedTimer finishClock;
        finishClock.start();
        running_ = rig_.readings().running();
        rig_.page().btnReadingsStop->click();
        if (!bench::runUntil([this] { return !running_; }, 60000)) {
            log_.fail(QStringLiteral("readings did not stop within 60 s"));
        }
        const double finishMs = static_cast<double>(finishClock.nsecsElapsed()) / 1e6;
        takeMessages();
        log_.printSummary({
            QStringLiteral("run: %1 s asked, %2 s ran; period %3 s; archive %4; charts with %5 lines")
                .arg(durationS_)
                .arg(log_.elapsedS(), 0, 'f', 1)
                .arg(kPeriodMs / 1000.0)
                .arg(workbook_ ? QStringLiteral("workbook") : QStringLiteral("text"))
                .arg(kChartSlots),
            cyclesAtStop,
            QStringLiteral("window-thread gaps (%1 ms timer): %2").arg(kTickerMs).arg(allGaps_.text()),
            QStringLiteral("stop to finished (archive closed): %1 ms").arg(finishMs, 0, 'f', 1),
            QStringLiteral("readings starts: %1; chart points held on line 1: %2; archive files: %3")
                .arg(starts_)
                .arg(rig_.charts().pointCount(1))
                .arg(archiveSizes()),
        });
        return log_.failureCount() == 0 ? 0 : 1;
    }

private:
    void startReadings()
    {
        ++starts_;
        archiveNames_.append(QStringLiteral("run%1.%2").arg(starts_).arg(workbook_ ? QStringLiteral("xlsx") : QStringLiteral("dat")));
        rig_.archiveTo(archiveNames_.last());
        running_ = true;
        rig_.page().btnReadingsStart->click();
    }

    void cycleShown()
    {
        if (cycles_++ == 0) {
            sinceFirstCycle_.start();
        }
        const qint64 at = sinceFirstCycle_.nsecsElapsed();
        worstSpacingMs_ = std::max(worstSpacingMs_, static_cast<double>(at - lastCycleNs_) / 1e6);
        lastCycleNs_ = at;
    }

    void readingsFinished(bool failed)
    {
        readingsEnded(failed ? QStringLiteral("readings ended: a read failed or the block was garbled")
                             : QStringLiteral("readings ended without a stop"));
    }

    // Readings that ended or never began before the stop are a failure and
    // are started again a second later.
    void readingsEnded(const QString& reason)
    {
        running_ = false;
        if (stopping_) {
            return;
        }
        takeMessages();
        log_.fail(reason);
        QTimer::singleShot(1000, [this] {
            if (!stopping_) {
                startReadings();
            }
        });
    }

    void tick()
    {
        const double gap = static_cast<double>(sinceTick_.nsecsElapsed()) / 1e6;
        sinceTick_.restart();
        minuteGaps_.add(gap);
        allGaps_.add(gap);
    }

    // What the operator was told since the last look, each a failure.
    void takeMessages()
    {
        for (const QString& message : rig_.op.messages) {
            log_.fail(QStringLiteral("message: ") + message);
        }
        rig_.op.messages.clear();
    }

    // The cycles the period asks for since the first: the periods up to the
    // last one shown (each is shown a little after its tick, so rounding
    // counts it whatever that delay), and when none came for two periods
    // or more, those that fell since but the one that may be in flight.
    qint64 expectedCycles() const
    {
        if (cycles_ == 0) {
            return 0;
        }
        constexpr double kPeriodNs = kPeriodMs * 1e6;
        const auto sinceLast = static_cast<double>(sinceFirstCycle_.nsecsElapsed() - lastCycleNs_);
        return std::llround(static_cast<double>(lastCycleNs_) / kPeriodNs) + 1 +
               std::max<qint64>(0, static_cast<qint64>(sinceLast / kPeriodNs) - 1);
    }

    QString cyclesText() const
    {
        const qint64 expected = expectedCycles();
        const qint64 missed = std::max<qint64>(0, expected - cycles_);
        return QStringLiteral("cycles: %1 done of %2 expected since the first, %3 missed (%4 %); longest between two "
                              "shown %5 ms")
            .arg(cycles_)
            .arg(expected)
            .arg(missed)
            .arg(expected > 0 ? 100.0 * static_cast<double>(missed) / static_cast<double>(expected) : 0.0, 0, 'f', 3)
            .arg(worstSpacingMs_, 0, 'f', 1);
    }

    QString archiveSizes() const
    {
        QStringList sizes;
        for (const QString& name : archiveNames_) {
            sizes.append(QStringLiteral("%1 %2 bytes").arg(name).arg(QFileInfo(rig_.filePath(name)).size()));
        }
        return sizes.join(QStringLiteral(", "));
    }

    void report()
    {
        if (!log_.warm()) {
            log_.markWarm();
        }
        takeMessages();
        log_.print(log_.memory());
        log_.print(cyclesText());
        log_.print(QStringLiteral("window gaps this minute: %1; whole run: %2")
                       .arg(minuteGaps_.text(), allGaps_.text()));
        log_.print(QStringLiteral("failures so far: %1").arg(log_.failureCount()));
        minuteGaps_.clear();
    }

    bool workbook_;
    int durationS_;
    bench::SoakLog log_;
    bench::ReadingsWindowRig rig_;
    QStringList archiveNames_;
    int starts_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    qint64 cycles_ = 0;
    QElapsedTimer sinceFirstCycle_;
    qint64 lastCycleNs_ = 0;
    double worstSpacingMs_ = 0;
    QElapsedTimer sinceTick_;
    GapHistogram minuteGaps_;
    GapHistogram allGaps_;
};

} // namespace

int main(int argc, char** argv)
{
    return velt::bench::runInWindowApplication(argc, argv, [] {
        const QStringList args = QCoreApplication::arguments();
        const QString mode = args.value(1);
        const int durationS = bench::soakDurationS(args, 2);
        if ((mode != QLatin1String("text") && mode != QLatin1String("workbook")) || durationS == 0) {
            std::fprintf(stderr, "usage: soak_readings text|workbook [SECONDS]\n");
            return 2;
        }
        ReadingsSoak soak(mode == QLatin1String("workbook"), durationS);
        return soak.run();
    });
}
