#pragma once

#include <QList>
#include <QPointF>
#include <cstdint>

namespace velt {

// A chart line of tens of thousands of points looks, at screen resolution,
// the same as a line through the lowest and the highest point of every pixel
// column. A ThinnedLine keeps that copy of a full line for one visible X
// range, so that the chart kit draws (and stores) a few thousand points
// whatever the length of the readings.

// The columns: X is cut into buckets of equal width, counted from X = 0, so
// that a bucket keeps its place while the visible range grows or scrolls.
// The width is the X span of one pixel rounded up to a power of two: a range
// that grows point by point changes it only when the span has doubled.
struct ThinningGrid {
    double from = 0.0; // visible X range
    double to = 0.0;
    double width = 1.0; // bucket width in X units

    // Whether a line thinned on this grid serves `other` after extendTo().
    bool sameBuckets(const ThinningGrid& other) const { return from == other.from && width == other.width; }
};

ThinningGrid thinningGrid(double from, double to, int pixels);

class ThinnedLine {
public:
    // Thins the whole line anew for the grid.
    template <class Points> void rebuild(const Points& line, const ThinningGrid& grid)
    {
        reset(grid);
        for (const QPointF& point : line) {
            append(point);
        }
    }
    // Empties the copy and sets the grid for the points to come.
    void reset(const ThinningGrid& grid);
    // The next point of the line joins the thinned copy.
    void append(const QPointF& point);
    // Moves the right end of the visible range out to `to` without thinning
    // anew; false when that would be wrong (a point already lies past the old
    // end, so it was left out as invisible) and a rebuild is needed.
    bool extendTo(double to);
    void clear();

    const QList<QPointF>& points() const { return points_; }
    const ThinningGrid& grid() const { return grid_; }

private:
    enum Side : std::int8_t { Left = -1, Inside = 0, Right = 1 };
    Side sideOf(double x) const;
    void addInside(const QPointF& point);
    void closeRun() { runOpen_ = false; }

    ThinningGrid grid_;
    QList<QPointF> points_;
    // The last point of the line, where it lies and whether it is in points_.
    bool hasLast_ = false;
    QPointF last_;
    Side lastSide_ = Inside;
    bool lastEmitted_ = false;
    bool anyRight_ = false;
    // The run of consecutive points in the current bucket: where its points
    // start in points_, and its lowest and highest point in line order.
    bool runOpen_ = false;
    std::int64_t runBucket_ = 0;
    qsizetype runStart_ = 0;
    QPointF runLow_, runHigh_;
    std::uint64_t runLowOrder_ = 0, runHighOrder_ = 0;
    std::uint64_t order_ = 0;
};

} // namespace velt
