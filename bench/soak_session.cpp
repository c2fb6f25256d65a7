// A device session repeated for an hour on the simulated bench: connect
// (device and calibrator), whole-memory read, a write of the channel
// parameters page (the digits of channel 1 changed), then a verification
// of channel 1 in every mode, over pseudo-terminals with the real serial
// path and the waits shortened through the settings file.
//
//   soak_session [SECONDS]   (SECONDS 3600 unless given)
//
// Every minute and at the end it prints the iterations done, their time
// (median, worst) and that of each step, the resident memory against the
// first iterations and the failures with their reasons. A failed step ends
// its iteration; the next starts with a new connection.
#include "BenchMain.h"
#include "Distribution.h"
#include "SoakLog.h"
#include "WiredBench.h"
#include "device/ControlInput.h"
#include "device/MemoryImage.h"
#include "device/MemoryPages.h"
#include "procedures/Procedure.h"
#include "procedures/ProcedureRunHooks.h"
#include "procedures/VerificationRun.h"

#include <QCoreApplication>
#include <QLocale>

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

using namespace velt;

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kModel = 0; // the two-channel converter
constexpr qint32 kBaud = 38400; // the fastest its speed index holds
constexpr int kChannel = 1;
constexpr int kWarmIterations = 5; // the memory growth is counted from after these
constexpr double kReportS = 60.0;

