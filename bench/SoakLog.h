#pragma once

// What a soak benchmark keeps and prints while it runs for its duration:
// the time since its start, the resident memory at its warm-up and now,
// and its failures with their reasons (each reason once, with how often and
// when it first and last came, so a long run's log stays small).
#include "ProcessMemory.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <map>

namespace velt::bench {

// The soak's duration in seconds: the argument at index, 3600 without one;
// 0 when it is not a positive whole number.
inline int soakDurationS(const QStringList& args, int index)
{
    if (args.size() <= index) {
        return 3600;
    }
    bool ok = false;
    const int seconds = args.at(index).toInt(&ok);
    return ok && seconds > 0 ? seconds : 0;
}

class SoakLog {
public:
    explicit SoakLog(QString name) : name_(std::move(name)), startKb_(residentKb()) { clock_.start(); }

    double elapsedS() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }

    // The resident memory the growth is counted from.
    void markWarm() { warmKb_ = residentKb(); }
    bool warm() const { return warmKb_ >= 0; }

    void fail(const QString& reason)
    {
        Failure& failure = failures_[reason];
        if (failure.count++ == 0) {
            failure.firstS = elapsedS();
        }
        failure.lastS = elapsedS();
        ++failureCount_;
        print(QStringLiteral("FAILURE: ") + reason);
    }
    int failureCount() const { return failureCount_; }

    // "RSS now N kB, warm-up W kB, growth G kB (P %)", or the start figure
    // before the warm-up.
    QString memory() const
    {
        const long long now = residentKb();
        if (!warm()) {
            return QStringLiteral("RSS now %1 kB (start %2 kB, before warm-up)").arg(now).arg(startKb_);
        }
        return QStringLiteral("RSS start %1 kB, warm-up %2 kB, now %3 kB, growth since warm-up %4 kB (%5 %)")
            .arg(startKb_)
            .arg(warmKb_)
            .arg(now)
            .arg(now - warmKb_)
            .arg(100.0 * static_cast<double>(now - warmKb_) / static_cast<double>(warmKb_), 0, 'f', 2);
    }

    // One line to stdout at once, with the soak's name and time.
    void print(const QString& text) const
    {
        std::printf("[%s %7.1f s] %s\n", name_.toUtf8().constData(), elapsedS(), text.toUtf8().constData());
        std::fflush(stdout);
    }

    // The failures, one line each: the count, first and last time, the reason.
    QStringList failureLines() const
    {
        QStringList out;
        for (const auto& [reason, failure] : failures_) {
            out.append(QStringLiteral("%1 x (first at %2 s, last at %3 s): %4")
                           .arg(failure.count)
                           .arg(failure.firstS, 0, 'f', 1)
                           .arg(failure.lastS, 0, 'f', 1)
                           .arg(reason));
        }
        return out;
    }

    // The block to paste into a note: a title, the lines, the memory and
    // the failures.
    void printSummary(const QStringList& lines) const
    {
        std::printf("===== %s: summary =====\n", name_.toUtf8().constData());
        for (const QString& line : lines) {
            std::printf("%s\n", line.toUtf8().constData());
        }
        std::printf("memory: %s\n", memory().toUtf8().constData());
        std::printf("failures: %d\n", failureCount_);
        for (const QString& line : failureLines()) {
            std::printf("  %s\n", line.toUtf8().constData());
        }
        std::printf("===== end of summary =====\n");
        std::fflush(stdout);
    }

private:
    struct Failure {
        int count = 0;
        double firstS = 0;
        double lastS = 0;
    };
    QString name_;
    QElapsedTimer clock_;
    long long startKb_;
    long long warmKb_ = -1;
    std::map<QString, Failure> failures_;
    int failureCount_ = 0;
};

} // namespace velt::bench
