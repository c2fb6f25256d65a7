// The thinned copy of a chart line: what it keeps of a long line, the points
// next to the edges of the visible range, and that a copy grown point by
// point equals one thinned in one go.
#include "ui/dialogs/LineThinning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

namespace velt {
namespace {

std::vector<QPointF> lineOf(int count, const std::function<QPointF(int)>& point)
{
    std::vector<QPointF> line;
    for (int i = 0; i < count; ++i) {
        line.push_back(point(i));
    }
    return line;
}

std::vector<QPointF> sine(int count)
{
    return lineOf(count, [](int i) { return QPointF(100.0 * i, std::sin(i / 37.0) + 0.01 * (i % 7)); });
}

TEST(ThinningGrid, BucketsArePixelWidthsRoundedUpToAPowerOfTwo)
{
    EXPECT_DOUBLE_EQ(thinningGrid(0, 3'600'000, 1000).width, 4096.0);
    EXPECT_DOUBLE_EQ(thinningGrid(500, 1524, 1024).width, 1.0);
    EXPECT_DOUBLE_EQ(thinningGrid(0, 100, 1000).width, 0.125);
    // No span, or no plot yet: one unit.
    EXPECT_DOUBLE_EQ(thinningGrid(7, 7, 1000).width, 1.0);
    EXPECT_DOUBLE_EQ(thinningGrid(0, 10, 0).width, 16.0);
}

TEST(ThinnedLine, AShortLineStaysWhole)
{
    const std::vector<QPointF> line = sine(50);
    ThinnedLine thinned;
    thinned.rebuild(line, thinningGrid(0, 4900, 800));
    EXPECT_EQ(thinned.points(), QList<QPointF>(line.begin(), line.end()));
}

TEST(ThinnedLine, ALongLineKeepsEveryColumnsLowestAndHighestPointInOrder)
{
    const std::vector<QPointF> line = sine(36000);
    const ThinningGrid grid = thinningGrid(0, 3'599'900, 1000);
    ThinnedLine thinned;
    thinned.rebuild(line, grid);
    const QList<QPointF>& kept = thinned.points();

    std::map<std::int64_t, std::pair<double, double>> columns; // lowest, highest
    for (const QPointF& p : line) {
        const auto column = std::int64_t(std::floor(p.x() / grid.width));
        auto [it, added] = columns.try_emplace(column, p.y(), p.y());
        it->second.first = std::min(it->second.first, p.y());
        it->second.second = std::max(it->second.second, p.y());
    }
    EXPECT_LE(kept.size(), qsizetype(2 * columns.size()));
    EXPECT_LE(kept.size(), 2 * 1000);
    std::map<std::int64_t, std::pair<double, double>> keptColumns;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            EXPECT_GT(kept[i].x(), kept[i - 1].x()) << "out of order at " << i;
        }
        const auto column = std::int64_t(std::floor(kept[i].x() / grid.width));
        auto [it, added] = keptColumns.try_emplace(column, kept[i].y(), kept[i].y());
        it->second.first = std::min(it->second.first, kept[i].y());
        it->second.second = std::max(it->second.second, kept[i].y());
    }
    EXPECT_EQ(keptColumns, columns);
}

TEST(ThinnedLine, OutsideTheRangeOnlyThePointsNextToAnEdgeAreKept)
{
    // Points at x = 0..9; the visible range is 3..6.
    const std::vector<QPointF> line = lineOf(10, [](int i) { return QPointF(i, i * i); });
    ThinnedLine thinned;
    thinned.rebuild(line, ThinningGrid{3, 6, 1});
    EXPECT_EQ(thinned.points(), (QList<QPointF>{{2, 4}, {3, 9}, {4, 16}, {5, 25}, {6, 36}, {7, 49}}));

    // A jump across the whole range keeps both of its ends, each way.
    const std::vector<QPointF> jump{{0, 0}, {1, 1}, {9, 2}, {10, 3}, {2, 4}};
    thinned.rebuild(jump, ThinningGrid{3, 6, 1});
    EXPECT_EQ(thinned.points(), (QList<QPointF>{{1, 1}, {9, 2}, {10, 3}, {2, 4}}));
}

struct GrowCase {
    const char* name;
    std::vector<QPointF> line;
    ThinningGrid grid;
};

class ThinnedLineGrowth : public ::testing::TestWithParam<GrowCase> {};

TEST_P(ThinnedLineGrowth, GrowingPointByPointEqualsThinningInOneGo)
{
    const GrowCase& c = GetParam();
    ThinnedLine grown;
    grown.reset(c.grid);
    for (const QPointF& point : c.line) {
        grown.append(point);
    }
    ThinnedLine whole;
    whole.rebuild(c.line, c.grid);
    EXPECT_EQ(grown.points(), whole.points());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ThinnedLineGrowth,
    ::testing::Values(
        GrowCase{"AllVisible", sine(5000), thinningGrid(0, 499'900, 300)},
        GrowCase{"CutAtBothEdges", sine(5000), thinningGrid(100'000, 200'000, 300)},
        // The time of day starts again at midnight: the line runs back.
        GrowCase{"PastMidnight", lineOf(3000, [](int i) { return QPointF(100.0 * ((i + 2000) % 2500), i % 13); }),
                 thinningGrid(0, 250'000, 200)},
        GrowCase{"FlatLine", lineOf(2000, [](int i) { return QPointF(i, 5.0); }), thinningGrid(0, 1999, 100)}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(ThinnedLine, TheRangeGrowsToTheRightOnlyWhileNoPointLiesPastIt)
{
    const std::vector<QPointF> line = sine(100); // x up to 9900
    ThinnedLine thinned;
    thinned.rebuild(line, ThinningGrid{0, 9900, 64});
    ASSERT_TRUE(thinned.extendTo(12'000));
    thinned.append({12'000, 3.0});
    ThinnedLine whole;
    std::vector<QPointF> longer = line;
    longer.emplace_back(12'000, 3.0);
    whole.rebuild(longer, ThinningGrid{0, 12'000, 64});
    EXPECT_EQ(thinned.points(), whole.points());

    thinned.append({13'000, 4.0}); // past the end: left out as invisible
    EXPECT_FALSE(thinned.extendTo(14'000));
    EXPECT_FALSE(thinned.extendTo(11'000)); // a narrower range is a new thinning too
}

} // namespace
} // namespace velt
