// An ADC calibration run from the "Градуировка" tab in demo mode with short
// waits: the step list advances, a Cancel that is declined lets the run go
// on, and the run ends with the device's parameters restored.
#include "DemoWindowFixture.h"

#include "shell/DeviceSession.h"
#include "ui/pages/CalibratorActions.h"
#include "ui/services/OperationFraming.h"

#include <QTimer>

namespace velt::test {
namespace {

class CalibrationWindowTest : public DemoWindowFixture {};

TEST_F(CalibrationWindowTest, AdcRunWithADeclinedCancelEndsCalibrated)
{
    MainWindow& window = open({QStringLiteral("/mxa")}, "[Delays]\r\nSettingTimeADC=200\r\nSettingTimeDAC=200\r\n"
                                                         "TimeBetweenMeasurements=50\r\n");
    ASSERT_TRUE(connectTo(QStringLiteral("1")));
    window.demoLines()->calibratorBus->setWireTimeScale(0.0);
    QSignalSpy calibratorConnected(&window.calibratorActions(), &CalibratorActions::calibratorConnectFinished);
    page().btnConnectKALM->click();
    ASSERT_TRUE(calibratorConnected.wait(5000));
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
    EXPECT_FALSE(window.session().procedureRunning);
    EXPECT_FALSE(window.session().restoreNeeded);
    EXPECT_TRUE(enabled("btnCalibrACP"));
    EXPECT_FALSE(enabled("btnCancelKalibrACP"));
    EXPECT_TRUE(op_.lines(QStringLiteral("MemoOtchetACP")).join('\n').contains(
        QStringLiteral("Восстановление исходных параметров прибора")));
}

} // namespace
} // namespace velt::test
