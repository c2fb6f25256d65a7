/*
 * Drives the main window's close and busy-guard paths through a scripted operator, which records
 * every message shown and replies with queued answers. Closing is refused with exactly one message
 * while a calibration guard, a search or readings are active. The busy guard asked before an
 * operation either leaves every listed control's state and caption and the caption timer untouched
 * (answer No), or presses the readings stop button and returns once readings have ended (answer
 * Yes). A last test triggers three menu actions.
 */
#include "WindowFixture.h"

#include "ui/services/ControlTables.h"

#include <QAbstractButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <optional>

namespace velt::test {
namespace {

class LifecycleTest : public WindowFixture {};

// Compared character for character, CRLF included, with the text the window shows.
const QString kStopReadingsQuestion =
    QStringLiteral("Активен режим измерения, доступ к другим функцмям, а также выход из программы недоступны.\r\n"
                   "Остановить измерение?");

struct CloseCase {
    const char* title;
    bool pagesLocked;
    bool searchRunning;
    bool readingsRunning;
    const char* message; // nullptr: the stop-readings question (answered No)
};

TEST_F(LifecycleTest, ClosingIsRefusedWhileWorkIsUnderWay)
{
    // In the lockedAndSearch case the calibration message wins over the search message.
    const CloseCase cases[] = {
        {"search", false, true, false, "Остановите поиск!"},
        {"locked", true, false, false, "Остановите градуировку!"},
        {"lockedAndSearch", true, true, false, "Остановите градуировку!"},
        {"readings", false, false, true, nullptr},
    };
    MainWindow& window = open();
    window.show();
    QSignalSpy closed(&window, &MainWindow::closed);
    for (const CloseCase& c : cases) {
        // The messages are cleared on each pass, so each refusal must show exactly one.
        op_.clear();
        // Declared inside the loop, so a guard made for one case lives only for that pass.
        std::optional<RunGuard> run;
        if (c.pagesLocked) {
            run.emplace(window.session().run, GuardedRun::AdcCalibration);
        }
        window.session().searchRunning = c.searchRunning;
        window.session().readingsRunning = c.readingsRunning;
        // close() returns false when refused, and the window must stay visible.
        EXPECT_FALSE(window.close()) << c.title;
        EXPECT_TRUE(window.isVisible()) << c.title;
        ASSERT_EQ(op_.messages().size(), 1) << c.title;
        const ScriptedOperator::Message shown = op_.messages().first();
        if (c.message != nullptr) {
            EXPECT_EQ(shown.text, QString::fromUtf8(c.message));
            EXPECT_EQ(shown.caption, QStringLiteral("Внимание"));
            EXPECT_EQ(shown.icon, MessageIcon::Information);
            EXPECT_FALSE(shown.question);
        } else {
            EXPECT_EQ(shown.text, kStopReadingsQuestion);
            EXPECT_TRUE(shown.question);
        }
    }
    // A refused close never emits closed.
    EXPECT_EQ(closed.count(), 0);

    window.session().searchRunning = false;
    window.session().readingsRunning = false;
    // With the flags cleared and no guard alive, the close goes through and emits closed once.
    EXPECT_TRUE(window.close());
    EXPECT_EQ(closed.count(), 1);
}

// The state a refused operation must leave untouched.
struct ControlSnapshot {
    QMap<QString, bool> enabled;
    QMap<QString, QString> captions;

