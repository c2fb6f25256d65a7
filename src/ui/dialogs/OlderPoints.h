#pragma once

#include <QPointF>

#include <cstddef>
#include <deque>

namespace velt {

// A chart line that runs for days keeps every point of a recent span and,
// before it, only the lowest and the highest point of each interval (in the
// order they came), so a week of readings costs little and still shows every
// peak.
//
// Thins the points of `line` (ordered by X) that lie before `before` and
// after its first `thinnedPrefix` points (thinned already), into the lowest
// and highest point of every interval of X, counted from X = 0; updates
// `thinnedPrefix` to the points now thinned. False when nothing changed.
bool thinOlderPoints(std::deque<QPointF>& line, std::size_t& thinnedPrefix, double before, double interval);

} // namespace velt
