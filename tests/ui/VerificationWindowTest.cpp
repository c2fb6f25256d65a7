/*
 * Runs the verification and acceptance procedures on the "Поверка" page against the demo simulator
 * in factory mode. The fixture connects both the converter and the calibrator and shortens the
 * waits through kShortWaits. runFrom clicks a start button and waits on
 * VerificationActions::runFinished for the run's result. Tests then read error fields, operator
 * messages and step lists, check that the page unlocks afterwards and write a report. They also
 * check how the channel group's title and radio buttons follow the chosen modes and configuration.
 */
#include "DemoWindowFixture.h"

#include "sim/SimBench.h"
#include "shell/TextCodec.h"
#include "ui/pages/CalibratorActions.h"
#include "ui/pages/VerificationActions.h"
#include "ui/dialogs/VerificationModesDialog.h"
#include "ui/widgets/PageControl.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace velt::test {
namespace {

// The "Поверка" page in factory demo mode with short waits: the two-channel
// converter at address 1, channel 1 on the bench.
class VerificationWindowTest : public DemoWindowFixture {
protected:
    // Waits of 30 ms and 10 ms between measurements keep a full run within the test's time limits.
    static constexpr const char* kShortWaits = "[Delays]\r\nSettingTimeADC=30\r\nSettingTimeDAC=30\r\n"
                                               "SettingTimeDACMode=30\r\nTimeBetweenMeasurements=10\r\n";

    bool connectBoth()
    {
        // If the device at address 1 does not connect, the calibrator is not tried.
        if (!connectTo(QStringLiteral("1"))) {
            return false;
        }
        window_->demoLines()->calibratorBus->setWireTimeScale(0.0);
        // The spy is made before the click so that a signal emitted during click() is not missed.
        QSignalSpy calibrator(&window_->calibratorActions(), &CalibratorActions::calibratorConnectFinished);
        page().btnConnectKALM->click();
        // isEmpty is checked first because the signal may already have come. The first argument of
        // the first emission is the connect result.
        return (!calibrator.isEmpty() || calibrator.wait(5000)) && calibrator.first().first().toBool();
    }

    // Presses the page's start button; the run's end (evaluated or not), or
    // nothing when no run ended in time.
    std::optional<bool> runFrom(const char* button)
    {
        // Clearing the log makes the messages and verdicts read afterwards belong to this run
        // only.
        op_.clear();
        QSignalSpy finished(&window_->verificationActions(), &VerificationActions::runFinished);
        find<QPushButton>(button)->click();
        // At most sixty seconds are allowed, and std::nullopt tells a timeout apart from a run
        // that ended false.
        if (finished.isEmpty() && !finished.wait(60000)) {
            return std::nullopt;
        }
        return finished.first().first().toBool();
    }

