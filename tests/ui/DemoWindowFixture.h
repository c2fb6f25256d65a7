#pragma once

#include "shell/QtPrinters.h"
#include "sim/SimBus.h"
#include "support/ScriptedOperator.h"
#include "ui/DemoMode.h"
#include "ui/MainWindow.h"
#include "ui/pages/ConnectionActions.h"
#include "ui/pages/ConnectionPage.h"
#include "ui/services/OperationFraming.h"
#include "ui/services/WindowOperator.h"
#include "ui/widgets/StatusPanels.h"
#include "ui/widgets/Widgets.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace velt::test {

// Records messages and questions as the scripted operator does (no dialog
// opens) and passes every other call on to the window's own controls, so a
// test sees the real window state and the exact texts of the messages.
class WindowRecordingOperator : public ScriptedOperator {
public:
    void attach(WindowOperator* target) { target_ = target; }

    void setProgress(int percent) override
    {
        ScriptedOperator::setProgress(percent);
        if (WindowOperator* t = target_) {
            t->setProgress(percent);
        }
    }
    void setEnabled(const QString& objectName, bool enabled) override
    {
        ScriptedOperator::setEnabled(objectName, enabled);
        if (WindowOperator* t = target_) {
            t->setEnabled(objectName, enabled);
        }
    }
    void setText(const QString& objectName, const QString& text) override
    {
        ScriptedOperator::setText(objectName, text);
        if (WindowOperator* t = target_) {
            t->setText(objectName, text);
        }
    }
    void setCaption(const QString& objectName, const QString& text, int pointSize) override
    {
        ScriptedOperator::setCaption(objectName, text, pointSize);
        if (WindowOperator* t = target_) {
            t->setCaption(objectName, text, pointSize);
        }
    }
    void setVisible(const QString& objectName, bool visible) override
    {
        ScriptedOperator::setVisible(objectName, visible);
        if (WindowOperator* t = target_) {
            t->setVisible(objectName, visible);
        }
    }

private:
    std::atomic<WindowOperator*> target_{nullptr};
};

// A window in demonstration mode: "SIM1" carries one simulated device of
// every kind at 9600 bit/s (addresses 1 to 6), with a one-channel type code
// of its own so that every kind is told apart, and an instant wire.
class DemoWindowFixture : public ::testing::Test {
protected:
    static constexpr const char* kSettings = "[Connection]\r\n"
                                             "Port=SIM1\r\n"
                                             "Speed=9600\r\n"
                                             "Address=1\r\n"
                                             "DeviceTypeVELT4Chanel=42\r\n"
                                             "DeviceTypeVELT2Chanel=49\r\n"
                                             "DeviceTypeVELT1Chanel=51\r\n"
                                             "DelayBetweenCommands=0\r\n";

    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Opens the window with these arguments and extra settings lines.
    MainWindow& open(const QStringList& arguments = {}, const QByteArray& extraSettings = {})
    {
        return openOn(QByteArray(kSettings) + extraSettings, arguments);
    }

    // Opens the window on a settings file of these contents.
    MainWindow& openOn(const QByteArray& settings, const QStringList& arguments = {})
    {
        const QString path = dir_.filePath(QStringLiteral("VELT_ORN.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(settings);
        file.close();

        // "/mxa" counts only as the first argument.
        QStringList args{QStringLiteral("velt-orn")};
        args << arguments << QStringLiteral("--demo") << QStringLiteral("--settings") << path;
        window_ = std::make_unique<MainWindow>(startOptionsFromArgs(args), &op_);
        op_.attach(&window_->windowOperator());
        bus()->setWireTimeScale(0.0);
        return *window_;
    }

    sim::SimBus* bus() const { return window_->demoLines()->deviceBus.get(); }
    ConnectionPage& page() const { return *window_->connectionPage(); }
    ConnectionActions& actions() const { return window_->connectionActions(); }

    template <class T> T* find(const char* name) const
    {
        T* control = findControl<T>(window_.get(), QString::fromUtf8(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    bool enabled(const char* name) const { return controlEnabled(window_.get(), QString::fromUtf8(name)); }
    bool hidden(const char* name) const { return find<QWidget>(name)->isHidden(); }

    // Presses btnConnect with this address typed and waits for the end of
    // the connection; false when it did not end in time.
    bool connectTo(const QString& address, bool* completed = nullptr)
    {
        page().edAdres->setText(address);
        QSignalSpy finished(&actions(), &ConnectionActions::connectFinished);
        page().btnConnect->click();
        if (finished.isEmpty() && !finished.wait(10000)) {
            return false;
        }
        if (completed != nullptr) {
            *completed = finished.first().first().toBool();
        }
        return true;
    }

    // Opens the window with these arguments and no waits, sets the automatic
    // memory read after connecting and connects to the address. With
    // forgetMessages the connection's messages are cleared from the operator.
    MainWindow& openConnected(const QString& address, bool autoRead = false, const QStringList& arguments = {},
                              bool forgetMessages = true)
    {
        MainWindow& window = open(arguments);
        window.session().waitScale = 0;
        page().chbAutoEEPROMRead->setChecked(autoRead);
        bool completed = false;
        EXPECT_TRUE(connectTo(address, &completed));
        EXPECT_TRUE(completed);
        if (forgetMessages) {
            op_.clear();
        }
        return window;
    }

    // Clicks a button and waits for its operation to end; false when it did
    // not end in time.
    bool runOperation(const std::function<void()>& click)
    {
        QSignalSpy finished(&window_->framing(), &OperationFraming::operationFinished);
        click();
        return !finished.isEmpty() || finished.wait(10000);
    }

    QTemporaryDir dir_;
    WindowRecordingOperator op_;
    std::unique_ptr<MainWindow> window_;
};

} // namespace velt::test
