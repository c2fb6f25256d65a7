// Readings that run for days, with the time compressed: rows of a cycle every
// 0.1 s of simulated time go to the workbook archive (saved every
// SAVE_MS of real time, which stands for its minute) and two lines of the
// charts window, as fast as the machine takes them.
//
//   soak_days [DAYS [SAVE_MS]]   (3 days and 200 ms unless given)
//
// For every simulated day it prints the memory allocated and not freed (in
// a sanitizer build) and the resident memory, its growth over the day (day
// 1 from the end of its first hour, scaled to a day), the rows
// the archive holds, the points the charts keep, and the time the workbook
// saves took (median and worst). Target: memory growth under 20 MB a day for
// the archive and the charts together, and save times that stay flat.
#include "BenchMain.h"
#include "Distribution.h"
#include "ProcessMemory.h"
#include "readings/ReadingsArchive.h"
#include "shell/Operator.h"
#include "ui/dialogs/ChartsWindow.h"

#include <QCoreApplication>
#ifdef __SANITIZE_ADDRESS__
// The address sanitizer's count of the bytes allocated and not freed.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#elif defined(__GLIBC__)
#include <malloc.h>
#endif
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstdio>
#include <vector>

using namespace velt;

namespace {

class QuietOperator : public Operator {
public:
    void showMessage(const QString& text, const QString& caption, MessageIcon) override
    {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(caption), qPrintable(text));
    }
    bool askYesNo(const QString&, const QString&, MessageIcon) override { return false; }
};

// The bytes the program has allocated and not freed, MB: the memory the
// archive and the charts hold, apart from what the allocator keeps (which
// a sanitizer build's resident size is mostly made of); -1 where unknown.
double liveHeapMb()
{
#ifdef __SANITIZE_ADDRESS__
    return double(__sanitizer_get_current_allocated_bytes()) / (1024.0 * 1024.0);
#elif defined(__GLIBC__)
    // The C library's count over all its arenas: chunks in use and mapped blocks.
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1024.0 * 1024.0);
#else
    return -1.0;
#endif
}

constexpr int kCyclesPerDay = 24 * 3600 * 10;
constexpr int kCyclesPerHour = 3600 * 10;

int run(int days, int saveMs)
{
    QTemporaryDir dir;
    if (!dir.isValid()) {
        return 1;
    }
    QuietOperator op;
    ReadingsArchive archive(op);
    const QDateTime start(QDate(2026, 12, 14), QTime(0, 0));
    if (!archive.open(dir.filePath(QStringLiteral("days.xlsx")), false, 1, start)) {
        return 1;
    }
    archive.setWorkbookSaveInterval(saveMs);
    ChartsWindow charts(nullptr, {0xFF0000u, 0x0000FFu, 0u, 0x8000u}, op);
    charts.setFirstPoint();
    charts.show();

    std::printf("day  heap_mb  heap_hourly_median_mb  heap_hourly_worst_mb  rss_mb  growth_mb  held_rows  chart_points  parts  saves  save_median_ms  save_worst_ms  real_s\n");
    long long warmKb = -1;
    long long dayStartKb = -1;
    QElapsedTimer clock;
    clock.start();
    for (int day = 1; day <= days; ++day) {
        qint64 dayStartMs = clock.elapsed();
        // The heap in use rises and falls with the workbook part and its
        // saves: sampled every simulated hour, its median and worst tell
        // more than the figure at the day's end.
        std::vector<double> hourlyHeap;
        for (int cycle = 0; cycle < kCyclesPerDay; ++cycle) {
            if (cycle % kCyclesPerHour == kCyclesPerHour - 1) {
                hourlyHeap.push_back(liveHeapMb());
            }
            const QTime time = QTime(0, 0).addMSecs(cycle * 100);
            const double current = 12.0 + 8.0 * std::sin(cycle / 3000.0) + (cycle % 50000 == 0 ? 5.0 : 0.0);
            const double temperature = 25.0 + std::sin(cycle / 90000.0);
            if (!archive.writeRow({time.toString(QStringLiteral("HH:mm:ss.zzz")), QString::number(current, 'f', 4),
                                   QString::number(temperature, 'f', 1)})) {
                std::fprintf(stderr, "the archive stopped on day %d\n", day);
                return 1;
            }
            charts.addPoint(1, time, current, quint64(cycle) + 1);
            charts.addPoint(2, time, temperature, quint64(cycle) + 1);
            // The window draws about every simulated minute.
            if (cycle % 600 == 0) {
                QCoreApplication::processEvents();
            }
            if (day == 1 && cycle == kCyclesPerHour) {
                std::printf("after the first hour: heap %.1f MB, resident %.1f MB\n", liveHeapMb(),
                            double(bench::residentKb()) / 1024.0);
                warmKb = bench::residentKb();
                dayStartKb = warmKb;
            }
        }
        QCoreApplication::processEvents();
        const long long kb = bench::residentKb();
        const QList<double> saves = archive.takeSaveTimes();
        const std::vector<double> times(saves.begin(), saves.end());
        // Day 1 counts from its first hour; the others from the day before.
        const double hours = day == 1 ? 23.0 : 24.0;
        std::printf("%3d  %7.1f  %21.1f  %20.1f  %6.1f  %9.1f  %9lld  %12d  %5lld  %5zu  %14.1f  %13.1f  %6.1f\n", day,
                    liveHeapMb(), bench::quantile(hourlyHeap, 0.5), bench::quantile(hourlyHeap, 1.0), double(kb) / 1024.0,
                    double(kb - dayStartKb) / 1024.0 * 24.0 / hours, static_cast<long long>(archive.heldRows()),
                    charts.pointCount(1) + charts.pointCount(2), static_cast<long long>(archive.partPaths().size()),
                    times.size(), bench::quantile(times, 0.5), bench::quantile(times, 1.0),
                    double(clock.elapsed() - dayStartMs) / 1000.0);
        std::fflush(stdout);
        dayStartKb = kb;
    }
    archive.close();
    std::printf("growth over %d days after the first hour: %.1f MB (%.1f MB a day)\n", days,
                double(bench::residentKb() - warmKb) / 1024.0,
                double(bench::residentKb() - warmKb) / 1024.0 / (double(days) - 1.0 / 24.0));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int days = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int saveMs = argc > 2 ? std::max(0, std::atoi(argv[2])) : 200;
    return bench::runInWindowApplication(argc, argv, [&] { return run(days, saveMs); });
}
