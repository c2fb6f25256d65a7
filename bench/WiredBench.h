#pragma once

// The simulated bench of the benchmarks that run procedures: a device at
// address 1 on a pseudo-terminal and the reference calibrator on a second
// one at its fastest speed, the device's channel wired to the calibrator.
#include "PtyDevice.h"
#include "calibrator/CalibratorLink.h"
#include "shell/DeviceDescription.h"
#include "shell/LineSpeeds.h"
#include "shell/SettingsFile.h"
#include "sim/PtyServer.h"
#include "sim/SimBench.h"
#include "sim/SimBus.h"
#include "sim/SimCalibrator.h"
#include "sim/SimDevice.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace velt::bench {

constexpr qint32 kCalibratorBaud = 19200; // the calibrator's fastest speed
constexpr int kCalibratorAddress = 7;

// The settings of a bench run, read from a settings file as the program
// reads it: the type codes told apart, the delays given (lines of its
// "[Delays]" section, shortened waits), three samples a measurement, no
// success messages; the rest as a fresh installation has them. Nothing
// when the file could not be written.
inline std::optional<Settings> benchSettings(const QByteArray& delays)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("[Connection]\n"
                   "DeviceTypeVELT4Chanel=42\n"
                   "DeviceTypeVELT2Chanel=49\n"
                   "DeviceTypeVELT1Chanel=50\n"
                   "[Delays]\n" +
                   delays +
                   "[Param]\n"
                   "MeasurementSamples=3\n"
                   "[Interface]\n"
                   "EnableMessages=0\n") < 0) {
        return std::nullopt;
    }
    file.close();
    StderrOperator loadOp;
    return loadSettings(path, loadOp);
}

// A device of the model answering at the speed and the calibrator, each on
// its own bus, with the device's channel wired to the calibrator.
struct WiredBench {
    WiredBench(int model, qint32 baud, const Settings& settings, int channel)
    {
        auto config = sim::configForModel(model, 1, baud, 0);
        config->typeCode = typeCodeOf(config->kind, settings);
        device = deviceBus->addDevice(*config);
        calibratorBus->addStation(calibrator);
        wired = bench.wire(device, channel);
    }

    std::shared_ptr<sim::SimBus> deviceBus = std::make_shared<sim::SimBus>();
    std::shared_ptr<sim::SimBus> calibratorBus = std::make_shared<sim::SimBus>();
    std::shared_ptr<sim::SimCalibrator> calibrator =
        std::make_shared<sim::SimCalibrator>(sim::SimCalibratorConfig{kCalibratorAddress, kCalibratorBaud});
    sim::SimBench bench{calibrator};
    std::shared_ptr<sim::SimDevice> device;
    bool wired = false;
};

// The calibrator of a bench served on a pseudo-terminal, and the link to it
// from a device connection's session.
class CalibratorPty {
public:
    explicit CalibratorPty(std::shared_ptr<sim::SimBus> bus) : server_(std::move(bus))
    {
        QString error;
        started_ = server_.start(dir_.filePath(QStringLiteral("calibrator")), &error);
    }

    // Points the session at the calibrator and at the device's connection
    // (where a run's own reconnection looks for it), connects to the device
    // at the speed and then to the calibrator. The failure, or nullptr.
    const char* connect(PtyDevice& device, qint32 baud)
    {
        if (!started_) {
            return "no calibrator pty";
        }
        DeviceSession& session = device.session;
        session.calibratorPort = server_.linkPath();
        session.calibratorSpeedIndex = speedIndexOfBaud(kCalibratorBaud);
        session.calibratorAddress = kCalibratorAddress;
        session.address = 1;
        session.selectedPortIndex = 0;
        session.connectionSpeedIndex = speedIndexOfBaud(baud);
        if (const char* failure = device.connect(speedIndexOfBaud(baud))) {
            return failure;
        }
        CalibratorLink link(*device.exchange);
        link.setEnableMessages(false);
        return link.connectCalibrator() ? nullptr : "calibrator not connected";
    }

private:
    QTemporaryDir dir_;
    sim::PtyServer server_;
    bool started_ = false;
};

} // namespace velt::bench
