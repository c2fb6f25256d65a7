#pragma once

#include <QByteArray>
#include <optional>

namespace velt {

class Procedure;
struct StepControls;

// The device's measurement block, read during the settling wait too (which
// the post-write pause shares), the progress bar left as it is; nothing on
// failure.
std::optional<QByteArray> readMeasurementBlock(Procedure& procedure);

// One reading of the run's input channel, shown, with accumulate also
// added to the point. False when the reading failed or the person chose to
// finish. A raw code too small (channel not connected) is reported and the
// settling started again; tooSmall then says so.
bool takeReading(Procedure& procedure, int point, bool accumulate, const StepControls& controls,
                 bool* tooSmall = nullptr);

// The settling wait with readings: while the settling timer runs the device
// is read every TimeBetweenMeasurements and the reading shown. A failed
// reading ends it (false); a raw code too small starts the settling again,
// or fails when nobody is there to connect the channel.
bool settleWithReadings(Procedure& procedure, int point, const StepControls& controls);

// A point measured: the settling waited out, then MeasurementSamples
// readings averaged into the point's accumulator (points 0, 1) or the
// farthest value (2, 3, 4). False when a reading failed or the person chose
// to finish (the session's flags tell which).
bool measurePoint(Procedure& procedure, int point, const StepControls& controls);

} // namespace velt
