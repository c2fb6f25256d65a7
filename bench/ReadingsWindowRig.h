#pragma once

// The main window connected to a simulated one-input, two-output converter
// served on a pseudo-terminal at 115200 bit/s, with the charts window shown
// plotting its five lines (the value and four setpoints) and the period at
// 0.1 s: what the benchmarks of live readings in the window start from.
#include "StderrOperator.h"
#include "sim/PtyServer.h"
#include "sim/SimBus.h"
#include "sim/SimDevice.h"
#include "ui/MainWindow.h"
#include "ui/dialogs/ChartsWindow.h"
#include "ui/dialogs/FileSettingsDialog.h"
#include "ui/pages/ConnectionActions.h"
#include "ui/pages/ConnectionPage.h"
#include "ui/pages/MeasurementPage.h"
#include "ui/pages/ReadingsActions.h"
#include "ui/widgets/Widgets.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace velt::bench {

// Runs the event loop until done() or the timeout; false on the timeout.
inline bool runUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

class ReadingsWindowRig {
public:
    static constexpr int kTypeCode = 51; // a one-channel type code told apart from the two-channel one

    ReadingsWindowRig()
    {
        bus_->addDevice(*sim::configForModel(4, 1, 115200, kTypeCode));
        QString error;
        const QString line = dir_.filePath(QStringLiteral("line"));
        if (!server_.start(line, &error)) {
            failure_ = "no pty";
            return;
        }
        const QString settingsPath = dir_.filePath(QStringLiteral("VELT_ORN.ini"));
        QFile ini(settingsPath);
        if (!ini.open(QIODevice::WriteOnly) ||
            ini.write(QStringLiteral("[Connection]\r\nPort=%1\r\nExtraPorts=%1\r\nSpeed=115200\r\nAddress=1\r\n"
                                     "DeviceTypeVELT1Chanel=%2\r\n")
                          .arg(line)
                          .arg(kTypeCode)
                          .toLocal8Bit()) < 0) {
            failure_ = "no settings file";
            return;
        }
        ini.close();
        window_ = std::make_unique<MainWindow>(
            startOptionsFromArgs({QStringLiteral("velt-orn"), QStringLiteral("--settings"), settingsPath}), &op);
        window_->show();
        window_->connectionPage()->edAdres->setText(QStringLiteral("1"));
        bool connected = false;
        QObject::connect(&window_->connectionActions(), &ConnectionActions::connectFinished,
                         [&connected](bool completed) { connected = completed; });
        window_->connectionPage()->btnConnect->click();
        if (!runUntil([&] { return connected; }, 10000)) {
            failure_ = "connection failed";
            return;
        }
        page().btnFormGraph->setChecked(true);
        charts().resize(1200, 700);
        for (int slot = 1; slot <= kChartSlots; ++slot) {
            findControl<QPushButton>(&charts(), QStringLiteral("btnAddCurrent%1").arg(slot))->setChecked(true);
        }
        page().edFd->setText(QStringLiteral("0.1"));
    }

    // Why the window is not ready for readings, or nullptr.
    const char* failure() const { return failure_; }

    // The archive of the next readings: a file in the rig's folder, a
    // workbook when the name ends in ".xlsx", through the settings dialog.
    void archiveTo(const QString& name)
    {
        window_->archiveSettingsDialog()->LoadSettings(ArchiveSettings{dir_.filePath(name), false, true});
        window_->archiveSettingsDialog()->btnApply->click();
    }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

    MainWindow& window() { return *window_; }
    MeasurementPage& page() { return *window_->measurementPage(); }
    ReadingsActions& readings() { return window_->readingsActions(); }
    ChartsWindow& charts() { return *window_->chartsWindow(); }

    StderrOperator op;

private:
    QTemporaryDir dir_;
    std::shared_ptr<sim::SimBus> bus_ = std::make_shared<sim::SimBus>();
    sim::PtyServer server_{bus_};
    std::unique_ptr<MainWindow> window_;
    const char* failure_ = nullptr;
};

} // namespace velt::bench