    // Reads a line edit anywhere in the window by its object name.
    QString fieldText(const QString& name) const { return findControl<QLineEdit>(window_.get(), name)->text(); }
};

TEST_F(VerificationWindowTest, VerifiesAndAcceptsTheSimulatedDeviceAndSavesTheReport)
{
    MainWindow& window = open({QStringLiteral("/mxa")}, kShortWaits);
    ASSERT_TRUE(connectBoth());
    ASSERT_TRUE(window.demoLines()->bench->tune(bus()->deviceAt(1)));
    // No report before a run.
    EXPECT_FALSE(enabled("btnOtchet"));
    EXPECT_FALSE(enabled("btnOtchetOTK"));

    ASSERT_EQ(runFrom("btnPoverka"), std::optional<bool>(true)) << op_.messageTexts().join(" | ").toStdString();
    // The status bar showed the run's steps and reads as idle again.
    EXPECT_EQ(window.statusPanels()->pnOK->text(), QStringLiteral("ОК, прочитано!"));
    EXPECT_TRUE(window.statusPanels()->stepText().isEmpty());
    for (const char* field : {"edRelError1ACP", "edRelError1CAP15", "edRelError1CAP020", "edRelError1CAP420"}) {
        const QString text = fieldText(QString::fromLatin1(field));
        // The prefix is built from the current locale's decimal point rather than a fixed '.'.
        EXPECT_TRUE(text.startsWith(QStringLiteral("0") + QLocale().decimalPoint() + QStringLiteral("00")) && text.endsWith(QLatin1Char('%'))) << field << " " << text.toStdString();
        // op_ records the verdict given to each field, and each of channel 1's fields must be
        // judged as passing.
        EXPECT_EQ(op_.judged(QString::fromLatin1(field)), true) << field;
    }
    // Channel 2 was not verified, so its field shows "--".
    EXPECT_EQ(fieldText(QStringLiteral("edRelError2ACP")), QStringLiteral("--"));
    EXPECT_EQ(op_.messages().last().caption, QStringLiteral("Результаты проверки"));
    // The grade 0.05 is formatted through the locale, while the coefficient text is fixed with a
    // dot.
    EXPECT_TRUE(op_.messages().last().text.startsWith(QStringLiteral("Класс точности ") + QLocale().toString(0.05) +
                                                                QStringLiteral(", коэффициент 0.7\r\n")));
    // This run lists seven steps, and the acceptance run below lists eight.
    EXPECT_EQ(op_.steps(QStringLiteral("ListBoxPoverka")).size(), 7);
    EXPECT_FALSE(window.session().run.pagesLocked());
    EXPECT_TRUE(window.mayLeavePage());
    EXPECT_TRUE(enabled("btnOtchet"));
    EXPECT_TRUE(enabled("btnPoverka"));

    // The report: ".rep" appended under the report filter, the fields as shown.
    const QString chosen = dir_.filePath(QStringLiteral("otchet"));
    // The file dialog is replaced by a function that returns the path and true, and ".rep" is
    // expected to be appended to that path.
    window.verificationActions().chooseReportFile = [chosen] { return std::pair{chosen, true}; };
    find<QPushButton>("btnOtchet")->click();
    QFile report(chosen + QStringLiteral(".rep"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    const QStringList lines = fromCp1251(report.readAll()).split(QStringLiteral("\r\n"));
    // The file splits on CRLF into eight pieces: index 5 holds channel 1's four fields and index 6
    // channel 2's, separated by double tabs.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines.at(5), QStringList({fieldText("edRelError1ACP"), fieldText("edRelError1CAP15"),
                                        fieldText("edRelError1CAP020"), fieldText("edRelError1CAP420")})
                               .join(QStringLiteral("\t\t")));
    EXPECT_EQ(lines.at(6), QStringLiteral("--\t\t--\t\t--\t\t--"));
    // Saving the report disables its button.
    EXPECT_FALSE(enabled("btnOtchet"));

    // The acceptance run on the same device and channel.
    ASSERT_EQ(runFrom("btnOTK"), std::optional<bool>(true)) << op_.messageTexts().join(" | ").toStdString();
    EXPECT_TRUE(fieldText(QStringLiteral("edRelError1CAP020OTK")).endsWith(QLatin1Char('%')));
    EXPECT_EQ(op_.steps(QStringLiteral("ListBoxOTK")).size(), 8);
    EXPECT_FALSE(window.session().run.pagesLocked());
    // The acceptance page's "Завод. уст." is back after the run.
    EXPECT_TRUE(enabled("btnFactorySettingsOTK"));
    EXPECT_TRUE(enabled("btnFactorySettings"));
}

