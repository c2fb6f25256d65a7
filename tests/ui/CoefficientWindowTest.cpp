// The coefficient panels in the window against the simulated devices of the
// demonstration line: the read and write buttons in their framing, the
// success reports, the unsaved-change mark, the per-kind shape, and the
// manual correction while readings run.
#include "DemoWindowFixture.h"
#include "device/MemoryImage.h"
#include "ui/pages/CoefficientActions.h"
#include "ui/pages/MeasurementPage.h"
#include "ui/pages/ParametersPage.h"
#include "ui/pages/ReadingsActions.h"
#include "ui/pages/TreeMarks.h"
#include "ui/services/OperationFraming.h"
#include "ui/widgets/PageControl.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>
#include <optional>

using namespace velt;
using namespace velt::test;

namespace {

class CoefficientWindowTest : public DemoWindowFixture {
protected:
    // Addresses on the demonstration line: kind 0 at 1, kind 1 at 2, kind 2 at 4, kind 4 at 6.
    // Clicks a button and waits for the framed operation to end.
    bool clickAndWait(const char* button)
    {
        // The spy is created before the click because a framed operation may finish inside click()
        // itself; an emission made there is already in the list, which is why the wait below runs
        // only when the list is still empty.
        QSignalSpy finished(&window_->framing(), &OperationFraming::operationFinished);
        find<QAbstractButton>(button)->click();
        // Waits at most 10 s; a timeout records a non-fatal failure and returns false, so callers
        // wrapping this in ASSERT_TRUE stop the test there.
        if (finished.isEmpty() && !finished.wait(10000)) {
            ADD_FAILURE() << button << " did not end";
            return false;
        }
        // The result is the first argument of the first operationFinished emission, read as a
        // bool; any later emissions are ignored.
        return finished.first().first().toBool();
    }

