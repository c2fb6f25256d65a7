/*
 * Tests the main window's calibrator connection against the demo fixture's simulated calibrator
 * and its bus. The helper fills the address field, clicks the connect button and waits for
 * CalibratorActions::calibratorConnectFinished. One test checks a successful connect on SIM2.
 * Another checks three refusals: an out-of-range address, no answer, and a wrong model code. Each
 * refusal must show exactly one error and leave the session unconnected. A third test checks that
 * with messages disabled, success is reported on the button's caption instead.
 */
#include "DemoWindowFixture.h"

#include "sim/SimCalibrator.h"
#include "ui/pages/CalibratorActions.h"

#include <QComboBox>
#include <QTimer>

namespace velt::test {
namespace {

class CalibratorWindowTest : public DemoWindowFixture {
protected:
    sim::SimBus* calibratorBus() const { return window_->demoLines()->calibratorBus.get(); }
    sim::SimCalibrator* calibrator() const { return window_->demoLines()->calibrator.get(); }

    // Types the address into edAdresKALM, presses btnConnectKALM and waits for
    // the end of the connect (a refused click ends at once); nothing when no
    // connect ended.
    std::optional<bool> connectCalibrator(const QString& address, bool refused = false)
    {
        calibratorBus()->setWireTimeScale(0.0);
        page().edAdresKALM->setText(address);
        // The spy is created before the click so that a finish emitted while the click is still
        // being handled is caught too.
        QSignalSpy finished(&window_->calibratorActions(), &CalibratorActions::calibratorConnectFinished);
        page().btnConnectKALM->click();
        // A signal already caught skips the wait; a refused click is expected to emit nothing, so
        // it returns nothing at once instead of waiting five seconds.
        if (finished.isEmpty() && (refused || !finished.wait(5000))) {
            return std::nullopt;
        }
        // The first emission's first argument is the connect result.
        return finished.first().first().toBool();
    }
};

TEST_F(CalibratorWindowTest, ConnectsToTheSimulatedCalibratorOnSim2)
{
    MainWindow& window = open({QStringLiteral("/mxa")});
    EXPECT_EQ(page().cbPORTIKALM->currentText(), QStringLiteral("SIM2"));
    EXPECT_EQ(connectCalibrator(QStringLiteral("1")), std::optional<bool>(true));
    EXPECT_TRUE(showedOnly(op_, QStringLiteral("Связь установлена."), QStringLiteral("Установка связи"),
                           MessageIcon::Information));
    EXPECT_TRUE(window.session().calibratorConnected);
    EXPECT_EQ(window.session().calibratorModel, sim::kCalibratorModel7000);
    for (const char* name : {"btnConnect", "btnConnectKALM", "btnSearch"}) {
        EXPECT_TRUE(enabled(name)) << name;
    }
    EXPECT_EQ(op_.progress().last(), 0);
}

TEST_F(CalibratorWindowTest, RefusalsAreShownOnceAndLeaveTheCalibratorUnconnected)
{
    MainWindow& window = open({QStringLiteral("/mxa")});
    struct Case {
        const char* address;
        int model;
        QString text;
        QString caption;
        bool started;
    };
    // Only the address case is refused before anything starts, so only it expects no finish signal
    // and no bus traffic.
    const Case cases[] = {
        {"255", 15, QStringLiteral("Сетевой адрес КАЛМ должен лежать в пределах 0-254!"), QStringLiteral("Ошибка"),
         false},
        {"3", 15, QStringLiteral("КАЛМ не ответил."), QStringLiteral("Проверка связи"), true},
        {"1", 33,
         QStringLiteral("Данный прибор не относится к типам КАЛМ7000, КАЛМ390. Изменить тип можно в ini-файле."),
         QStringLiteral("Проверка типа прибора"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        op_.clear();
        // Cleared per case so that the request check below sees only this case's traffic.
        calibratorBus()->clearRequests();
        calibrator()->setModelCode(c.model);
        const auto connected = connectCalibrator(QString::fromLatin1(c.address), !c.started);
        EXPECT_EQ(connected.has_value(), c.started);
        EXPECT_FALSE(connected.value_or(false));
        EXPECT_TRUE(showedOnly(op_, c.text, c.caption, MessageIcon::Error));
        EXPECT_FALSE(window.session().calibratorConnected);
        // An empty request list proves the address range check rejects before any traffic reaches
        // the bus.
        EXPECT_EQ(calibratorBus()->requests().isEmpty(), !c.started);
        for (const char* name : {"btnConnect", "btnConnectKALM", "btnSearch"}) {
            EXPECT_TRUE(enabled(name)) << name;
        }
    }
}

TEST_F(CalibratorWindowTest, WithMessagesOffTheButtonSaysSo)
{
    MainWindow& window = open({QStringLiteral("/mxa")}, "[Interface]\r\nEnableMessages=0\r\n");
    EXPECT_EQ(connectCalibrator(QStringLiteral("1")), std::optional<bool>(true));
    EXPECT_TRUE(op_.messages().isEmpty());
    EXPECT_EQ(page().btnConnectKALM->text(), QStringLiteral("OK, установлена!"));
    // Along with the changed caption, the caption timer must have been started.
    EXPECT_TRUE(window.captionTimer()->isActive());
}

} // namespace
} // namespace velt::test
