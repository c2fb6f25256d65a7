// Live readings in the window against the simulated devices of the
// demonstration line: start, the cycles shown, stop, the period check, a
// device that stops answering, the busy guard and the archive.
#include "DemoWindowFixture.h"
#include "readings/ReadingsPoller.h"
#include "shell/TextCodec.h"
#include "sim/SimFault.h"
#include "ui/dialogs/ChartsWindow.h"
#include "ui/dialogs/FileSettingsDialog.h"
#include "ui/pages/MeasurementPage.h"
#include "ui/pages/ReadingsActions.h"
#include "ui/widgets/UpDown.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QThread>
#include <cmath>

using namespace velt;
using namespace velt::test;

namespace {

// Drives live readings on the measurement page against the simulated line. Its helpers press the
// page's buttons and wait on the ReadingsActions signals.
class ReadingsWindowTest : public DemoWindowFixture {
protected:
    // Addresses on the demonstration line: kind 0 at 1, kind 1 at 2, kind 2 at 4.
    MeasurementPage& measurement() const { return *window_->measurementPage(); }
    ReadingsActions& readings() const { return window_->readingsActions(); }

    // Presses start with this period typed; true when the readings started.
    bool start(const QString& period)
    {
        measurement().edFd->setText(period);
        // The spy exists before the click because the start may finish inside the click. That is
        // also why an already-recorded signal is accepted without waiting.
        QSignalSpy started(&readings(), &ReadingsActions::startFinished);
        measurement().btnReadingsStart->click();
        if (started.isEmpty() && !started.wait(10000)) {
            ADD_FAILURE() << "the start did not end";
            return false;
        }
        // The first argument of the first startFinished is the success flag.
        return started.first().first().toBool();
    }

    // Waits until n more cycles were shown.
    bool waitCycles(int n)
    {
        // The spy counts only cycles after this call. The loop is needed because each wait returns
        // after a single emission, and each wait may last 10 s.
        QSignalSpy shown(&readings(), &ReadingsActions::cycleShown);
        while (shown.size() < n) {
            if (!shown.wait(10000)) {
                return false;
            }
        }
        return true;
    }

    // Presses stop and waits for the finish call.
    bool stop()
    {
        QSignalSpy finished(&readings(), &ReadingsActions::readingsFinished);
        measurement().btnReadingsStop->click();
        // Returns false only if no readingsFinished arrived within 10 s of the click.
        return !finished.isEmpty() || finished.wait(10000);
    }
};

TEST_F(ReadingsWindowTest, StartShowsTheCyclesAndStopEndsThem)
{
    MainWindow& window = openConnected(QStringLiteral("4")); // kind 2
    // Three digits here are what the three-decimal pattern checked below expects for edCurrent1.
    measurement().updNumCharsIzmerenie[0]->setValue(3);
    EXPECT_TRUE(enabled("btnConnectionWrite"));
    EXPECT_TRUE(enabled("btnSearch"));
    // Created before the start so the first cycle, with its first-point flag, is recorded.
    QSignalSpy shown(&readings(), &ReadingsActions::cycleShown);
    ASSERT_TRUE(start(QStringLiteral("0.1")));
    EXPECT_TRUE(window.session().readingsRunning);
    // The link commands that would talk on the line wait for the readings to stop.
    EXPECT_FALSE(enabled("btnConnectionWrite"));
    EXPECT_FALSE(enabled("btnSearch"));
    EXPECT_EQ(window.statusPanels()->panel4Text(), QStringLiteral("Режим измерения"));
    EXPECT_FALSE(measurement().btnReadingsStart->isEnabled());
    EXPECT_TRUE(measurement().btnReadingsStop->isEnabled());
    EXPECT_FALSE(measurement().chbArchSost->isEnabled());
    // At a 0.1 s period, three cycles fit well within the helper's 10 s waits.
    ASSERT_TRUE(waitCycles(3));

    // Three decimals, the C locale's point; the value is what the chart gets.
    const QString value = find<QLineEdit>("edCurrent1")->text();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?\\d+\\.\\d{3}$")).match(value).hasMatch()) << value.toStdString();
    const QString temperature = measurement().edTpart->text();
    EXPECT_FALSE(temperature.isEmpty());
    // Status panel 1 repeats the temperature edit with a " °C" suffix.
    EXPECT_EQ(window.statusPanels()->panelText(1), temperature + QStringLiteral(" °C"));
    EXPECT_FALSE(measurement().edTpartADC->text().isEmpty());
    const QStringList row = readings().lastRow();
    ASSERT_EQ(row.size(), 3); // time of day, value, temperature
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(row.at(0)).hasMatch());

