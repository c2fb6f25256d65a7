/*
 * Checks that the settings file named by VELT_DEMO_SETTINGS opens the window on SIM1 at 9600 and
 * that each of the six simulated addresses connects and reports its expected kind and family
 * version. The fixture's openOn copies the file's contents into its own temporary settings file
 * before opening the window.
 */
#include "DemoWindowFixture.h"

#include <QComboBox>

namespace velt::test {
namespace {

class DemoSettingsTest : public DemoWindowFixture {};

// The settings file that run.sh starts the demonstration with: every
// simulated device on SIM1 connects and is told apart from the others.
TEST_F(DemoSettingsTest, ShippedDemoSettingsConnectEverySimulatedDevice)
{
    QFile shipped(QStringLiteral(VELT_DEMO_SETTINGS));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << VELT_DEMO_SETTINGS;
    MainWindow& window = openOn(shipped.readAll());
    EXPECT_EQ(page().cbPORTI->currentText(), QStringLiteral("SIM1"));
    EXPECT_EQ(page().cbSpeed->currentText(), QStringLiteral("9600"));

    const struct {
        int address;
        DeviceKind kind;
        const char* family;
    } cases[] = {
        {1, DeviceKind::TwoChannel, "1"},   {2, DeviceKind::FourChannel, "4x"}, {3, DeviceKind::FourChannel, "41"},
        {4, DeviceKind::OneChannel11, "6"}, {5, DeviceKind::Indicator, "5"},    {6, DeviceKind::OneChannel12, "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        // Cleared for each address, so the message dump on failure holds only this connection's
        // texts.
        op_.clear();
        bool completed = false;
        // Fails only when connectFinished does not arrive within ten seconds; completed carries
        // that signal's argument.
        ASSERT_TRUE(connectTo(QString::number(c.address), &completed));
        EXPECT_TRUE(completed) << op_.messageTexts().join(u'|').toStdString();
        EXPECT_EQ(window.session().identity().kind, c.kind);
        EXPECT_EQ(window.session().identity().familyMajVer, QString::fromLatin1(c.family));
    }
}

} // namespace
} // namespace velt::test