// Before any run the channel group follows the modes of the settings, and
// each channel's number sits right against its own error field.
TEST_F(VerificationWindowTest, ThePageStartsAsItsModesSayWithNumbersBesideTheirFields)
{
    open({QStringLiteral("/mxa")}, kShortWaits);
    // With the default modes, which include DAC modes, the group names outputs.
    EXPECT_EQ(find<QGroupBox>("gbChanalPoverka")->title(), QStringLiteral("Выходной"));
    // The page is made current and the window shown so that the widget geometries are laid out.
    window_->PageControl1()->setCurrentIndex(window_->PageControl1()->indexOfPage(QStringLiteral("tsPoverka")));
    window_->show();
    QCoreApplication::processEvents();
    const char* const columns[] = {"ACP", "CAP15", "CAP020", "CAP420"};
    // column starts at 1 so that every field has a previous column to compare with, and only
    // channels 1 and 2 are checked.
    for (int column = 1; column < 4; ++column) {
        for (int channel = 1; channel <= 2; ++channel) {
            const auto name = [channel](const char* stem, const char* tail) {
                return QStringLiteral("%1%2%3").arg(QLatin1String(stem)).arg(channel).arg(QLatin1String(tail));
            };
            const QRect label = findControl<QLabel>(window_.get(), name("lbRelError", columns[column]))->geometry();
            const QRect own = findControl<QLineEdit>(window_.get(), name("edRelError", columns[column]))->geometry();
            const QRect before =
                findControl<QLineEdit>(window_.get(), name("edRelError", columns[column - 1]))->geometry();
            // Each label's gap to its own field must be smaller than its gap to the field on its
            // left.
            EXPECT_LT(own.left() - label.right(), label.left() - before.right()) << columns[column] << channel;
        }
    }
    // The first window is destroyed before the second open.
    window_.reset();

    // With all three DAC modes off only measurement is left, so the group names inputs.
    open({QStringLiteral("/mxa")}, QByteArray(kShortWaits) +
                                       "[Param]\r\nVerificationADCDAC05Mode=0\r\nVerificationADCDAC020Mode=0\r\n"
                                       "VerificationADCDAC420Mode=0\r\n");
    EXPECT_EQ(find<QGroupBox>("gbChanalPoverka")->title(), QStringLiteral("Входной"));
}

TEST_F(VerificationWindowTest, InvalidCalibrationVoltageRefusesBeforeThePageLocks)
{
    // CalibPointMin=abc is not a number, so the run must be refused before the pages lock.
    MainWindow& window =
        open({QStringLiteral("/mxa")}, QByteArray(kShortWaits) + "[ADCCalibrCoef]\r\nCalibPointMin=abc\r\n");
    ASSERT_TRUE(connectBoth());
    op_.clear();
    find<QPushButton>("btnPoverka")->click();
    // The short wait lets any queued start of the run happen before the checks.
    QTest::qWait(50);
    EXPECT_TRUE(showedOnly(op_,
                           QStringLiteral("Занчение нижней калибровочной точки не является числом!\r\nИзмените значение "
                                          "параметра \"CalibPointMin\" в ini-файле и перезагрузите программу."),
                           QStringLiteral("Ошибка"), MessageIcon::Error));
    EXPECT_FALSE(window.session().run.pagesLocked());
    EXPECT_FALSE(window.session().run.procedureRunning());
    EXPECT_TRUE(window.mayLeavePage());
    EXPECT_TRUE(window.mayClose());
    EXPECT_TRUE(enabled("btnPoverka"));
}

// The channel group names outputs while a DAC mode is verified; with only
// the measuring mode it offers the inputs the "2 - 4" configuration uses.
TEST_F(VerificationWindowTest, ChannelGroupFollowsTheModesAndTheConfiguration)
{
    open({QStringLiteral("/mxa")}, kShortWaits);
    ASSERT_TRUE(connectTo(QStringLiteral("3")));
    // The 2-4 configuration is chosen before any modes are applied.
    find<QRadioButton>("rb24")->click();
    auto* dialog = window_->findChild<VerificationModesDialog*>();
    ASSERT_NE(dialog, nullptr);
    auto* group = find<QGroupBox>("gbChanalPoverka");

    const VerificationModes measuringOnly{true, false, false, false};
    // Emitting applied directly sends the modes as if Apply had been pressed, without setting the
    // dialog's check boxes.
    Q_EMIT dialog->applied(measuringOnly);
    EXPECT_EQ(group->title(), QStringLiteral("Входной"));
    EXPECT_TRUE(find<QRadioButton>("rbChanal2Poverka")->isEnabled());
    // With measurement only, channel 2 stays enabled while channels 3 and 4 are disabled.
    EXPECT_FALSE(find<QRadioButton>("rbChanal3Poverka")->isEnabled());
    EXPECT_FALSE(find<QRadioButton>("rbChanal4Poverka")->isEnabled());

    VerificationModes withOutput = measuringOnly;
    withOutput.range420 = true;
    // Adding the 4-20 mA range makes the group name outputs and enables channel 4.
    Q_EMIT dialog->applied(withOutput);
    EXPECT_EQ(group->title(), QStringLiteral("Выходной"));
    EXPECT_TRUE(find<QRadioButton>("rbChanal4Poverka")->isEnabled());
}

} // namespace
} // namespace velt::test
