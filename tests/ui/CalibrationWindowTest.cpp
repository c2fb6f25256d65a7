// An ADC calibration run from the "Градуировка" tab in demo mode with short
// waits: the step list advances, a Cancel that is declined lets the run go
// on, and the run ends with the device's parameters restored.
#include "DemoWindowFixture.h"

#include "shell/DeviceSession.h"
#include "ui/pages/CalibratorActions.h"
#include "ui/services/OperationFraming.h"

#include <QTimer>

#include "device/MemoryAccess.h"
#include "sim/SimDevice.h"
#include "ui/MainMenu.h"
#include "ui/widgets/PageControl.h"

#include <QTabBar>

namespace velt::test {
namespace {

class CalibrationWindowTest : public DemoWindowFixture {
protected:
    // The factory-mode window with these settling times, connected to the
    // device at address 1 and to the calibrator.
    MainWindow& openWithCalibrator(const QByteArray& delays)
    {
        MainWindow& window = open({QStringLiteral("/mxa")}, delays);
        EXPECT_TRUE(connectTo(QStringLiteral("1")));
        window.demoLines()->calibratorBus->setWireTimeScale(0.0);
        QSignalSpy calibratorConnected(&window.calibratorActions(), &CalibratorActions::calibratorConnectFinished);
        page().btnConnectKALM->click();
        EXPECT_TRUE(calibratorConnected.wait(5000));
        EXPECT_TRUE(window.session().calibratorConnected);
        return window;
    }
};

TEST_F(CalibrationWindowTest, AdcRunWithADeclinedCancelEndsCalibrated)
{
    MainWindow& window =
        openWithCalibrator("[Delays]\r\nSettingTimeADC=200\r\nSettingTimeDAC=200\r\nTimeBetweenMeasurements=50\r\n");
    ASSERT_TRUE(window.session().calibratorConnected);
    op_.clear();

    // Cancel is pressed once while the 4 mA input is measured; the finish
    // question is declined.
    op_.queueAnswer(false);
    QTimer cancelWhenMeasuring;
    bool cancelled = false;
    QObject::connect(&cancelWhenMeasuring, &QTimer::timeout, [&] {
        if (!cancelled && op_.stepLog(QStringLiteral("ListBox1ACP")).contains(QStringLiteral("2:1"))) {
            cancelled = true;
            find<QPushButton>("btnCancelKalibrACP")->click();
        }
    });
    cancelWhenMeasuring.start(2);

    QSignalSpy finished(&window.framing(), &OperationFraming::operationFinished);
    find<QPushButton>("btnCalibrACP")->click();
    ASSERT_TRUE(finished.wait(60000));
    EXPECT_TRUE(cancelled);

    const QStringList texts = op_.messageTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Завершить градуировку?"))) << texts.join('|').toStdString();
    EXPECT_EQ(texts.last(), QStringLiteral("Прибор успешно прошёл градуировку!"));
    const QStringList steps = op_.stepLog(QStringLiteral("ListBox1ACP"));
    EXPECT_TRUE(steps.contains(QStringLiteral("5:2")));
    EXPECT_FALSE(window.session().run.procedureRunning());
    EXPECT_FALSE(window.session().restoreNeeded);
    EXPECT_TRUE(enabled("btnCalibrACP"));
    EXPECT_FALSE(enabled("btnCancelKalibrACP"));
    EXPECT_TRUE(op_.lines(QStringLiteral("MemoOtchetACP")).join('\n').contains(
        QStringLiteral("Восстановление исходных параметров прибора")));
}

// The ADC calibration runs under the procedure guard: while it runs, the
// window cannot be closed (close or "Файл → Выход") nor another page shown,
// and Cancel answered Yes ends the run with the device's memory as before.
TEST_F(CalibrationWindowTest, AdcRunKeepsTheWindowAndCancelRestoresTheDevice)
{
    MainWindow& window = openWithCalibrator(
        "[Delays]\r\nSettingTimeADC=3000\r\nSettingTimeDAC=200\r\nTimeBetweenMeasurements=50\r\n");
    ASSERT_TRUE(window.session().calibratorConnected);
    window.show();
    PageControl* pages = window.PageControl1();
    for (int i = 0; i < pages->count(); ++i) {
        if (pages->tabText(i) == QStringLiteral("Градуировка")) {
            pages->setCurrentIndex(i);
        }
    }
    const std::shared_ptr<sim::SimDevice> device = bus()->deviceAt(1);
    const QByteArray before = device->memory(SpaceParameters);
    op_.clear();
    op_.queueAnswer(true); // "Завершить градуировку?"

    // Once the device is prepared and the calibrator set to 4 mA: try to
    // leave, then press Cancel.
    QByteArray prepared;
    bool closeRefused = false;
    bool pageKept = false;
    QTimer whenPrepared;
    QObject::connect(&whenPrepared, &QTimer::timeout, [&] {
        if (!prepared.isEmpty() || !op_.stepLog(QStringLiteral("ListBox1ACP")).contains(QStringLiteral("1:1"))) {
            return;
        }
        prepared = device->memory(SpaceParameters);
        closeRefused = !window.close();
        window.menu().N4->trigger();
        const int shown = pages->currentIndex();
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(0).center());
        pageKept = pages->currentIndex() == shown;
        find<QPushButton>("btnCancelKalibrACP")->click();
    });
    whenPrepared.start(2);

    QSignalSpy closed(&window, &MainWindow::closed);
    QSignalSpy finished(&window.framing(), &OperationFraming::operationFinished);
    find<QPushButton>("btnCalibrACP")->click();
    ASSERT_TRUE(finished.wait(60000));
    whenPrepared.stop();

    ASSERT_FALSE(prepared.isEmpty());
    EXPECT_NE(prepared, before); // the run had changed the device
    EXPECT_TRUE(closeRefused);
    EXPECT_TRUE(pageKept);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(closed.count(), 0);
    const QStringList texts = op_.messageTexts();
    EXPECT_EQ(texts.count(QStringLiteral("Остановите градуировку!")), 2) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Для доступа к другим панелям необходимо завершить градуировку")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Завершить градуировку?")));
    EXPECT_FALSE(texts.contains(QStringLiteral("Прибор успешно прошёл градуировку!")));
    EXPECT_EQ(device->memory(SpaceParameters), before);
    EXPECT_FALSE(window.session().run.pagesLocked());
    EXPECT_TRUE(window.mayClose());
    QCoreApplication::processEvents(); // the run state's queued change
    EXPECT_FALSE(enabled("btnCancelKalibrACP"));
    EXPECT_TRUE(enabled("btnCalibrACP"));
}

} // namespace
} // namespace velt::test
