/*
 * Opens the fixture's window once per argument list and checks that one mode flag decides the
 * window's whole shape: which pages show, the address range, which controls and menu items are
 * hidden, which parameter tree nodes exist, whether the serial number fields are editable, and
 * where the manual correction box sits. The cases show that only "/mxa" given first and in lower
 * case selects factory mode. Two plain tests then feed address 0 from the settings file and check
 * that user mode raises it to its minimum while factory mode keeps it.
 */
#include "WindowFixture.h"

#include "ui/pages/ParametersPage.h"
#include "ui/widgets/PageControl.h"
#include "ui/widgets/UpDown.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>

namespace velt::test {
namespace {

// One parameter set: a title used for naming and printing, the arguments placed before "--settings
// FILE", and whether factory mode is expected.
struct ModeCase {
    const char* title;
    QStringList args;
    bool factory;
};

// Lets googletest print a failing case by its title instead of dumping the struct's bytes.
void PrintTo(const ModeCase& mode, std::ostream* out)
{
    *out << mode.title;
}

class WindowModeTest : public WindowFixture, public ::testing::WithParamInterface<ModeCase> {};

// Each check compares against mode.factory, so the same body covers both modes and fails for
// whichever part of the window ignores the mode.
TEST_P(WindowModeTest, ShapesTheWindowForTheMode)
{
    const ModeCase& mode = GetParam();
    MainWindow& window = open(mode.args);
    EXPECT_EQ(window.mode(), mode.factory ? WindowMode::FactoryMode : WindowMode::UserMode);

    PageControl* pages = window.PageControl1();
    for (const char* page : {"tsGraduation", "tsPoverka", "tsOTK"}) {
        EXPECT_EQ(pages->isTabVisible(pages->indexOfPage(QLatin1String(page))), mode.factory) << page;
    }
    for (const char* page : {"tsConnection", "tsParameters", "tsMeasurement"}) {
        EXPECT_TRUE(pages->isTabVisible(pages->indexOfPage(QLatin1String(page)))) << page;
    }
    // Shaped for the two-channel converter the type box shows: no relays.
    EXPECT_FALSE(pages->isTabVisible(pages->indexOfPage(QStringLiteral("tsRelayControl"))));

    auto* address = find<UpDown>("updAddres");
    // User mode allows 1 to 254; factory mode widens this to 0 to 255.
    EXPECT_EQ(address->minimum(), mode.factory ? 0 : 1);
    EXPECT_EQ(address->maximum(), mode.factory ? 255 : 254);

    for (const char* name : {"gbSostPribora", "chbTire", "gbConnectionKALM", "chbTemperatureCorrection", "lbADC1",
                             "lbADC4", "edAdc1", "edAdc4"}) {
        // These controls are hidden exactly when the window is in user mode.
        EXPECT_EQ(find<QWidget>(name)->isHidden(), !mode.factory) << name;
    }
    EXPECT_EQ(find<QAction>("mnuParam")->isVisible(), mode.factory);

    // The parameters page exposes its tree as node texts; the three calibration-related nodes
    // exist only in factory mode, while "Заголовок" is always there.
    const QStringList nodes = window.parametersPage()->nodeTexts();
    for (const char* node : {"Градуировка АЦП", "Градуировка ЦАП", "Температурная коррекция"}) {
        EXPECT_EQ(nodes.contains(QString::fromUtf8(node)), mode.factory) << node;
    }
    EXPECT_TRUE(nodes.contains(QStringLiteral("Заголовок")));

    for (const char* name : {"edSerialNo1", "edSerialNo2"}) {
        EXPECT_EQ(find<QLineEdit>(name)->isReadOnly(), !mode.factory) << name;
    }
    // The checkbox's x position differs between the modes: 11 in factory mode, 83 in user mode.
    EXPECT_EQ(find<QCheckBox>("chbManualCorrection")->x(), mode.factory ? 11 : 83);
    if (!mode.factory) {
        EXPECT_EQ(find<QDateEdit>("DateTimePicker1")->maximumDate(), QDate::currentDate());
    }
}

// The name generator uses each title as the test name, so titles must stay unique and be made of
// letters only.
INSTANTIATE_TEST_SUITE_P(
    Modes, WindowModeTest,
    ::testing::Values(ModeCase{"NoArguments", {}, false}, ModeCase{"Mxa", {QStringLiteral("/mxa")}, true},
                      ModeCase{"MxaNotFirst", {QStringLiteral("--demo"), QStringLiteral("/mxa")}, false},
                      ModeCase{"MxaOtherCase", {QStringLiteral("/MXA")}, false}),
    [](const ::testing::TestParamInfo<ModeCase>& param) { return std::string(param.param.title); });

class AddressRangeTest : public WindowFixture {};

TEST_F(AddressRangeTest, UserModeClampsAnAddressOutsideItsRange)
{
    // Replaces the fixture's settings with Address=0 and a single extra port. The address 0 is
    // below user mode's minimum of 1, so both the spin control and its text field must show 1.
    writeSettings("[Connection]\r\nAddress=0\r\nExtraPorts=/dev/ttyVELTA\r\n");
    open();
    EXPECT_EQ(find<UpDown>("updAddres")->value(), 1);
    EXPECT_EQ(find<QLineEdit>("edAdres")->text(), QStringLiteral("1"));
}

TEST_F(AddressRangeTest, FactoryModeKeepsAddressZero)
{
    writeSettings("[Connection]\r\nAddress=0\r\nExtraPorts=/dev/ttyVELTA\r\n");
    // With "/mxa" the minimum is 0, so the stored address is left as it is.
    open({QStringLiteral("/mxa")});
    EXPECT_EQ(find<UpDown>("updAddres")->value(), 0);
}

} // namespace
} // namespace velt::test