    QString text(const char* edit) const { return find<QLineEdit>(edit)->text(); }
    // Returns a copy of the simulated device's memory(0) bytes, so a value taken before an
    // operation can be compared with one taken after it.
    QByteArray deviceMemory(int address) const { return bus()->deviceAt(address)->memory(0); }
    // The parameters tree whose nodes carry the unsaved-change mark that hasUnsavedMark looks for.
    QTreeWidget* tree() const { return window_->parametersPage()->TreeView1; }
};

TEST_F(CoefficientWindowTest, AdcReadFillsThePanelAndAWriteReachesTheDevice)
{
    MainWindow& window = openConnected(QStringLiteral("1"), false, {QStringLiteral("/mxa")}); // kind 0
    // Snapshot of device 1 taken before the read; the panel is expected to show the values decoded
    // from it for family "1".
    const QByteArray memory = deviceMemory(1);
    ASSERT_TRUE(clickAndWait("btnGradACPRead"));
    EXPECT_TRUE(showedOnly(op_, QStringLiteral("OK, прочитано!"), QStringLiteral("Чтение параметров градуировки АЦП"),
                           MessageIcon::Information));
    // fieldValue gives an optional that is dereferenced directly, so the field must exist for this
    // kind and family; index 2 matches the edit with suffix 2.
    EXPECT_EQ(text("edNullDreyf2"), QString::number(*fieldValue(memory, DeviceKind::TwoChannel, "1", "NullDreyf", 2)));
    EXPECT_EQ(text("edScaleCorrT1"),
              QString::number(*fieldValue(memory, DeviceKind::TwoChannel, "1", "ScaleCorrT1", 1)));
    EXPECT_TRUE(enabled("btnGradACPWrite"));

    // Typing marks the node; a successful write clears the mark.
    QLineEdit* edit = find<QLineEdit>("edScaleCorr2");
    // Cleared and then typed key by key, so the edit's validator and change handling run as they
    // would for a person; this is what sets the mark on the node.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("12345"));
    EXPECT_TRUE(hasUnsavedMark(tree(), QStringLiteral("Градуировка АЦП")));
    // With messages off, a success is reported by the button's own text and font (checked below)
    // instead of a message box.
    find<QAction>("mnuMessages")->trigger(); // captions instead of message boxes
    ASSERT_FALSE(window.messagesEnabled());
    // Emptied so the check after the write sees only what the write produced.
    op_.clear();
    ASSERT_TRUE(clickAndWait("btnGradACPWrite"));
    EXPECT_TRUE(op_.messages().isEmpty());
    EXPECT_EQ(find<QAbstractButton>("btnGradACPWrite")->text(), QStringLiteral("OK, записано!"));
    EXPECT_EQ(find<QAbstractButton>("btnGradACPWrite")->font().pointSize(), 13);
    EXPECT_FALSE(hasUnsavedMark(tree(), QStringLiteral("Градуировка АЦП")));
    // Read again from the device, not from the earlier snapshot: 12345 typed into the channel 2
    // edit is now stored in ScaleCorr channel 2.
    EXPECT_EQ(*fieldValue(deviceMemory(1), DeviceKind::TwoChannel, "1", "ScaleCorr", 2), 12345.0);
}

TEST_F(CoefficientWindowTest, ARefusedValueKeepsTheMarkAndSendsNothing)
{
    MainWindow& window = openConnected(QStringLiteral("2"), false, {QStringLiteral("/mxa")}); // kind 1
    // The window is shown and made active so that the focus check after the refused write can
    // pass; a hidden window gives focus to no widget.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // findItems searches the whole tree; value(0) takes the first node with that caption, or null
    // if there is none.
    window.parametersPage()->TreeView1->setCurrentItem(
        tree()->findItems(QStringLiteral("Градуировка АЦП"), Qt::MatchRecursive).value(0));
    ASSERT_TRUE(clickAndWait("btnGradACPRead"));
    QLineEdit* edit = find<QLineEdit>("edNullDreyf3");
    edit->clear();
    // 40000 lies above the 0-32767 range the refusal message names, so the write must stop before
    // anything is sent.
    QTest::keyClicks(edit, QStringLiteral("40000"));
    const QByteArray before = deviceMemory(2);
    op_.clear();
    // The framing still ends, but operationFinished reports false.
    EXPECT_FALSE(clickAndWait("btnGradACPWrite"));
    EXPECT_TRUE(showedOnly(op_, QStringLiteral("Смещение нуля для 3 канала должно лежать в пределах 0-32767!"),
                           QStringLiteral("Ошибка"), MessageIcon::Error));
    // The whole memory image is compared, so any byte sent to the device would fail this.
    EXPECT_EQ(deviceMemory(2), before);
    EXPECT_TRUE(edit->hasFocus()); // the refused value takes the focus
    EXPECT_TRUE(hasUnsavedMark(tree(), QStringLiteral("Градуировка АЦП")));
    EXPECT_TRUE(enabled("btnGradACPRead"));
    EXPECT_TRUE(enabled("btnGradACPWrite"));

    // A whole-memory read clears the mark and shows the device's value again.
    ASSERT_TRUE(clickAndWait("btnEEPROMRead"));
    EXPECT_FALSE(hasUnsavedMark(tree(), QStringLiteral("Градуировка АЦП")));
    // Compared with the snapshot from before the refused write, decoded for family "4", channel 3:
    // the device still holds its old value.
    EXPECT_EQ(text("edNullDreyf3"), QString::number(*fieldValue(before, DeviceKind::FourChannel, "4", "NullDreyf", 3)));
}

TEST_F(CoefficientWindowTest, DacAndTemperaturePagesReadAndWriteOnTheOneInputTwoOutputConverter)
{
    // Address 6 is the one-input, two-output kind; its fields decode with family "7".
    openConnected(QStringLiteral("6"), false, {QStringLiteral("/mxa")}); // kind 4
    ASSERT_TRUE(clickAndWait("btnGradCapRead2"));
    // Only the caption of the first recorded message is checked here, not its text or icon.
    EXPECT_EQ(op_.messages().value(0).caption, QStringLiteral("Чтение параметров градуировки ЦАП"));
    find<QLineEdit>("ed420MasKoef2")->setText(QStringLiteral("65535"));
    ASSERT_TRUE(clickAndWait("btnGradCapWrite2"));
    EXPECT_EQ(*fieldValue(deviceMemory(6), DeviceKind::OneChannel12, "7", "MasKoef420", 2), 65535.0);

    ASSERT_TRUE(clickAndWait("btnTGradRead"));
    find<QLineEdit>("edAdcK1")->setText(QStringLiteral("-99"));
    // Cleared so showedOnly sees only the temperature write's report.
    op_.clear();
    ASSERT_TRUE(clickAndWait("btnTGradWrite"));
    EXPECT_TRUE(showedOnly(op_, QStringLiteral("OK, записано!"),
                           QStringLiteral("Запись параметров корректировки температуры"), MessageIcon::Information));
    // AdcK1 field 1 holds the negative value typed, so this cell stores signed numbers.
    EXPECT_EQ(*fieldValue(deviceMemory(6), DeviceKind::OneChannel12, "7", "AdcK1", 1), -99.0);
}

// While a procedure runs no success is reported, except the DAC read's
// caption on its button.
TEST_F(CoefficientWindowTest, WhileAProcedureRunsOnlyTheDacReadShowsItsCaption)
{
    MainWindow& window = openConnected(QStringLiteral("1"), false, {QStringLiteral("/mxa")});
    ASSERT_TRUE(window.messagesEnabled());
    // Held in an optional so that the guard can be released explicitly with reset() at the end;
    // while it lives the session counts a DAC calibration as running.
    std::optional<RunGuard> run(std::in_place, window.session().run, GuardedRun::DacCalibration);
    ASSERT_TRUE(enabled("btnGradCapRead1"));
    // The return value is ignored: only the caption and the filled edits matter here.
    clickAndWait("btnGradCapRead1");
    EXPECT_EQ(find<QAbstractButton>("btnGradCapRead1")->text(), QStringLiteral("OK, прочитано!"));
    EXPECT_FALSE(text("ed05MasKoef1").isEmpty());
    clickAndWait("btnGradACPRead");
    // The ADC read keeps its plain button text although it read data, as the filled edit below
    // shows.
    EXPECT_EQ(find<QAbstractButton>("btnGradACPRead")->text(), QStringLiteral("Прочитать"));
    EXPECT_FALSE(text("edNullDreyf1").isEmpty());
    // No message box either, though messages are enabled: a running procedure suppresses them.
    EXPECT_TRUE(op_.messages().isEmpty());
    run.reset();
}

// Which channel groups, pages and labels each kind shows.
TEST_F(CoefficientWindowTest, PanelsTakeTheShapeOfEachKind)
{
    // Opened without a connection; applyKind is called directly for each case.
    MainWindow& window = open({QStringLiteral("/mxa")});
    // adcGroups and dacPages count the visible numbered groups and tabs from 1; k1 is the expected
    // text of lbK1; manual says whether the manual-correction group shows.
    struct Case {
        DeviceKind kind;
        int adcGroups;
        int dacPages;
        bool temperatureGroup;
        bool secondScale;
        const char* k1;
        bool manual;
    };
    const Case cases[] = {
        {DeviceKind::TwoChannel, 2, 2, true, false, "АЦП Ka", false},
        {DeviceKind::FourChannel, 4, 4, false, false, "АЦП Ka", false},
        {DeviceKind::OneChannel11, 1, 1, true, true, "АЦП K1", true},
        {DeviceKind::Indicator, 1, 0, true, true, "АЦП K1", true},
        {DeviceKind::OneChannel12, 1, 2, true, true, "АЦП K1", true},
    };
    PageControl* pages = window.parametersPage()->pcCAPGrad;
    for (const Case& c : cases) {
        // All cases share one window, so each case also checks that the previous kind's shape is
        // fully replaced.
        window.coefficientActions().panels().applyKind(c.kind, QString());
        for (int n = 1; n <= 4; ++n) {
            const QByteArray number = QByteArray::number(n);
            // Group n is visible exactly when n <= adcGroups; for OneChannel11 (adcGroups 1) only
            // gbADCGrad1 shows and groups 2 to 4 are hidden.
            EXPECT_EQ(!hidden(("gbADCGrad" + number).constData()), n <= c.adcGroups) << toInt(c.kind) << n;
            // The same rule for the DAC tabs; the Indicator has dacPages 0, so all four tabs are
            // hidden for it.
            EXPECT_EQ(pages->isTabVisible(pages->indexOfPage(QStringLiteral("tsCAPGrad") + QString::number(n))),
                      n <= c.dacPages)
                << toInt(c.kind) << n;
        }
        EXPECT_EQ(!hidden("gbTdevice"), c.temperatureGroup) << toInt(c.kind);
        EXPECT_EQ(!hidden("edScaleCorrT2"), c.secondScale) << toInt(c.kind);
        // The first scale label gets its number only when the second scale edit is shown too.
        EXPECT_EQ(find<QLabel>("lbScaleCorrT1")->text(),
                  c.secondScale ? QStringLiteral("Масштаб 1") : QStringLiteral("Масштаб"));
        EXPECT_EQ(find<QLabel>("lbK1")->text(), QString::fromUtf8(c.k1));
        EXPECT_EQ(!hidden("gbManualCorrection"), c.manual) << toInt(c.kind);
    }
}

// What typing leaves in the coefficient edits of each kind: signed whole
// numbers in the 16-bit and byte cells, digits alone in the DAC cells, reals
// with the locale's separator in the ADC cells of the one-channel kinds; a
// kind change switches the ADC edits back.
TEST_F(CoefficientWindowTest, EachCoefficientEditTakesTheNumbersOfItsCell)
{
    MainWindow& window = open({QStringLiteral("/mxa")});
    // Expected texts are built with the locale's own separator so the cases hold under any locale.
    const QString dp = QLocale().decimalPoint();
    struct Case {
        DeviceKind kind;
        const char* edit;
        const char* typed;
        QString expected;
    };
    // Traces: "-1.5E2x" in a one-channel ADC edit keeps the sign, turns the dot into the
    // separator, lowercases E and drops x; the same edit under TwoChannel drops the dot and e,
    // leaving "-15"; the DAC edit "-12.3a" also loses its sign, leaving "123"; "0,25" takes the
    // locale separator.
    const Case cases[] = {
        {DeviceKind::OneChannel11, "edNullDreyf1", "-1.5E2x", QStringLiteral("-1") + dp + QStringLiteral("5e2")},
        {DeviceKind::OneChannel12, "edScaleCorr1", "0,25", QStringLiteral("0") + dp + QStringLiteral("25")},
        {DeviceKind::TwoChannel, "edNullDreyf1", "-1.5e", QStringLiteral("-15")},
        {DeviceKind::FourChannel, "edScaleCorr4", "-3.2", QStringLiteral("-32")},
        {DeviceKind::TwoChannel, "ed05NullDreif1", "-12.3a", QStringLiteral("123")},
        {DeviceKind::OneChannel12, "ed420MasKoef2", "-65535", QStringLiteral("65535")},
        {DeviceKind::Indicator, "edScaleCorrT2", "-9.9", QStringLiteral("-99")},
        {DeviceKind::TwoChannel, "edGradTpart", "-25.5e", QStringLiteral("-255")},
        {DeviceKind::OneChannel11, "edManualScaleFactor", "-7e.1", QStringLiteral("-71")},
    };
    // Order matters: the TwoChannel edNullDreyf1 case follows one-channel kinds, so it checks that
    // the ADC edits return to whole numbers.
    for (const Case& c : cases) {
        window.coefficientActions().panels().applyKind(c.kind, QString());
        auto* edit = find<QLineEdit>(c.edit);
        // Cleared first so the text holds only what the keystrokes left.
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), c.expected) << toInt(c.kind) << " " << c.edit;
    }
}

