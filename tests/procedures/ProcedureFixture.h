#pragma once

#include "device/Connect.h"
#include "device/DeviceFixtures.h"
#include "device/MemoryImage.h"
#include "device/ParamPage.h"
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
        session.procedureRunning = true;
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

    std::shared_ptr<sim::SimBus> calibratorBus = std::make_shared<sim::SimBus>();
    std::shared_ptr<sim::SimCalibrator> calibrator = std::make_shared<sim::SimCalibrator>(sim::SimCalibratorConfig{7, 9600});
    sim::SimBench bench{calibrator};
    std::shared_ptr<sim::SimDevice> device;
};

} // namespace velt::test