    // The pre-read brought the setpoints: the chart slots 3 and 4 carry them.
    ASSERT_GE(shown.size(), 3);
    // The third argument of cycleShown flags the first point; only the first emission may carry
    // true.
    EXPECT_TRUE(shown.first().at(2).toBool()); // first point
    EXPECT_FALSE(shown.last().at(2).toBool());
    // In this kind's slots, indexes 1 and 4 stay NaN, so they have nothing to plot.
    const auto slots = shown.last().at(1).value<ChartSlots>();
    EXPECT_FALSE(std::isnan(slots[0]));
    EXPECT_FALSE(std::isnan(slots[2]));
    EXPECT_FALSE(std::isnan(slots[3]));
    EXPECT_TRUE(std::isnan(slots[1]));
    EXPECT_TRUE(std::isnan(slots[4]));

    ASSERT_TRUE(stop());
    EXPECT_FALSE(window.session().readingsRunning);
    EXPECT_TRUE(measurement().btnReadingsStart->isEnabled());
    EXPECT_FALSE(measurement().btnReadingsStop->isEnabled());
    EXPECT_TRUE(measurement().chbArchSost->isEnabled());
    EXPECT_TRUE(enabled("btnConnectionWrite"));
    EXPECT_TRUE(enabled("btnSearch"));
    EXPECT_EQ(window.statusPanels()->pnOK->text(), QStringLiteral("ОК, прочитано!"));
    // After the stop, panel 4 no longer shows the measuring-mode text.
    EXPECT_NE(window.statusPanels()->panel4Text(), QStringLiteral("Режим измерения"));
    EXPECT_TRUE(op_.messages().isEmpty());

    // Readings start again after a stop.
    ASSERT_TRUE(start(QStringLiteral("0.1")));
    ASSERT_TRUE(waitCycles(1));
    ASSERT_TRUE(stop());
}

// The charts window plots what the readings show: "Графики" opens it, and
// each cycle adds a point to every slot whose toggle is down; connecting
// another device empties the lines.
TEST_F(ReadingsWindowTest, ChartsGetAPointEveryCycle)
{
    // The existing comment names which chart slots apply to this kind.
    MainWindow& window = openConnected(QStringLiteral("1")); // kind 0: slots 1 and 2
    measurement().btnFormGraph->click();
    ChartsWindow& charts = *window.chartsWindow();
    EXPECT_TRUE(charts.isVisible());
    auto* slot1 = findControl<QAbstractButton>(&charts, QStringLiteral("btnAddCurrent1"));
    ASSERT_NE(slot1, nullptr);
    // Clicking toggles the button, so it is clicked only when it is up; a click on a down toggle
    // would switch the slot off.
    if (!slot1->isChecked()) {
        slot1->click();
    }
    ASSERT_TRUE(start(QStringLiteral("1")));
    ASSERT_TRUE(waitCycles(2));
    ASSERT_TRUE(stop());
    // The points are flushed before pointCount is read.
    charts.flushPoints();
    EXPECT_GE(charts.pointCount(1), 2);
    // Slot 3 was not switched on for kind 0, so it receives nothing.
    EXPECT_EQ(charts.pointCount(3), 0);

    // Connecting another device clears the lines that earlier cycles filled.
    ASSERT_TRUE(connectTo(QStringLiteral("2")));
    EXPECT_EQ(charts.pointCount(1), 0);

    charts.close();
    // Closing the charts window releases the "Графики" toggle on the page.
    EXPECT_FALSE(measurement().btnFormGraph->isChecked());
}