// Adds starting and stopping continuous readings on the measurement page, so manual correction can
// be tried while readings run.
class ManualCorrectionDuringReadings : public CoefficientWindowTest {
protected:
    MeasurementPage& measurement() const { return *window_->measurementPage(); }

    bool startReadings()
    {
        measurement().edFd->setText(QStringLiteral("0.2"));
        // As in clickAndWait, the spy exists before the click; the && stops before first() is
        // called on an empty list when the wait times out, and the first argument of startFinished
        // must be true.
        QSignalSpy started(&window_->readingsActions(), &ReadingsActions::startFinished);
        measurement().btnReadingsStart->click();
        return (!started.isEmpty() || started.wait(10000)) && started.first().first().toBool();
    }
    bool stopReadings()
    {
        QSignalSpy finished(&window_->readingsActions(), &ReadingsActions::readingsFinished);
        measurement().btnReadingsStop->click();
        // Only checks that readingsFinished arrived within 10 s; its arguments are not looked at.
        return !finished.isEmpty() || finished.wait(10000);
    }
};

// The write returns at once with Read disabled; the next cycle writes the
// segment; then Read comes back and the caption says it was written.
TEST_F(ManualCorrectionDuringReadings, AWriteIsServedByTheNextCycle)
{
    MainWindow& window = openConnected(QStringLiteral("4"), false, {QStringLiteral("/mxa")}); // kind 2
    // Read once before readings start, while the ordinary framed path is still used.
    ASSERT_TRUE(clickAndWait("btnManualCalibrationRead"));
    ASSERT_TRUE(startReadings());
    CoefficientActions& actions = window.coefficientActions();
    // Created before any queued action so both serves land in it: first() is the write, last() the
    // read.
    QSignalSpy served(&actions, &CoefficientActions::queuedManualServed);

    find<QLineEdit>("edManualScaleFactor")->setText(QStringLiteral("-7"));
    find<QLineEdit>("edManualNullDreyf")->setText(QStringLiteral("12"));
    op_.clear();
    // A plain click: the queued write returns at once and does not go through the framing that
    // clickAndWait waits for.
    find<QAbstractButton>("btnManualCalibrationWrite")->click();
    EXPECT_TRUE(actions.manualWritePending());
    EXPECT_FALSE(enabled("btnManualCalibrationRead"));
    EXPECT_TRUE(op_.messages().isEmpty()); // no busy-guard question
    // Still 0 in the device: at this point the values are only queued.
    EXPECT_EQ(*fieldValue(deviceMemory(4), DeviceKind::OneChannel11, "6", "ManualScaleFactor", 1), 0.0);

    ASSERT_TRUE(served.wait(10000));
    // The write is served with arguments true, true; the read further on gives false, true, so the
    // first argument tells which of the two was served.
    EXPECT_EQ(served.first(), (QList<QVariant>{true, true}));
    EXPECT_EQ(*fieldValue(deviceMemory(4), DeviceKind::OneChannel11, "6", "ManualScaleFactor", 1), -7.0);
    EXPECT_EQ(*fieldValue(deviceMemory(4), DeviceKind::OneChannel11, "6", "ManualNullDreyf", 1), 12.0);
    EXPECT_TRUE(enabled("btnManualCalibrationRead"));
    EXPECT_EQ(find<QAbstractButton>("btnManualCalibrationWrite")->text(), QStringLiteral("OK, записано!"));
    EXPECT_TRUE(window.session().readingsRunning); // the readings went on

    // A queued read disables Write until it is served, and shows the device's values.
    find<QLineEdit>("edManualNullDreyf")->setText(QStringLiteral("0"));
    find<QAbstractButton>("btnManualCalibrationRead")->click();
    EXPECT_TRUE(actions.manualReadPending());
    EXPECT_FALSE(enabled("btnManualCalibrationWrite"));
    // wait() waits for a new emission, so this is the read's serve, not the write's already
    // recorded one.
    ASSERT_TRUE(served.wait(10000));
    EXPECT_EQ(served.last(), (QList<QVariant>{false, true}));
    EXPECT_EQ(text("edManualNullDreyf"), QStringLiteral("12"));
    EXPECT_TRUE(enabled("btnManualCalibrationWrite"));
    EXPECT_TRUE(op_.messages().isEmpty());
    // Readings are stopped before the test ends, so no cycle is left running.
    ASSERT_TRUE(stopReadings());
}

TEST_F(ManualCorrectionDuringReadings, ARefusedValueIsNotQueued)
{
    MainWindow& window = openConnected(QStringLiteral("4"), false, {QStringLiteral("/mxa")});
    ASSERT_TRUE(clickAndWait("btnManualCalibrationRead"));
    ASSERT_TRUE(startReadings());
    // 100 lies outside the -99..99 range the refusal message names.
    find<QLineEdit>("edManualNullDreyf")->setText(QStringLiteral("100"));
    op_.clear();
    find<QAbstractButton>("btnManualCalibrationWrite")->click();
    EXPECT_TRUE(showedOnly(op_, QStringLiteral("Смещение нуля ручной коррекции должно лежать в пределах -99..99!"),
                           QStringLiteral("Ошибка"), MessageIcon::Error));
    // Nothing queued: Read stays enabled, unlike after a queued write.
    EXPECT_FALSE(window.coefficientActions().manualWritePending());
    EXPECT_TRUE(enabled("btnManualCalibrationRead"));
    ASSERT_TRUE(stopReadings());
}

} // namespace
