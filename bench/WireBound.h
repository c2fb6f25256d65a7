#pragma once

// The time the exchanges of a run need on the wire, for the benchmarks that
// hold a run's wall time against it.
#include "shell/Settings.h"
#include "sim/SimBus.h"

#include <QByteArray>
#include <QList>

namespace velt::bench {

// The wire bound of the requests a line saw: for each, the command delay and
// the request and reply bytes at 10 bits each (the simulated stations turn
// around at once). The replies are those the replay bus, built as the line
// was before the run, gives to the same requests in the same order.
inline double wireBoundMs(const QList<QByteArray>& requests, sim::SimBus& replay, qint32 baud, const Settings& settings)
{
    replay.setWireTimeScale(0.0);
    double ms = 0.0;
    for (const QByteArray& frame : requests) {
        const QByteArray reply = replay.respond(frame, baud);
        ms += settings.delayBetweenCommands + 10.0 * 1000.0 * static_cast<double>(frame.size() + reply.size()) / baud;
    }
    return ms;
}

} // namespace velt::bench
