/*
 * Runs a simulated device bus on a pseudo-terminal until the process is told to stop. The command
 * line is parsed into SimulateOptions. A bus is built from the --device entries, or the standard
 * demo bus when there are none. With --calibrator, a calibrator station joins the bus and a
 * SimBench wires devices to it, can tune them, unplug their inputs and inject readings.
 * Block-write refusals are then set on devices, SIGINT and SIGTERM are blocked, and a PtyServer
 * serves the bus. The main thread waits for one of those signals, then stops the server.
 */
#include "cli/CliCommands.h"
#include "shell/LineSpeeds.h"
#include "sim/PtyServer.h"
#include "sim/SimBench.h"
#include "sim/SimCalibrator.h"
#include "sim/SimSetup.h"

#include <array>
#include <csignal>
#include <cstdio>
#include <pthread.h>

namespace velt {

namespace {
// A device channel wired to the calibrator: "ADDRESS:CHANNEL", with
// ":unplugged" its input's cable pulled (the channel reads an open input).
struct WireOption {
    // Bus address of the device; it is looked up on the bus only after parsing, so an unknown
    // address fails later, not here.
    int address = 0;
    int channel = 0;
    bool unplugged = false;
};

// An injected reading of a wired device: "ADDRESS:MA:VALUE".
struct BadReadingOption {
    int address = 0;
    double current = 0;
    float reading = 0;
};

// A device's n-th block write refused: "ADDRESS:N".
struct RefuseWriteOption {
    int address = 0;
    int n = 0;
};

// Needs exactly two integer parts and N of at least 1. For example, "7:2" gives address 7 and n 2,
// while "7:0", "7" or "7:x" give nothing.
std::optional<RefuseWriteOption> parseRefuseWriteOption(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    // Both flags start false, so any part count other than two leaves them false and the result is
    // nothing.
    std::array<bool, 2> ok{};
    RefuseWriteOption refuse;
    if (parts.size() == 2) {
        refuse.address = parts[0].toInt(&ok[0]);
        refuse.n = parts[1].toInt(&ok[1]);
    }
    return ok[0] && ok[1] && refuse.n >= 1 ? std::optional<RefuseWriteOption>(refuse) : std::nullopt;
}

struct SimulateOptions {
    QString link;
    QList<sim::SimDeviceConfig> devices;
    std::optional<sim::SimCalibratorConfig> calibrator;
    QList<WireOption> wires;
    QList<BadReadingOption> badReadings;
    QList<RefuseWriteOption> refusals;
    bool tuned = false; // the wired devices well calibrated instead of a few percent off
};

// "5:2" gives address 5 on channel 2 with its input plugged, and "5:2:unplugged" gives the same
// with unplugged set. Any other third word or part count leaves both flags false and gives
// nothing. The channel's range is not checked here; the bench's wire call decides it.
std::optional<WireOption> parseWireOption(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    bool addressOk = false;
    bool channelOk = false;
    WireOption wire;
    if (parts.size() == 2 || (parts.size() == 3 && parts[2] == QLatin1String("unplugged"))) {
        wire.address = parts[0].toInt(&addressOk);
        wire.channel = parts[1].toInt(&channelOk);
        wire.unplugged = parts.size() == 3;
    }
    if (!addressOk || !channelOk) {
        return std::nullopt;
    }
    return wire;
}

// VALUE may be "nan", "inf" or "-inf" (or any number).
std::optional<BadReadingOption> parseBadReadingOption(const QString& text)
{
    // Exactly three parts, each of which must convert. For example, "3:12.5:nan" gives address 3,
    // current 12.5 as a double and a NaN reading as a float.
    const QStringList parts = text.split(QLatin1Char(':'));
    std::array<bool, 3> ok{};
    BadReadingOption bad;
    if (parts.size() == 3) {
        bad.address = parts[0].toInt(&ok[0]);
        bad.current = parts[1].toDouble(&ok[1]);
        bad.reading = parts[2].toFloat(&ok[2]);
    }
    return ok[0] && ok[1] && ok[2] ? std::optional<BadReadingOption>(bad) : std::nullopt;
}

// Every value of an option of the calibrator's bench, parsed; false after
// saying which is wrong (or that the bench needs --calibrator).
template <typename Option>
bool benchOptions(const CommandOptions& parsed, const char* name, std::optional<Option> (*parse)(const QString&),
                  bool bench, const char* form, QList<Option>& out)
{
    // Values are appended in command-line order, and the first bad one stops the loop. Without a
    // calibrator, even a well-formed value is refused with the same message, because bench is
    // false.
    for (const QString& option : parsed.all(QLatin1String(name))) {
        const auto value = parse(option);
        if (!value || !bench) {
            std::fprintf(stderr, "bad %s \"%s\": %s, with --calibrator\n", name, option.toUtf8().constData(), form);
            return false;
        }
        out.append(*value);
    }
    return true;
}

// --tuned is the only flag without a value; every other option takes one. Checks run in this
// order: devices, calibrator, then the bench options that depend on the calibrator, then refusals,
// which do not.
std::optional<SimulateOptions> parseSimulate(const QStringList& words, const Settings& settings)
{
    const auto parsed = parseCommandOptions(words,
                                            {QStringLiteral("--link"), QStringLiteral("--device"),
                                             QStringLiteral("--calibrator"), QStringLiteral("--wire"),
                                             QStringLiteral("--bad-reading"), QStringLiteral("--refuse-write")},
                                            {QStringLiteral("--tuned")});
    // A missing --link gives no message of its own, so the caller only prints the usage.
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
    if (const auto calibrator = parsed->value(QStringLiteral("--calibrator"))) {
        options.calibrator = sim::parseCalibratorOption(*calibrator);
        if (!options.calibrator) {
            std::fprintf(stderr, "bad calibrator \"%s\": ADDRESS:BAUD[:MODEL]\n", calibrator->toUtf8().constData());
            return std::nullopt;
        }
    }
    // Computed after the calibrator is parsed, because --wire and --bad-reading are refused
    // without one.
    const bool bench = options.calibrator.has_value();
    if (!benchOptions(*parsed, "--wire", parseWireOption, bench, "ADDRESS:CHANNEL of a device", options.wires) ||
        !benchOptions(*parsed, "--bad-reading", parseBadReadingOption, bench, "ADDRESS:MA:VALUE of a wired device",
                      options.badReadings)) {
        return std::nullopt;
    }
    // Refusals need no calibrator; whether a device sits at the address is checked only once the
    // bus exists.
    for (const QString& option : parsed->all(QStringLiteral("--refuse-write"))) {
        const auto refuse = parseRefuseWriteOption(option);
        if (!refuse) {
            std::fprintf(stderr, "bad refuse-write \"%s\": ADDRESS:N with N from 1\n", option.toUtf8().constData());
            return std::nullopt;
        }
        options.refusals.append(*refuse);
    }
    options.tuned = parsed->has(QStringLiteral("--tuned"));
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
    // Without --device, the demo bus comes from the settings; otherwise the bus holds exactly the
    // devices listed.
    if (options->devices.isEmpty()) {
        bus = sim::standardDemoBus(context.settings);
    } else {
        bus = std::make_shared<sim::SimBus>();
        for (const auto& device : options->devices) {
            bus->addDevice(device);
        }
    }
    // The calibrator shares the pseudo-terminal with the devices; the wired
    // devices sit on its bench.
    std::unique_ptr<sim::SimBench> bench;
    if (options->calibrator) {
        // The same shared calibrator is both a station on the bus and the bench's instrument, so
        // bench actions show up in what the bus answers.
        auto calibrator = std::make_shared<sim::SimCalibrator>(*options->calibrator);
        bus->addStation(calibrator);
        bench = std::make_unique<sim::SimBench>(calibrator);
        for (const auto& wire : options->wires) {
            const auto device = bus->deviceAt(wire.address);
            // For each wire, in order: the device must exist, the bench must accept the channel,
            // --tuned must succeed, and an unplug must succeed if asked. The first failure ends
            // the command with the usage. Tuning happens only inside this loop, so only wired
            // devices are tuned.
            if (!device || !bench->wire(device, wire.channel) || (options->tuned && !bench->tune(device)) ||
                (wire.unplugged && !bench->unplug(device))) {
                std::fprintf(stderr, "bad wire %d:%d: no such device or channel on the bench\n", wire.address,
                             wire.channel);
                return printUsage();
            }
        }
        // Runs after all wiring, because spoilReading needs the device already wired on the bench.
        for (const auto& bad : options->badReadings) {
            const auto device = bus->deviceAt(bad.address);
            if (!device || !bench->spoilReading(device, bad.current, bad.reading)) {
                std::fprintf(stderr, "bad reading of %d: no such device wired on the bench\n", bad.address);
                return printUsage();
            }
        }
    }

    // Applied to any device on the bus, with or without a calibrator.
    for (const auto& refuse : options->refusals) {
        const auto device = bus->deviceAt(refuse.address);
        if (!device) {
            std::fprintf(stderr, "bad refuse-write %d:%d: no device at that address\n", refuse.address, refuse.n);
            return printUsage();
        }
        device->refuseBlockWrite(refuse.n);
    }

    // Serve until SIGINT or SIGTERM; the server thread inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // Must come before the server is created and started, so no thread it spawns receives these
    // signals.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    sim::PtyServer server(bus);
    QString error;
    // A failed start returns 1 rather than the usage exit, since the command line itself was
    // valid.
    if (!server.start(options->link, &error)) {
        std::fprintf(stderr, "[simulate] %s\n", error.toUtf8().constData());
        return 1;
    }
    // The slave path is where a client connects. Flushing makes it reach a reader of a pipe at
    // once, before the long wait.
    std::printf("serving %s on %s\n", options->link.toUtf8().constData(), server.slavePath().toUtf8().constData());
    std::fflush(stdout);

    int received = 0;
    // Returns once SIGINT or SIGTERM is pending. Which one arrived is ignored, and both lead to
    // stopping the server and exit 0.
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}

} // namespace velt