enum Step { Connect, MemoryRead, PageWrite, Verification, kSteps };
constexpr std::array<const char*, kSteps> kStepNames{"connect", "memory read", "page write", "verification"};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class SessionSoak {
public:
    SessionSoak(const Settings& settings, int durationS)
        : settings_(settings), durationS_(durationS), log_(QStringLiteral("soak_session"))
    {
        iterationMs_.reserve(8192);
        for (auto& times : stepMs_) {
            times.reserve(8192);
        }
    }

    int run()
    {
        if (!line_.wired || !line_.bench.tune(line_.device, 0.0)) {
            log_.print(QStringLiteral("no bench"));
            return 1;
        }
        device_.op.answer = true; // a failed step finishes the run instead of repeating it
        double nextReportS = kReportS;
        while (log_.elapsedS() < durationS_) {
            const auto start = Clock::now();
            device_.op.messages.clear();
            if (iteration()) {
                iterationMs_.push_back(msSince(start));
            }
            ++iterations_;
            if (iterations_ == kWarmIterations) {
                log_.markWarm();
            }
            if (log_.elapsedS() >= nextReportS) {
                nextReportS += kReportS;
                report();
            }
        }
        report();
        QStringList lines{QStringLiteral("run: %1 s asked, %2 s ran; kind %3 at %4 bit/s over a pty, calibrator at "
                                         "%5 bit/s; memory growth counted from after iteration %6")
                              .arg(durationS_)
                              .arg(log_.elapsedS(), 0, 'f', 1)
                              .arg(kModel)
                              .arg(kBaud)
                              .arg(bench::kCalibratorBaud)
                              .arg(kWarmIterations)};
        lines.append(timesText());
        log_.printSummary(lines);
        return log_.failureCount() == 0 ? 0 : 1;
    }

private:
    // One connect → memory read → page write → verification; false after
    // the failure it recorded.
    bool iteration()
    {
        auto stepStart = Clock::now();
        const auto stepDone = [&](Step step) {
            stepMs_[step].push_back(msSince(stepStart));
            stepStart = Clock::now();
        };
        if (const char* failure = calibrator_.connect(device_, kBaud)) {
            return fail(Connect, QString::fromLatin1(failure));
        }
        stepDone(Connect);

        MemoryPages pages;
        if (!eepromRead(*device_.exchange, {0, 100}, pages)) {
            return fail(MemoryRead, QStringLiteral("the whole-memory read failed"));
        }
        stepDone(MemoryRead);

        if (!writeDigits()) {
            return false;
        }
        stepDone(PageWrite);

        if (!verify()) {
            return false;
        }
        stepDone(Verification);
        return true;
    }

    // The parameters page of channel 1 read and written back with its
    // digits changed (2 and 3 by turns); the device must then hold them.
    bool writeDigits()
    {
        const PageDefinition* page = findPage(QStringLiteral("params"));
        const ParamTarget target = ParamTarget::page(kChannel);
        MemoryAccess memory(*device_.exchange);
        ControlState state;
        if (!page->read(memory, target, state)) {
            return fail(PageWrite, QStringLiteral("the page read failed"));
        }
        const QString control = QStringLiteral("edNumChars%1").arg(kChannel);
        const int digits = state.text(control) == QLatin1String("2") ? 3 : 2;
        const DeviceIdentity identity = device_.session.identity();
        if (const auto refused = assignControls({{control, QString::number(digits)}}, identity.familyMajVer, state)) {
            return fail(PageWrite, *refused);
        }
        if (!page->write(memory, target, state)) {
            return fail(PageWrite, QStringLiteral("the page write failed"));
        }
        const auto held = fieldValue(line_.device->memory(sim::SpaceParameters), identity.kind,
                                     identity.familyMajVer, "NumChars", kChannel);
        if (held != digits) {
            return fail(PageWrite, QStringLiteral("the device does not hold the digits written"));
        }
        return true;
    }

    // Every mode of channel 1 at class 0.1 with the 0.7 coefficient: the
    // well-tuned device must pass and get its parameters back byte for byte.
    bool verify()
    {
        const QByteArray before = line_.device->memory(sim::SpaceParameters);
        ProcedureHooks hooks;
        const ConnectRequest reconnect{1, 0, device_.session.connectionSpeedIndex, true, false};
        hooks.reconnect = [this, reconnect] {
            return connectDevice(*device_.exchange, reconnect, ConnectHooks{}).completed;
        };
        Procedure procedure(*device_.exchange, hooks);
        VerificationResults results;
        VerificationRun run(device_.session, settings_, device_.op, procedureRunHooks(procedure, {}), results);
        const auto modes = run.precheck({true, true, true, true}, {});
        if (!modes) {
            return fail(Verification, QStringLiteral("refused before the run"));
        }
        RunRequest request;
        request.channel = kChannel;
        request.modes = *modes;
        request.classIndex = 1;
        request.classText = accuracyClassTexts().at(1);
        request.coef07 = true;
        const RunOutcome outcome = run.run(request);
        const bool restored = line_.device->memory(sim::SpaceParameters) == before;
        if (!outcome.evaluated) {
            fail(Verification, QStringLiteral("the run did not reach its evaluation"));
        } else if (!outcome.allPassed) {
            fail(Verification, QStringLiteral("the well-tuned device did not pass: ") + outcome.conclusion.simplified());
        }
        if (!restored) {
            fail(Verification, QStringLiteral("the device's parameters were not restored"));
        }
        return outcome.evaluated && outcome.allPassed && restored;
    }

    // A failure of the step, with what the operator was told in the
    // iteration (a run tells its results and instructions as well).
    bool fail(Step step, const QString& reason)
    {
        QString text = QString::fromLatin1(kStepNames[step]) + QStringLiteral(": ") + reason;
        if (!device_.op.messages.isEmpty()) {
            text += QStringLiteral(" | told: ") + device_.op.messages.join(QStringLiteral(" | ")).simplified();
        }
        log_.fail(text);
        return false;
    }

    static QString distribution(const std::vector<double>& ms)
    {
        return QStringLiteral("median %1 ms, worst %2 ms")
            .arg(bench::quantile(ms, 0.5), 0, 'f', 1)
            .arg(bench::quantile(ms, 1.0), 0, 'f', 1);
    }

    QStringList timesText() const
    {
        QStringList out{QStringLiteral("iterations: %1 done, %2 whole; iteration time %3")
                            .arg(iterations_)
                            .arg(iterationMs_.size())
                            .arg(distribution(iterationMs_))};
        for (int step = 0; step < kSteps; ++step) {
            out.append(QStringLiteral("  %1: %2 (%3 done)")
                           .arg(QString::fromLatin1(kStepNames[std::size_t(step)]))
                           .arg(distribution(stepMs_[std::size_t(step)]))
                           .arg(stepMs_[std::size_t(step)].size()));
        }
        return out;
    }

    void report()
    {
        log_.print(log_.memory());
        for (const QString& line : timesText()) {
            log_.print(line);
        }
        log_.print(QStringLiteral("failures so far: %1").arg(log_.failureCount()));
    }

    const Settings& settings_;
    int durationS_;
    bench::SoakLog log_;
    bench::WiredBench line_{kModel, kBaud, settings_, kChannel};
    bench::PtyDevice device_{line_.deviceBus, settings_};
    bench::CalibratorPty calibrator_{line_.calibratorBus};
    int iterations_ = 0;
    std::vector<double> iterationMs_;
    std::array<std::vector<double>, kSteps> stepMs_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const int durationS = bench::soakDurationS(app.arguments(), 1);
    if (durationS == 0) {
        std::fprintf(stderr, "usage: soak_session [SECONDS]\n");
        return 2;
    }
    // Short settling and sampling times.
    const auto settings = bench::benchSettings("SettingTimeADC=300\nSettingTimeDAC=300\nSettingTimeDACMode=300\n"
                                               "TimeBetweenMeasurements=100\n");
    if (!settings) {
        std::fprintf(stderr, "no settings file\n");
        return 1;
    }
    SessionSoak soak(*settings, durationS);
    return soak.run();
}
