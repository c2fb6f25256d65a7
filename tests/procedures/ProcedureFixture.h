#pragma once

#include "device/Connect.h"
#include "device/DeviceFixtures.h"
#include "device/MemoryImage.h"
#include "device/ParamPage.h"
#include "procedures/DeviceMeasurement.h"
#include "procedures/MeasurementDecoding.h"
#include "procedures/Procedure.h"
#include "sim/SimBench.h"
#include "sim/SimCalibrator.h"

#include <QLocale>
#include <memory>

namespace velt::test {

// A device on "SIM1" and the calibrator on "SIM2", both on the bench when
// wired, with short waits, the device connected and a procedure marked
// running. The device's type codes are told apart as SimLineFixture does.
struct ProcedureFixture : SimLineFixture {
    ProcedureFixture()
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        settings.measurementSamples = 3;
        settings.timeBetweenMeasurements = 20;
        settings.settingTimeAdc = 40;
        settings.settingTimeDac = 40;
        settings.enableMessages = false;
        session.waitScale = 0.1;
        session.calibratorPort = sim::kSimCalibratorPort;
        session.calibratorAddress = 7;
        session.calibratorConnected = true;
        session.calibratorModel = settings.deviceTypeKalm7000;
        calibratorBus->setWireTimeScale(0.0);
        calibratorBus->addStation(calibrator);
        maker = sim::simLineMaker({{sim::kSimDevicePort, bus}, {sim::kSimCalibratorPort, calibratorBus}});
    }
    ~ProcedureFixture() { QLocale::setDefault(QLocale::c()); }

    // Adds the device (model 0-4 or 41) at address 1 and connects to it;
    // wires channel to the bench when given.
    std::shared_ptr<sim::SimDevice> connectModel(int model, int channel = 0)
    {
        device = addModel(model, 1, 9600);
        if (channel > 0) {
            bench.wire(device, channel);
        }
        session.address = 1;
        session.selectedPortIndex = 0;
        session.connectionSpeedIndex = kDefaultSpeedIndex;
        const ConnectOutcome outcome = connectDevice(exchange, {1, 0, kDefaultSpeedIndex, true, false}, {});
        EXPECT_TRUE(outcome.completed);
        op.clear();
        return device;
    }

    // The bytes of the parameter memory the device holds now.
    QByteArray deviceParameters() const { return device->memory(SpaceParameters); }

    // The parameter segments the pages edit (what a run must give back), as
    // the device holds them now.
    QByteArray parameterSegments() const
    {
        const DeviceIdentity identity = session.identity();
        const QByteArray memory = deviceParameters();
        QByteArray out;
        for (const ParamSegment& segment : paramReadSegments(identity.kind, identity.familyMajVer)) {
            out += memory.mid(segment.position, segment.length);
        }
        return out;
    }

    // A field of the device's parameter memory now.
    double deviceField(const char* name, int channel = 1) const
    {
        const DeviceIdentity identity = session.identity();
        return fieldValue(deviceParameters(), identity.kind, identity.familyMajVer, name, channel).value_or(-1e9);
    }

    // The current the device measures now at an input for a calibrator
    // current, mA, from its shown value and its own input range.
    double measuredInput(Procedure& p, int input, double current)
    {
        EXPECT_EQ(p.calibrator.keyInOutput(CalibratorMode::Current, current, false), 0);
        const DeviceIdentity identity = session.identity();
        const auto block = readMeasurementBlock(p);
        EXPECT_TRUE(block.has_value());
        const auto reading = channelReading(identity.kind, block.value_or(QByteArray()), input);
        const double low = deviceField("InputMin", input);
        const double high = deviceField("InputMax", input);
        return 4.0 + (reading.value_or(ChannelReading{}).value - low) / (high - low) * 16.0;
    }

    // The current an output drives when set to a nominal current in a mode
    // (1 the 0-5 mA, 3 the 4-20 mA mode) with its input's range pinned to the
    // nominal value, mA. The device's memory is left as it was.
    double outputAt(int output, int input, int mode, double nominal)
    {
        const DeviceIdentity identity = session.identity();
        const QByteArray kept = deviceParameters();
        QByteArray p = kept;
        const auto set = [&](const char* name, int channel, double value) {
            setFieldValue(p, identity.kind, identity.familyMajVer, name, channel, value);
        };
        set("Rezhim", output, mode);
        set("OutputMin", output, mode == 1 ? 0 : 4);
        set("OutputMax", output, mode == 1 ? 5 : 20);
        set("InputMin", input, nominal);
        set("InputMax", input, nominal);
        device->writeMemory(SpaceParameters, 0, p);
        const double current = bench.outputCurrentOf(*device);
        device->writeMemory(SpaceParameters, 0, kept);
        return current;
    }

    // The messages shown, as "[caption] text".
    std::string shown() const
    {
        QStringList out;
        for (const auto& m : op.messages()) {
            out.append(QLatin1Char('[') + m.caption + QLatin1String("] ") + m.text);
        }
        return out.join(QLatin1Char('|')).toStdString();
    }

    std::shared_ptr<sim::SimBus> calibratorBus = std::make_shared<sim::SimBus>();
    std::shared_ptr<sim::SimCalibrator> calibrator = std::make_shared<sim::SimCalibrator>(sim::SimCalibratorConfig{7, 9600});
    sim::SimBench bench{calibrator};
    std::shared_ptr<sim::SimDevice> device;
};

} // namespace velt::test
