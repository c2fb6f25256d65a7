/*
 * Thins the older part of a chart line in place. The points between the already thinned prefix and
 * `before` are grouped by intervals of X and reduced to each interval's lowest and highest point.
 * The prefix count then grows to cover them, so a later call starts where this one stopped.
 */
#include "ui/dialogs/OlderPoints.h"

#include <cmath>
#include <vector>

namespace velt {

bool thinOlderPoints(std::deque<QPointF>& line, std::size_t& thinnedPrefix, double before, double interval)
{
    std::size_t end = thinnedPrefix;
    while (end < line.size() && line[end].x() < before) {
        ++end;
    }
    // With fewer than three new older points the call waits for more, leaving `thinnedPrefix`
    // unchanged.
    if (end - thinnedPrefix < 3) {
        return false;
    }
    std::vector<QPointF> kept;
    std::size_t i = thinnedPrefix;
    while (i < end) {
        const double bucket = std::floor(line[i].x() / interval);
        std::size_t low = i;
        std::size_t high = i;
        std::size_t j = i + 1;
        for (; j < end && std::floor(line[j].x() / interval) == bucket; ++j) {
            if (line[j].y() < line[low].y()) {
                low = j;
            }
            if (line[j].y() > line[high].y()) {
                high = j;
            }
        }
        // Low and high go in line order. The strict comparisons keep the first of equal values, so
        // a bucket whose points all share one y keeps only its first point.
        kept.push_back(line[std::min(low, high)]);
        if (low != high) {
            kept.push_back(line[std::max(low, high)]);
        }
        i = j;
    }
    // Nothing was dropped, so the span counts as thinned without any copying, yet false is
    // returned.
    if (kept.size() == end - thinnedPrefix) {
        thinnedPrefix = end;
        return false;
    }
    std::deque<QPointF> thinned(line.begin(), line.begin() + std::ptrdiff_t(thinnedPrefix));
    thinned.insert(thinned.end(), kept.begin(), kept.end());
    thinnedPrefix = thinned.size();
    thinned.insert(thinned.end(), line.begin() + std::ptrdiff_t(end), line.end());
    line.swap(thinned);
    return true;
}

} // namespace velt
