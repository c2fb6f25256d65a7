#pragma once

// The memory the process holds, for the benchmarks that watch it grow.
#include <QByteArray>
#include <QFile>

namespace velt::bench {

// The resident set size of this process, kB (VmRSS of /proc/self/status);
// -1 where the system does not say.
inline long long residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            bool ok = false;
            const long long kb = line.mid(6).trimmed().split(' ').value(0).toLongLong(&ok);
            return ok ? kb : -1;
        }
    }
    return -1;
}

} // namespace velt::bench
