/*
 * Checks the StatusPanels bar: the widths and left-to-right order of its five panels, where the
 * progress bars and pnOK are placed, and the one-second clock timer. It also checks the panel-4
 * text for each measuring state, family and channel configuration. Finally it checks how showStep
 * puts a step's text on pnOK and on both progress bars, and how endStep takes it off again.
 */
#include "ui/widgets/StatusPanels.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <gtest/gtest.h>

namespace velt::test {
namespace {

TEST(StatusPanelsTest, PanelsAndOverlaysSitWhereTheyBelong)
{
    QWidget window;
    StatusPanels status(&window);
    status.resize(900, 24);
    // The clock, temperature and version panels are 55, 50 and 60 wide, or
    // wider where the font needs it: their text keeps a margin on both sides.
    const int minimum[] = {55, 50, 60};
    status.setPanelText(1, QStringLiteral("-13 °C"));
    status.setPanelText(2, QStringLiteral("V51641.1"));
    for (int i = 0; i < 3; ++i) {
        const int text = status.fontMetrics().horizontalAdvance(status.panelText(i));
        EXPECT_GE(status.panelRect(i).width(), minimum[i]) << i;
        // Each side adds kTextMargin plus one pixel, so the width needed is the text advance plus
        // 2 * (kTextMargin + 1).
        EXPECT_GE(status.panelRect(i).width(), text + 2 * (StatusPanels::kTextMargin + 1)) << i;
    }
    // Panel 4 holds "Режим измерения" in its 12-point font.
    QFont modeFont = status.font();
    modeFont.setPointSize(StatusPanels::kPanel4PointSize);
    EXPECT_GE(status.panelRect(4).width(), 145);
    EXPECT_GE(status.panelRect(4).width(), QFontMetrics(modeFont).horizontalAdvance(QStringLiteral("Режим измерения")) +
                                               2 * (StatusPanels::kTextMargin + 1));
    // Panel 3 is fixed at 340 wide, and the other panels take the widths just measured.
    const int widths[] = {status.panelRect(0).width(), status.panelRect(1).width(), status.panelRect(2).width(), 340,
                          status.panelRect(4).width()};
    int left = 0;
    // The panels abut, so each left edge is the sum of the widths before it.
    for (int i = 0; i < StatusPanels::kPanelCount; ++i) {
        EXPECT_EQ(status.panelRect(i).left(), left) << i;
        EXPECT_EQ(status.panelRect(i).width(), widths[i]) << i;
        left += widths[i];
    }
    // ProgressBar1 spans panel 3 exactly, and ProgressBarKalibr lies on the same rectangle.
    EXPECT_EQ(status.ProgressBar1->geometry().left(), status.panelRect(3).left());
    EXPECT_EQ(status.ProgressBar1->geometry().right(), status.panelRect(3).right());
    EXPECT_EQ(status.ProgressBarKalibr->geometry(), status.ProgressBar1->geometry());
    // QRect::right() is left plus width minus one, so right() + 1 is the first pixel after panel
    // 2, and pnOK starts 80 pixels past it.
    EXPECT_EQ(status.pnOK->geometry().left(), status.panelRect(2).right() + 1 + 80);
    EXPECT_EQ(status.pnOK->text(), QStringLiteral("ОК, прочитано!"));
    EXPECT_TRUE(status.timeTimer->isActive());
    EXPECT_EQ(status.timeTimer->interval(), 1000);
    // The clock panel already holds text right after construction.
    EXPECT_FALSE(status.panelText(0).isEmpty());
}

TEST(StatusPanelsTest, PanelFourShowsMeasuringOrTheChannelConfiguration)
{
    QWidget window;
    StatusPanels status(&window);
    using Config = StatusPanels::ChannelConfig;
    const struct {
        bool measuring;
        const char* family;
        Config config;
        const char* text;
    } cases[] = {
        {true, "41", Config::FourFour, "Режим измерения"},
        {false, "41", Config::FourFour, "Режим 4-4"},
        {false, "42", Config::OneFour, "Режим 1-4"},
        {false, "42", Config::TwoFour, "Режим 2-4"},
        {false, "41", Config::Unknown, ""},
        {false, "4x", Config::FourFour, ""},
        {false, "1", Config::TwoFour, ""},
    };
    // The same object is reused, so each case sets both the measuring state and the configuration.
    for (const auto& c : cases) {
        status.setMeasuring(c.measuring);
        status.setChannelConfig(QString::fromUtf8(c.family), c.config);
        // Measuring overrides the configuration. Only families 41 and 42 with a known
        // configuration name a mode, and "4x" or "1" leave the panel empty.
        EXPECT_EQ(status.panel4Text(), QString::fromUtf8(c.text)) << c.family;
    }
}

// A procedure's step shows in pnOK and over the progress bars that cover it,
// until the operation ends.
TEST(StatusPanelsTest, AStepShowsWhileItsOperationRuns)
{
    StatusPanels status(nullptr);
    // endStep with no step shown leaves pnOK at its idle text.
    status.endStep(); // nothing shown: nothing changes
    EXPECT_EQ(status.pnOK->text(), QStringLiteral("ОК, прочитано!"));

    const QString step = QStringLiteral("Ожидание окончания переходных процессов: осталось 18 с");
    status.showStep(step);
    EXPECT_EQ(status.pnOK->text(), step);
    // Both bars show the step's text over their area.
    for (const QProgressBar* bar : {status.ProgressBar1, status.ProgressBarKalibr}) {
        EXPECT_TRUE(bar->isTextVisible());
        EXPECT_EQ(bar->text(), step);
    }
    status.endStep();
    EXPECT_EQ(status.pnOK->text(), QStringLiteral("ОК, прочитано!"));
    EXPECT_FALSE(status.ProgressBar1->isTextVisible());
    // endStep also clears the stored step text.
    EXPECT_TRUE(status.stepText().isEmpty());
}

} // namespace
} // namespace velt::test