TEST_F(ReadingsWindowTest, ThePeriodIsCheckedAgainstTheKindsMinimum)
{
    struct Case {
        const char* address;
        const char* period;
        bool starts;
        const char* message;
    };
    const QString perSecond = QStringLiteral("Период опроса должен быть не меньше 1 с!");
    const QString perTenth = QStringLiteral("Период опроса должен быть не меньше 0.1 с!");
    // Addresses 1 and 2 (kinds 0 and 1) need at least 1 s and address 4 (kind 2) at least 0.1 s.
    // For example, "0.05" on address 4 is refused with the 0.1 s message, and "abc" is refused
    // with its kind's message.
    const Case cases[] = {
        {"1", "0.5", false, "1"},   {"2", "0.5", false, "1"},    {"4", "0.05", false, "0.1"},
        {"4", "abc", false, "0.1"}, {"4", "0.5", true, nullptr}, {"1", "1", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " " + c.period);
        // Each case connects a fresh window; the reset at the end destroys it so the next case
        // starts clean.
        openConnected(QString::fromLatin1(c.address));
        EXPECT_EQ(start(QString::fromLatin1(c.period)), c.starts);
        if (c.starts) {
            EXPECT_TRUE(waitCycles(1));
            EXPECT_TRUE(stop());
            EXPECT_TRUE(op_.messages().isEmpty());
        } else {
            // The case's message field "1" selects the one-second text; anything else selects the
            // tenth-of-a-second text.
            EXPECT_TRUE(showedOnly(op_, QLatin1String(c.message) == QLatin1String("1") ? perSecond : perTenth,
                                   QStringLiteral("Ошибка"), MessageIcon::Error));
            EXPECT_FALSE(window_->session().readingsRunning);
            EXPECT_TRUE(measurement().btnReadingsStart->isEnabled());
            EXPECT_FALSE(measurement().btnReadingsStop->isEnabled());
        }
        window_.reset();
    }
}

TEST_F(ReadingsWindowTest, ADeviceThatStopsAnsweringEndsTheReadings)
{
    MainWindow& window = openConnected(QStringLiteral("4"));
    ASSERT_TRUE(start(QStringLiteral("0.1")));
    ASSERT_TRUE(waitCycles(2));
    QSignalSpy finished(&readings(), &ReadingsActions::readingsFinished);
    // Silence is injected for address 4 eight times over, and the readings must end on their own
    // within the 10 s wait.
    for (int i = 0; i < 8; ++i) {
        bus()->injectFaultForAddress(4, sim::Fault{sim::FaultKind::Silence});
    }
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(finished.first().first().toBool()); // failed
    EXPECT_FALSE(window.session().readingsRunning);
    EXPECT_TRUE(measurement().btnReadingsStart->isEnabled());
    EXPECT_FALSE(measurement().btnReadingsStop->isEnabled());
    EXPECT_TRUE(op_.messageTexts().contains(QStringLiteral("Прибор не ответил")));
    bus()->clearFaults();
}

TEST_F(ReadingsWindowTest, TheBusyGuardOffersToStopTheReadings)
{
    MainWindow& window = openConnected(QStringLiteral("1"));
    ASSERT_TRUE(start(QStringLiteral("1")));
    ASSERT_TRUE(waitCycles(1));
    const QString question = QStringLiteral("Активен режим измерения, доступ к другим функцмям, а также выход из "
                                            "программы недоступны.\r\nОстановить измерение?");

    // No: nothing changes, the readings go on.
    op_.queueAnswer(false);
    find<QPushButton>("btnEEPROMRead")->click();
    ASSERT_EQ(op_.messages().size(), 1);
    EXPECT_EQ(op_.messages().first().text, question);
    EXPECT_TRUE(op_.messages().first().question);
    EXPECT_TRUE(window.session().readingsRunning);
    // Answering no starts no operation.
    EXPECT_FALSE(window.framing().isRunning());
    // The readings keep producing cycles after the "no".
    ASSERT_TRUE(waitCycles(1));

    // Yes: the readings stop first, then the read runs.
    op_.clear();
    op_.queueAnswer(true);
    QSignalSpy operation(&window.framing(), &OperationFraming::operationFinished);
    find<QPushButton>("btnEEPROMRead")->click();
    // Checked right after the click: the stop has already happened before the read's result
    // arrives.
    EXPECT_FALSE(window.session().readingsRunning);
    ASSERT_TRUE(operation.wait(10000));
    // The first argument of operationFinished is true when the EEPROM read succeeded.
    EXPECT_TRUE(operation.first().first().toBool());
}

