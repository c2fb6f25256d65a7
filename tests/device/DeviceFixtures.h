#pragma once

#include "link/Exchange.h"
#include "link/Frame.h"
#include "shell/DeviceSession.h"
#include "shell/QtPrinters.h"
#include "shell/Settings.h"
#include "sim/SimBus.h"
#include "sim/SimLine.h"
#include "sim/SimSetup.h"
#include "support/ScriptedOperator.h"

#include <QMap>
#include <functional>
#include <memory>

namespace velt::test {

// A station that answers each listed command with a fixed reply frame, under
// whatever address the frame carries: replies no real device would send.
class ScriptedStation : public sim::SimStation {
public:
    ScriptedStation(int address, qint32 baud, QMap<int, QByteArray> replies)
        : address_(address), baud_(baud), replies_(std::move(replies))
    {
    }
    int address() const override { return address_; }
    qint32 baud() const override { return baud_; }
    std::optional<QByteArray> answer(const sim::SimRequest& request) override
    {
        const auto it = replies_.constFind(request.command);
        return it == replies_.constEnd() ? std::nullopt : std::optional<QByteArray>(*it);
    }

private:
    int address_;
    qint32 baud_;
    QMap<int, QByteArray> replies_;
};

// A simulated device that stays silent to every request the rule picks (the
// rule may keep state: "everything after the closing request").
class SilencedStation : public sim::SimStation {
public:
    SilencedStation(std::shared_ptr<sim::SimDevice> device, std::function<bool(const sim::SimRequest&)> silent)
        : device_(std::move(device)), silent_(std::move(silent))
    {
    }
    int address() const override { return device_->address(); }
    qint32 baud() const override { return device_->baud(); }
    std::optional<QByteArray> answer(const sim::SimRequest& request) override
    {
        return silent_(request) ? std::nullopt : device_->answer(request);
    }

private:
    std::shared_ptr<sim::SimDevice> device_;
    std::function<bool(const sim::SimRequest&)> silent_;
};

// A frame "!" + fields + checksum + CR with raw field text.
inline QByteArray replyFrame(const QByteArray& addressText, const QByteArray& fields)
{
    const QByteArray prefix = '!' + addressText + ';' + fields;
    return prefix + QByteArray::number(ksum(prefix)) + '\r';
}

// One simulated line (port "SIM1") with its exchange, a recording operator
// and settings whose three type codes differ, so every kind is told apart.
struct SimLineFixture {
    SimLineFixture()
    {
        settings.delayBetweenCommands = 0;
        settings.deviceTypeVelt4Chanel = 42;
        settings.deviceTypeVelt2Chanel = 49;
        settings.deviceTypeVelt1Chanel = 50;
        session.portList = {sim::kSimDevicePort};
        bus->setWireTimeScale(0.0);
    }

    // A device of a model (0-4 or 41) with the type code the settings give its kind.
    std::shared_ptr<sim::SimDevice> makeModel(int model, int address, qint32 baud) const
    {
        auto config = sim::configForModel(model, address, baud, 0);
        config->typeCode = typeCodeOf(config->kind, settings);
        return std::make_shared<sim::SimDevice>(*config);
    }
    // The same device on the line.
    std::shared_ptr<sim::SimDevice> addModel(int model, int address, qint32 baud)
    {
        auto device = makeModel(model, address, baud);
        bus->addStation(device);
        return device;
    }

    std::shared_ptr<sim::SimBus> bus = std::make_shared<sim::SimBus>();
    Settings settings;
    DeviceSession session;
    ScriptedOperator op;
    LineMaker maker = sim::simLineMaker(bus);
    Exchange exchange{session, settings, op, [this](const QString& name) { return maker(name); }};
};

} // namespace velt::test
