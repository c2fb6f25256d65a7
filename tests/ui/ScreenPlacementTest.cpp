#include "ui/widgets/ScreenPlacement.h"

#include "WindowFixture.h"
#include "ui/dialogs/ChartsWindow.h"

#include <QAbstractButton>
#include <QScreen>
#include <gtest/gtest.h>

namespace velt::test {
namespace {

TEST(ScreenPlacement, AWindowIsMovedAndShrunkTheLeastToLieInsideTheArea)
{
    const QRect screen(0, 0, 1280, 770); // 1280×800 less a panel
    const struct {
        QRect wanted, placed;
    } cases[] = {
        {{100, 100, 900, 560}, {100, 100, 900, 560}},   // inside already
        {{300, 500, 900, 560}, {300, 210, 900, 560}},   // below the bottom edge
        {{600, -40, 900, 560}, {380, 0, 900, 560}},     // past the right and top edges
        {{-50, 100, 900, 900}, {0, 0, 900, 770}},       // taller than the area
        {{10, 10, 1500, 200}, {0, 10, 1280, 200}},      // wider than the area
    };
    for (const auto& c : cases) {
        EXPECT_EQ(placedInside(c.wanted, screen), c.placed) << c.wanted.x() << ',' << c.wanted.y();
    }
}

class ChartsPlacementTest : public WindowFixture {};

// "Графики" opens wholly on the screen of the main window, even a main
// window near the bottom of a small screen.
TEST_F(ChartsPlacementTest, TheChartsWindowOpensInsideTheAvailableScreen)
{
    MainWindow& window = open();
    window.show();
    const QRect available = window.screen()->availableGeometry();
    window.move(available.left(), available.bottom() - 100);
    findControl<QAbstractButton>(&window, QStringLiteral("btnFormGraph"))->click();
    ChartsWindow* charts = window.chartsWindow();
    ASSERT_TRUE(charts->isVisible());
    // The test screen may be narrower than the window's least width; it is
    // never below or above the screen, nor off its left edge.
    const QRect placed = charts->geometry();
    EXPECT_GE(placed.top(), available.top());
    EXPECT_LE(placed.bottom(), available.bottom()) << placed.y() << '+' << placed.height();
    EXPECT_GE(placed.left(), available.left());
}

} // namespace
} // namespace velt::test
