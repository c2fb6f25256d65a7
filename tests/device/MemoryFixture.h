#pragma once

#include "device/DeviceFixtures.h"
#include "device/MemoryAccess.h"
#include "shell/DeviceDescription.h"
#include "shell/LineSpeeds.h"
#include "sim/SimSetup.h"

namespace velt::test {

// A simulated line with one device of a model whose identity the session
// already holds, as a connection leaves it.
struct MemoryFixture : SimLineFixture {
    // What stands on the line for the device (it may drop requests); the
    // device itself when not given.
    using OnLine = std::function<std::shared_ptr<sim::SimStation>(std::shared_ptr<sim::SimDevice>)>;

    explicit MemoryFixture(int model = 0, int blockSize = 8, int address = 1, const OnLine& onLine = {})
    {
        session.waitScale = 0;
        device = makeModel(model, address, 9600);
        bus->addStation(onLine ? onLine(device) : device);
        const sim::SimDeviceConfig config = device->config();
        session.setIdentity(sim::connectedIdentity(config, blockSize));
        session.address = address;
        session.connectionSpeedIndex = speedIndexOfBaud(9600);
        session.shownSpeedIndex = speedIndexOfBaud(9600);
    }

    DeviceKind kind() const { return device->kind(); }
    // The request frames of the line that contain a fragment, in order.
    QList<QByteArray> sent(const QByteArray& fragment) const
    {
        QList<QByteArray> found;
        for (const QByteArray& frame : bus->requests()) {
            if (frame.contains(fragment)) {
                found.append(frame);
            }
        }
        return found;
    }

    std::shared_ptr<sim::SimDevice> device;
    MemoryAccess memory{exchange};
};

} // namespace velt::test
