/*
 * Checks that the control-name tables of ControlTables match real widgets or actions, and how
 * MainWindow::Enability and BackControls set those controls. Enability's first flag governs the
 * read, link, procedure and menu controls; its second flag governs the write buttons. A held
 * RunGuard changes what each call may touch. Tests that need every control open in /mxa mode.
 */
#include "WindowFixture.h"

#include "ui/services/ControlTables.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

namespace velt::test {
namespace {

class OperationControlsTest : public WindowFixture {
protected:
    // Reports each name that differs, tagged with the group it came from.
    void expectAll(std::span<const char* const> names, bool enabled, const char* what)
    {
        for (const char* name : names) {
            EXPECT_EQ(controlEnabled(window_.get(), QLatin1String(name)), enabled) << what << ": " << name;
        }
    }
};

TEST_F(OperationControlsTest, EveryNamedControlExists)
{
    open({QStringLiteral("/mxa")});
    for (auto names : {ControlTables::readButtons(), ControlTables::writeButtons(), ControlTables::linkButtons(),
                       ControlTables::procedureButtons(), ControlTables::procedureButtonsEnabledAfter(),
                       ControlTables::disabledUnlessProcedure(), ControlTables::operationMenuItems()}) {
        // Each name must match a widget or an action, so a misspelled table entry fails here
        // instead of passing silently in the tests below.
        for (const char* name : names) {
            EXPECT_TRUE(window_->findChild<QWidget*>(QLatin1String(name)) != nullptr ||
                        window_->findChild<QAction*>(QLatin1String(name)) != nullptr)
                << name;
        }
    }
}

TEST_F(OperationControlsTest, EnabilityDisablesAndEnablesTheOperationControls)
{
    MainWindow& window = open({QStringLiteral("/mxa")});
    window.Enability(false, false);
    expectAll(ControlTables::readButtons(), false, "read");
    expectAll(ControlTables::writeButtons(), false, "write");
    expectAll(ControlTables::linkButtons(), false, "link");
    expectAll(ControlTables::procedureButtons(), false, "procedure");
    // With both flags false, even the controls kept for a running procedure are disabled.
    expectAll(ControlTables::disabledUnlessProcedure(), false, "cancel");
    expectAll(ControlTables::operationMenuItems(), false, "menu");

    window.Enability(true, false);
    expectAll(ControlTables::readButtons(), true, "read");
    expectAll(ControlTables::writeButtons(), false, "write");
    expectAll(ControlTables::procedureButtonsEnabledAfter(), true, "procedure");
    expectAll(ControlTables::operationMenuItems(), true, "menu");
    EXPECT_TRUE(controlEnabled(&window, QStringLiteral("btnConnect")));
    // Not connected: the connection write stays disabled.
    EXPECT_FALSE(controlEnabled(&window, QStringLiteral("btnConnectionWrite")));

    window.Enability(true, true);
    expectAll(ControlTables::writeButtons(), true, "write");
}

TEST_F(OperationControlsTest, ConnectionWriteFollowsThePortOfTheConnection)
{
    MainWindow& window = open();
    auto* ports = find<QComboBox>("cbPORTI");
    window.session().updateIdentity([&](DeviceIdentity& id) { id.connected = true; });
    window.session().selectedPortIndex = ports->currentIndex();
    window.Enability(true, false);
    EXPECT_TRUE(controlEnabled(&window, QStringLiteral("btnConnectionWrite")));

    // Moves to another port, so the combo needs at least two entries.
    ports->setCurrentIndex(ports->currentIndex() == 0 ? 1 : 0);
    window.Enability(true, false);
    EXPECT_FALSE(controlEnabled(&window, QStringLiteral("btnConnectionWrite")));
}

TEST_F(OperationControlsTest, ARunningProcedureKeepsItsControls)
{
    MainWindow& window = open({QStringLiteral("/mxa")});
    // Holding a verification guard lets Enability leave the cancel button enabled although all
    // else is disabled.
    const RunGuard run(window.session().run, GuardedRun::Verification);
    setControlEnabled(&window, QStringLiteral("btnCancelPoverka"), true);
    setControlEnabled(&window, QStringLiteral("btnFactorySettings"), false);
    window.Enability(false, false);
    EXPECT_TRUE(controlEnabled(&window, QStringLiteral("btnCancelPoverka")));
    expectAll(ControlTables::operationMenuItems(), false, "menu");

    window.Enability(true, false);
    expectAll(ControlTables::readButtons(), true, "read");
    // While the procedure runs, enabling does not turn the factory-settings button or the
    // verification start back on, and the menu stays off.
    EXPECT_FALSE(controlEnabled(&window, QStringLiteral("btnFactorySettings")));
    EXPECT_FALSE(controlEnabled(&window, QStringLiteral("btnPoverka")));
    expectAll(ControlTables::operationMenuItems(), false, "menu");
}

TEST_F(OperationControlsTest, BackControlsRestoresCaptionsAndBars)
{
    struct Case {
        const char* name;
        const char* caption;
    };
    const Case cases[] = {
        {"btnParamRead3", "Прочитать"},
        {"btnGradCapWrite2", "Записать"},
        {"btnOtherRead", "Прочитать"},
        {"btnFactorySettingsOTK", "Завод. уст."},
        {"btnConnect", "Установить связь"},
        {"btnConnectKALM", "Установить связь с КАЛМ"},
        {"btnConnectionWrite", "Записать в прибор"},
    };
    MainWindow& window = open({QStringLiteral("/mxa")});
    for (const Case& c : cases) {
        // Gives each button the success caption at 13 points, the state an operation leaves
        // behind.
        setButtonCaption(window, QLatin1String(c.name), QStringLiteral("OK, прочитано!"), 13);
    }
    auto* bar = find<QProgressBar>("ProgressBar1");
    bar->setValue(70);
    bar->hide();
    find<QLabel>("pnOK")->setText(QStringLiteral("ОК, записано!"));
    find<QWidget>("gbConnectionKALM")->hide();
    window.captionTimer()->start();

    window.BackControls();
    for (const Case& c : cases) {
        auto* button = find<QAbstractButton>(c.name);
        EXPECT_EQ(button->text(), QString::fromUtf8(c.caption)) << c.name;
        // BackControls brings back both the plain caption and the 8-point font.
        EXPECT_EQ(button->font().pointSize(), 8) << c.name;
    }
    EXPECT_FALSE(bar->isHidden());
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(find<QWidget>("ProgressBarKalibr")->isHidden());
    // The status label is reset to the read-success text whatever it showed before.
    EXPECT_EQ(find<QLabel>("pnOK")->text(), QStringLiteral("ОК, прочитано!"));
    EXPECT_FALSE(find<QWidget>("gbConnectionKALM")->isHidden());
    EXPECT_FALSE(window.captionTimer()->isActive());
}

TEST_F(OperationControlsTest, BackControlsLeavesTheBarWhileAVerificationRunsAndTheCalibratorHiddenForUsers)
{
    // Opened without /mxa, so the calibrator group must stay hidden.
    MainWindow& window = open();
    auto* bar = find<QProgressBar>("ProgressBar1");
    bar->setValue(40);
    bar->hide();
    const RunGuard run(window.session().run, GuardedRun::Acceptance);
    window.BackControls();
    // While the acceptance guard is held, BackControls leaves the hidden bar and its value
    // untouched.
    EXPECT_TRUE(bar->isHidden());
    EXPECT_EQ(bar->value(), 40);
    EXPECT_TRUE(find<QWidget>("gbConnectionKALM")->isHidden());
}

} // namespace
} // namespace velt::test
