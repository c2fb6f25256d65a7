/*
 * Turns a command-line device option, or the fixed demonstration list, into simulated device
 * configurations and a bus, using findModel, configForModel and the settings' type codes. It also
 * builds the identity a session holds once connected to such a device.
 */
#include "sim/SimSetup.h"

#include "shell/DeviceDescription.h"
#include "shell/LineSpeeds.h"

#include <QStringList>

namespace velt::sim {

std::optional<SimDeviceConfig> parseDeviceOption(const QString& text, const Settings& settings)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 3) {
        return std::nullopt;
    }
    bool modelOk = false;
    bool addressOk = false;
    bool baudOk = false;
    const int modelCode = parts.at(0).toInt(&modelOk);
    const int address = parts.at(1).toInt(&addressOk);
    const int baud = parts.at(2).toInt(&baudOk);
    const SimModel* model = modelOk ? findModel(modelCode) : nullptr;
    // The whole option is rejected if the model code is unknown, the address is outside 1-255 or
    // the speed has no speed index; "1:0:9600" fails on address 0.
    if (!model || !addressOk || address < 1 || address > 255 || !baudOk || speedIndexOfBaud(baud) < 0) {
        return std::nullopt;
    }
    return configForModel(modelCode, address, baud, typeCodeOf(model->kind, settings));
}

namespace {
constexpr int kDemoModels[] = {0, 1, kModelXX, 2, 3, 4};
constexpr qint32 kDemoBaud = 9600;
} // namespace

DemoLineLayout demoLineLayout()
{
    // Addresses run from 1 to the number of demo models, here 6, matching the numbering in
    // standardDemoBus.
    return {kDemoBaud, 1, static_cast<int>(std::size(kDemoModels))};
}

std::shared_ptr<SimBus> standardDemoBus(const Settings& settings)
{
    auto bus = std::make_shared<SimBus>();
    int address = demoLineLayout().firstAddress;
    for (const int code : kDemoModels) {
        const SimModel* model = findModel(code);
        // Devices take consecutive addresses in kDemoModels order, so the XX variant, third in the
        // list, answers at 3. The model pointer is dereferenced, since every code in kDemoModels
        // is one findModel knows.
        bus->addDevice(*configForModel(code, address++, kDemoBaud, typeCodeOf(model->kind, settings)));
    }
    return bus;
}

DeviceIdentity connectedIdentity(const SimDeviceConfig& config, int blockSize)
{
    DeviceIdentity identity;
    identity.kind = config.kind;
    identity.familyMajVer = config.family;
    identity.typeCode = config.typeCode;
    identity.checksumWidth = checksumWidth(config.kind);
    identity.blockSize = blockSize;
    identity.connected = identity.identified = true;
    return identity;
}

} // namespace velt::sim