    // Records the enabled state of every name in the ControlTables lists, and the caption of those
    // that are buttons. findControl yields null for other controls, so they have no caption entry.
    static ControlSnapshot take(const QObject* window)
    {
        ControlSnapshot s;
        for (auto names : {ControlTables::readButtons(), ControlTables::writeButtons(), ControlTables::linkButtons(),
                           ControlTables::procedureButtons(), ControlTables::disabledUnlessProcedure(),
                           ControlTables::operationMenuItems()}) {
            for (const char* name : names) {
                s.enabled.insert(QLatin1String(name), controlEnabled(window, QLatin1String(name)));
                if (auto* button = findControl<QAbstractButton>(window, QLatin1String(name))) {
                    s.captions.insert(QLatin1String(name), button->text());
                }
            }
        }
        return s;
    }
    // The defaulted comparison compares both maps, so any change in state or caption fails the
    // test.
    bool operator==(const ControlSnapshot&) const = default;
};

TEST_F(LifecycleTest, BusyGuardAnsweredNoLeavesEverythingAsItWas)
{
    MainWindow& window = open({QStringLiteral("/mxa")});
    auto* read = find<QAbstractButton>("btnParamRead1");
    read->setText(QStringLiteral("OK, прочитано!"));
    find<QWidget>("btnParamWrite2")->setEnabled(false);
    // The timer is started here so the test can check afterwards that the refused operation left
    // it running.
    window.captionTimer()->start();
    window.session().readingsRunning = true;
    const ControlSnapshot before = ControlSnapshot::take(&window);

    bool workRan = false;
    op_.queueAnswer(false);
    // The work lambda only records that it ran; a refused operation returns false and must never
    // call it.
    EXPECT_FALSE(window.framing().runOperation(
        read, [&](Operator&) { return workRan = true; }, QStringLiteral("OK, прочитано!"),
        QStringLiteral("Чтение параметров")));

    // Waiting lets queued events run, so a delayed change would still show up in the checks below.
    QTest::qWait(50);
    EXPECT_FALSE(workRan);
    EXPECT_FALSE(window.framing().isRunning());
    EXPECT_TRUE(window.session().readingsRunning);
    EXPECT_TRUE(window.captionTimer()->isActive());
    EXPECT_EQ(read->text(), QStringLiteral("OK, прочитано!"));
    EXPECT_TRUE(ControlSnapshot::take(&window) == before);
    ASSERT_EQ(op_.messages().size(), 1);
    EXPECT_EQ(op_.messages()[0].text, kStopReadingsQuestion);
    EXPECT_EQ(op_.messages()[0].caption, QStringLiteral("Внимание"));
    EXPECT_EQ(op_.messages()[0].icon, MessageIcon::Warning);
    EXPECT_TRUE(op_.messages()[0].question);
}

TEST_F(LifecycleTest, BusyGuardAnsweredYesStopsReadingsAndGoesOn)
{
    MainWindow& window = open();
    window.session().readingsRunning = true;
    // The readings stop a little after their stop button is pressed.
    QObject::connect(find<QAbstractButton>("btnReadingsStop"), &QAbstractButton::clicked, &window,
                     [&] { QTimer::singleShot(60, &window, [&] { window.session().readingsRunning = false; }); });
    // Enabled first, because click() does nothing on a disabled button.
    find<QWidget>("btnReadingsStop")->setEnabled(true);

    op_.queueAnswer(true);
    // A Yes answer means no refusal, and by the time the guard returns the readings have stopped.
    EXPECT_FALSE(window.busyGuardRefuses());
    EXPECT_FALSE(window.session().readingsRunning);
    EXPECT_EQ(op_.messages().size(), 1);
}

TEST_F(LifecycleTest, BusyGuardIsSilentWithoutReadings)
{
    MainWindow& window = open();
    EXPECT_FALSE(window.busyGuardRefuses());
    EXPECT_TRUE(op_.messages().isEmpty());
}

TEST_F(LifecycleTest, MenuCommands)
{
    MainWindow& window = open();
    // "Сообщения" toggles EnableMessages.
    EXPECT_TRUE(window.messagesEnabled());
    // One trigger clears both the window's flag and the stored setting.
    find<QAction>("mnuMessages")->trigger();
    EXPECT_FALSE(window.messagesEnabled());
    EXPECT_FALSE(window.settings().enableMessages);

    // "Прочитать" presses the memory read button.
    int pressed = 0;
    QObject::connect(find<QAbstractButton>("btnEEPROMRead"), &QAbstractButton::clicked, &window, [&] { ++pressed; });
    // Enabled first, because a disabled QAction ignores trigger().
    find<QAction>("mnuEEPROMRead")->setEnabled(true);
    find<QAction>("mnuEEPROMRead")->trigger();
    EXPECT_EQ(pressed, 1);

    // "Выход" closes the window.
    window.show();
    QSignalSpy closed(&window, &MainWindow::closed);
    find<QAction>("N4")->trigger();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
} // namespace velt::test