TEST_F(ReadingsWindowTest, TheArchiveGetsTheHeaderAndOneRowPerCycle)
{
    MainWindow& window = openConnected(QStringLiteral("1")); // kind 0: two channels
    const QString path = dir_.filePath(QStringLiteral("archive.dat"));
    // Emitting applied directly bypasses the dialog. The settings given switch archiving on, as
    // the checkbox check below confirms.
    Q_EMIT window.archiveSettingsDialog()->applied(ArchiveSettings{path, false, true});
    ASSERT_TRUE(measurement().chbArchSost->isChecked());

    ASSERT_TRUE(start(QStringLiteral("1")));
    // While readings run, the status shows that archiving is on. After the stop it returns to the
    // read-OK text.
    EXPECT_EQ(window.statusPanels()->pnOK->text(), QStringLiteral("Архивация включена"));
    ASSERT_TRUE(waitCycles(2));
    ASSERT_TRUE(stop());
    const QStringList lastRow = readings().lastRow();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The archive is read as CP1251 text and split on CR LF line ends.
    const QStringList lines = fromCp1251(file.readAll()).split(QStringLiteral("\r\n"));
    ASSERT_GE(lines.size(), 5); // date, titles, two rows or more, and the end after the last CR LF
    // Columns are separated by three tabs: the time, one column per channel, and the device
    // temperature.
    EXPECT_EQ(lines.at(1), QStringLiteral("Time\t\t\tКанал 1\t\t\tКанал 2\t\t\tTdevice"));
    EXPECT_TRUE(lines.last().isEmpty());
    const QString lastLine = lines.at(lines.size() - 2);
    // SkipEmptyParts drops the empty fields between the triple tabs, so the cells compare
    // one-to-one with lastRow.
    EXPECT_EQ(lastLine.split(QLatin1Char('\t'), Qt::SkipEmptyParts), lastRow);
    EXPECT_EQ(lastRow.size(), 4); // time, two values, temperature
    EXPECT_EQ(window.statusPanels()->pnOK->text(), QStringLiteral("ОК, прочитано!"));
}

// The stop's last workbook save runs off the window thread, and still leaves
// the whole workbook and no journal.
TEST_F(ReadingsWindowTest, TheLastWorkbookSaveRunsOffTheWindowThread)
{
    MainWindow& window = openConnected(QStringLiteral("1"));
    const QString path = dir_.filePath(QStringLiteral("archive.xlsx"));
    Q_EMIT window.archiveSettingsDialog()->applied(ArchiveSettings{path, false, true});

    ASSERT_TRUE(start(QStringLiteral("1")));
    ASSERT_TRUE(waitCycles(2));
    ASSERT_TRUE(stop());

    // finishThread reports the thread that ran the final save, which must differ from the window's
    // thread.
    QThread* saver = readings().archive().finishThread();
    ASSERT_NE(saver, nullptr);
    EXPECT_NE(saver, window.thread());
    EXPECT_TRUE(QFileInfo(path).size() > 0);
    // No journal file left beside the workbook means the save ran to its end.
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".journal")));
    EXPECT_FALSE(readings().archive().isOpen());
    EXPECT_TRUE(op_.messages().isEmpty());
    EXPECT_EQ(window.statusPanels()->pnOK->text(), QStringLiteral("ОК, прочитано!"));
}

TEST_F(ReadingsWindowTest, DigitEditsTakeZeroToSixOnly)
{
    open();
    QLineEdit* edit = find<QLineEdit>("edNumCharsIzmerenie1");
    UpDown* upDown = measurement().updNumCharsIzmerenie[0];
    edit->setFocus();
    edit->selectAll();
    // With all text selected, only keys that keep the value within 0..6 are taken; "9", "x" and
    // "-" are dropped, leaving "2".
    QTest::keyClicks(edit, QStringLiteral("9x-2"));
    EXPECT_EQ(edit->text(), QStringLiteral("2"));
    EXPECT_EQ(upDown->value(), 2);
    // An empty edit sets the up-down to 0.
    QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(upDown->value(), 0);
    QTest::keyClicks(edit, QStringLiteral("6"));
    EXPECT_EQ(upDown->value(), 6);
}

} // namespace
