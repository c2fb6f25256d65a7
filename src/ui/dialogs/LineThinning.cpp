/*
 * Thins a plotted line down to what a chart can show. thinningGrid picks a bucket width, the
 * smallest power of two not below the data span per pixel. ThinnedLine takes the points one at a
 * time. Inside the visible range it keeps only the lowest and highest point of each consecutive
 * run in one bucket; outside it keeps only the points at edge crossings. The last point, its side
 * and the open run carry over between append calls, and reset empties the line for a new grid.
 */
#include "ui/dialogs/LineThinning.h"

#include <algorithm>
#include <cmath>

namespace velt {

ThinningGrid thinningGrid(double from, double to, int pixels)
{
    ThinningGrid grid{from, to, 1.0};
    // Example: 0 to 1000 over 300 pixels gives 3.33 per pixel; log2 is 1.74, ceil gives 2, so the
    // width is 4. A zero, negative or non-finite span keeps width 1; pixels below 1 count as 1.
    const double perPixel = (to - from) / double(std::max(pixels, 1));
    if (perPixel > 0 && std::isfinite(perPixel)) {
        grid.width = std::exp2(std::ceil(std::log2(perPixel)));
    }
    return grid;
}

ThinnedLine::Side ThinnedLine::sideOf(double x) const
{
    return x < grid_.from ? Left : x > grid_.to ? Right : Inside;
}

void ThinnedLine::clear()
{
    points_.clear();
    hasLast_ = lastEmitted_ = anyRight_ = runOpen_ = false;
    order_ = 0;
}

void ThinnedLine::reset(const ThinningGrid& grid)
{
    clear();
    grid_ = grid;
}

bool ThinnedLine::extendTo(double to)
{
    // The range cannot shrink, and it cannot grow once a point lay to its right, because such
    // points were kept only at crossings.
    if (to < grid_.to || anyRight_) {
        return false;
    }
    grid_.to = to;
    return true;
}

// Outside the visible range only the points next to a crossing of its edge
// are kept (the line runs from them to the edge); inside, each bucket's run
// of points is kept as its lowest and highest point in line order.
void ThinnedLine::append(const QPointF& point)
{
    const Side side = sideOf(point.x());
    // When the side changes, the previous point is added if it was not kept, so the line reaches
    // the edge.
    if (hasLast_ && lastSide_ != side && !lastEmitted_) {
        points_.append(last_);
    }
    bool emitted = true;
    if (side == Inside) {
        addInside(point);
    } else {
        closeRun();
        // An outside point is kept only when the point before it lay on another side.
        emitted = hasLast_ && lastSide_ != side;
        if (emitted) {
            points_.append(point);
        }
        anyRight_ = anyRight_ || side == Right;
    }
    ++order_;
    hasLast_ = true;
    last_ = point;
    lastSide_ = side;
    lastEmitted_ = emitted;
}

void ThinnedLine::addInside(const QPointF& point)
{
    const auto bucket = std::int64_t(std::floor(point.x() / grid_.width));
    if (runOpen_ && bucket == runBucket_) {
        if (point.y() < runLow_.y()) {
            runLow_ = point, runLowOrder_ = order_;
        }
        if (point.y() > runHigh_.y()) {
            runHigh_ = point, runHighOrder_ = order_;
        }
        // The run's points are rewritten in place, cut back to runStart_ and then given the low
        // and high in arrival order, so one bucket contributes at most two points.
        points_.resize(runStart_);
        if (runLowOrder_ == runHighOrder_) {
            points_.append(runLow_);
        } else if (runLowOrder_ < runHighOrder_) {
            points_.append(runLow_), points_.append(runHigh_);
        } else {
            points_.append(runHigh_), points_.append(runLow_);
        }
        return;
    }
    runOpen_ = true;
    runBucket_ = bucket;
    runStart_ = points_.size();
    runLow_ = runHigh_ = point;
    runLowOrder_ = runHighOrder_ = order_;
    points_.append(point);
}

} // namespace velt
