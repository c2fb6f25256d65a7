#include "cli/CliCommands.h"
#include "shell/LineSpeeds.h"
#include "sim/PtyServer.h"
#include "sim/SimSetup.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace velt {

namespace {
struct SimulateOptions {
    QString link;
    QList<sim::SimDeviceConfig> devices;
    bool calibrator = false;
};

// "ADDRESS:BAUD" of the calibrator: an address 0-255 and a calibrator speed.
bool validCalibratorOption(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    bool addressOk = false;
    const int address = parts.size() == 2 ? parts[0].toInt(&addressOk) : -1;
    return addressOk && address >= 0 && address <= 255 && calibratorSpeedList().contains(parts[1]);
}

std::optional<SimulateOptions> parseSimulate(const QStringList& words, const Settings& settings)
{
    const auto parsed = parseCommandOptions(
        words, {QStringLiteral("--link"), QStringLiteral("--device"), QStringLiteral("--calibrator")}, {});
    if (!parsed || !parsed->value(QStringLiteral("--link"))) {
        return std::nullopt;
    }
    SimulateOptions options;
    options.link = *parsed->value(QStringLiteral("--link"));
    for (const QString& option : parsed->all(QStringLiteral("--device"))) {
        const auto device = sim::parseDeviceOption(option, settings);
        if (!device) {
            std::fprintf(stderr, "bad device \"%s\": KIND:ADDRESS:BAUD with KIND 0-4 or 41\n",
                         option.toUtf8().constData());
            return std::nullopt;
        }
        options.devices.append(*device);
    }
    const auto calibrator = parsed->value(QStringLiteral("--calibrator"));
    if (calibrator && !validCalibratorOption(*calibrator)) {
        return std::nullopt;
    }
    options.calibrator = calibrator.has_value();
    return options;
}
} // namespace

int runSimulate(CliContext& context, const QStringList& words)
{
    const auto options = parseSimulate(words, context.settings);
    if (!options) {
        return printUsage();
    }
    std::shared_ptr<sim::SimBus> bus;
    if (options->devices.isEmpty()) {
        bus = sim::standardDemoBus(context.settings);
    } else {
        bus = std::make_shared<sim::SimBus>();
        for (const auto& device : options->devices) {
            bus->addDevice(device);
        }
    }
    if (options->calibrator) {
        std::fputs("note: the simulated calibrator is not served yet; serving the devices only\n", stderr);
    }

    // Serve until SIGINT or SIGTERM; the server thread inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::PtyServer server(bus);
    QString error;
    if (!server.start(options->link, &error)) {
        std::fprintf(stderr, "[simulate] %s\n", error.toUtf8().constData());
        return 1;
    }
    std::printf("serving %s on %s\n", options->link.toUtf8().constData(), server.slavePath().toUtf8().constData());
    std::fflush(stdout);

    int received = 0;
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}

} // namespace velt
