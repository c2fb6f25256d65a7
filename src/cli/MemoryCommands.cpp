#include "cli/CliCommands.h"
#include "cli/DeviceCommand.h"
#include "cli/NoAnswerOperator.h"
#include "cli/PageAssignments.h"
#include "cli/RunInterrupts.h"
#include "cli/WriteOutcome.h"
#include "device/Connect.h"
#include "device/ControlInput.h"
#include "device/HeaderPage.h"
#include "device/IndicationSettings.h"
#include "device/MemoryAccess.h"
#include "device/MemoryFile.h"
#include "device/MemoryPages.h"
#include "device/NetworkSettings.h"
#include "device/OtherSettings.h"
#include "device/RelaySettings.h"
#include "link/Exchange.h"
#include "procedures/AllPageDefinitions.h"
#include "procedures/CoefficientPages.h"
#include "shell/DeviceSession.h"
#include "shell/LineSpeeds.h"
#include "shell/Operator.h"

#include <cstdio>
#include <memory>

namespace velt {

namespace {

void printState(const ControlState& state, const QStringList& names)
{
    for (const QString& name : names) {
        if (const auto value = state.value(name)) {
            std::printf("%s=%s\n", name.toUtf8().constData(), escapedValue(*value).toUtf8().constData());
        }
    }
}

// The header page as memory-read prints it: the notes and the characters
// left after every other control.
void printHeader(const ControlState& header)
{
    const QString notes = QStringLiteral("memNotes");
    const QString remain = QStringLiteral("edCharactersRemain");
    QStringList names = header.names();
    names.removeAll(notes);
    names.removeAll(remain);
    printState(header, names);
    printState(header, {notes, remain});
}

// The page-read arguments that name a page and its target: "params --channel 2",
// "params --input 1 --output 2", "dac --channel 1", "relays".
QString pageCallText(const PageDefinition& page, const ParamTarget& target)
{
    QString text = QLatin1String(page.name);
    if (!page.targeted) {
        return text;
    }
    if (target.combined) {
        return text + QStringLiteral(" --input %1 --output %2").arg(target.input).arg(target.output);
    }
    return text + QStringLiteral(" --channel %1").arg(target.output);
}

// Whether the page and target exist on the device, as page-read decides.
bool pageExists(const PageDefinition& page, DeviceKind kind, const QString& family, const ParamTarget& target)
{
    if (page.exists != nullptr) {
        return page.exists(kind, family, target);
    }
    return !page.targeted || paramTargetValid(kind, family, target);
}

// The targets page-read takes for a page on the device: the channel pages
// where the device has them, else the pairs of the combined panel that are
// buttons of the channel matrix; one for a page without channels.
QList<ParamTarget> pageTargets(const PageDefinition& page, const QByteArray& image, DeviceKind kind,
                               const QString& family)
{
    if (!page.targeted) {
        return pageExists(page, kind, family, ParamTarget{}) ? QList<ParamTarget>{ParamTarget{}} : QList<ParamTarget>{};
    }
    QList<ParamTarget> targets;
    for (int n = 1; n <= outputCount(kind); ++n) {
        if (pageExists(page, kind, family, ParamTarget::page(n))) {
            targets.append(ParamTarget::page(n));
        }
    }
    if (!targets.isEmpty()) {
        return targets; // the combined panel only shows these channels' fields again
    }
    for (int input = 1; input <= inputCount(kind); ++input) {
        for (int output = 1; output <= outputCount(kind); ++output) {
            const ParamTarget pair = ParamTarget::pair(input, output);
            if (pageExists(page, kind, family, pair) && paramTargetOnMatrix(image, kind, family, pair)) {
                targets.append(pair);
            }
        }
    }
    return targets;
}

std::optional<CoefficientPage> coefficientPageOf(const QString& name)
{
    if (name == QLatin1String("adc")) {
        return CoefficientPage::Adc;
    }
    if (name == QLatin1String("dac")) {
        return CoefficientPage::Dac;
    }
    if (name == QLatin1String("tcorr")) {
        return CoefficientPage::Temperature;
    }
    if (name == QLatin1String("manual")) {
        return CoefficientPage::Manual;
    }
    return std::nullopt;
}

// A page's controls decoded from the memory read whole, as its page-read
// decodes them from the same memory.
ControlState decodePage(const PageDefinition& page, const ParamTarget& target, const QByteArray& image,
                        const MemoryPages& pages, const DeviceIdentity& identity)
{
    const QString name = QLatin1String(page.name);
    const DeviceKind kind = identity.kind;
    const QString& family = identity.familyMajVer;
    ControlState state;
    if (name == QLatin1String("header")) {
        state = pages.header;
    } else if (name == QLatin1String("params")) {
        decodeParams(image, kind, family, target, state);
    } else if (name == QLatin1String("relays")) {
        decodeRelays(image, kind, state);
    } else if (name == QLatin1String("indication")) {
        // The notes-memory settings of the XX variant, as the whole read took them.
        const auto number = [&](const char* control, int fallback) {
            bool ok = false;
            const int value = pages.fields.text(QLatin1String(control)).toInt(&ok);
            return ok ? value : fallback;
        };
        const QByteArray notesBytes =
            indicationNotesBytes(number("edBrightness", 1), number("cbIndicationRegime", 0), number("edChanel", 1));
        decodeIndication(image, notesBytes, kind, family, state);
    } else if (name == QLatin1String("other")) {
        decodeOther(image, kind, state);
    } else if (const auto coefficients = coefficientPageOf(name)) {
        decodeCoefficients(image, kind, family, *coefficients,
                           *coefficients == CoefficientPage::Dac ? target.output : 1, state);
    }
    return state;
}

// Every page page-read can read on this device, each under a line with its
// page-read arguments in brackets and then its controls as page-read prints
// them: the names are the ones page-write takes for that page.
void printPages(const MemoryPages& pages, const DeviceSession& session)
{
    const DeviceIdentity identity = session.identity();
    const QByteArray image = session.image(identity.kind);
    for (const PageDefinition* page : allPageDefinitions()) {
        for (const ParamTarget& target : pageTargets(*page, image, identity.kind, identity.familyMajVer)) {
            std::printf("[%s]\n", pageCallText(*page, target).toUtf8().constData());
            const ControlState state = decodePage(*page, target, image, pages, identity);
            if (page == findPage(QStringLiteral("header"))) {
                printHeader(state);
            } else {
                printState(state, state.names());
            }
        }
    }
}

} // namespace

int runMemoryRead(CliContext& context, const QStringList& words)
{
    DeviceCommand command(context);
    if (!command.parse(words, {}, 0)) {
        return printUsage();
    }
    if (const auto exit = command.connect()) {
        return *exit;
    }
    MemoryPages pages;
    if (!eepromRead(*command.exchange, {0, 100}, pages)) {
        return command.failure();
    }
    printPages(pages, command.session);
    // What was read is printed; a notes read that failed still fails the command.
    return notesUnread(command.session.identity().kind, pages.header) ? command.failure() : 0;
}

namespace {
// A command on one memory file: parses, connects, and gives the file's name
// with the ".bin" rule; the exit status when it went no further.
std::optional<int> connectWithFile(DeviceCommand& command, const QStringList& words, QString* path)
{
    if (!command.parse(words, {}, 1) || command.options.positional.size() != 1) {
        return printUsage();
    }
    if (const auto exit = command.connect()) {
        return *exit;
    }
    *path = withBinExtension(command.options.positional.first());
    return std::nullopt;
}
} // namespace

int runMemorySave(CliContext& context, const QStringList& words)
{
    DeviceCommand command(context);
    QString path;
    if (const auto exit = connectWithFile(command, words, &path)) {
        return *exit;
    }
    if (!saveMemoryToFile(*command.exchange, path)) {
        return command.failure();
    }
    std::printf("%s\n", path.toUtf8().constData());
    return 0;
}

int runMemoryLoad(CliContext& context, const QStringList& words)
{
    DeviceCommand command(context);
    const RunInterrupts interrupts(command.session.run, true);
    QString path;
    if (const auto exit = connectWithFile(command, words, &path)) {
        return *exit;
    }
    MemoryPages pages;
    const MemoryLoad load = loadMemoryFromFile(*command.exchange, path, pages);
    if (!load.written || interrupts.interrupted()) {
        return writeOutcome(command, interrupts, load.written, true);
    }
    // The device has moved even when the read-back failed: say where it is.
    std::printf("address=%d\nspeed=%d\n", command.session.address.load(),
                baudOfSpeedIndex(command.session.connectionSpeedIndex));
    return load.readBack ? 0 : command.failure();
}

int runConnectionWrite(CliContext& context, const QStringList& words)
{
    DeviceCommand command(context);
    const QString newAddress = QStringLiteral("--new-address");
    const QString newSpeed = QStringLiteral("--new-speed");
    if (!command.parse(words, {newAddress, newSpeed}, 0) || !command.options.value(newAddress) ||
        !command.options.value(newSpeed)) {
        return printUsage();
    }
    const auto speedIndex = speedIndexOf(command.options.value(newSpeed), 0, deviceSpeedList());
    if (!speedIndex) {
        return printUsage();
    }
    const auto address = command.number(*command.options.value(newAddress), connectAddressRange(true, false));
    if (!address) {
        return kExitFailed;
    }
    const RunInterrupts interrupts(command.session.run, true);
    if (const auto exit = command.connect()) {
        return *exit;
    }
    if (const bool written = connectionWrite(*command.exchange, *address, *speedIndex);
        !written || interrupts.interrupted()) {
        return writeOutcome(command, interrupts, written, true);
    }
    std::printf("address=%d\nspeed=%d\n", *address, baudOfSpeedIndex(*speedIndex));
    return 0;
}

namespace {

const QString kChannel = QStringLiteral("--channel");
const QString kInput = QStringLiteral("--input");
const QString kOutput = QStringLiteral("--output");

QStringList targetOptions()
{
    return {kChannel, kInput, kOutput};
}

std::optional<int> smallNumber(const std::optional<QString>& text)
{
    bool ok = false;
    const int value = text ? text->toInt(&ok) : 0;
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The channel page (--channel N) or the matrix pair (--input I --output O)
// of a page with channels; nothing when the options do not say one of them.
std::optional<ParamTarget> pageTarget(const PageDefinition& page, const CommandOptions& options)
{
    const auto channel = options.value(kChannel);
    const auto input = options.value(kInput);
    const auto output = options.value(kOutput);
    if (!page.targeted) {
        return channel || input || output ? std::nullopt : std::optional<ParamTarget>(ParamTarget{});
    }
    if (channel && !input && !output) {
        const auto n = smallNumber(channel);
        return n ? std::optional<ParamTarget>(ParamTarget::page(*n)) : std::nullopt;
    }
    if (!channel && input && output) {
        const auto i = smallNumber(input);
        const auto o = smallNumber(output);
        return i && o ? std::optional<ParamTarget>(ParamTarget::pair(*i, *o)) : std::nullopt;
    }
    return std::nullopt;
}

bool targetExists(const PageDefinition& page, const DeviceSession& session, const ParamTarget& target)
{
    const DeviceIdentity identity = session.identity();
    if (page.exists != nullptr) {
        if (page.exists(identity.kind, identity.familyMajVer, target)) {
            return true;
        }
        if (page.targeted) {
            std::fprintf(stderr, "this device has no %s page of channel %d\n", page.name, target.output);
        } else {
            std::fprintf(stderr, "this device has no %s page\n", page.name);
        }
        return false;
    }
    if (page.targeted && !paramTargetValid(identity.kind, identity.familyMajVer, target)) {
        std::fprintf(stderr, "this device has no %s %d-%d\n", target.combined ? "input-output pair" : "channel page",
                     target.input, target.output);
        return false;
    }
    return true;
}

// A pair of the combined panel must be a button of the channel matrix as
// the device's configuration (read with the page) lays it out.
bool targetOnMatrix(const DeviceSession& session, const ParamTarget& target)
{
    const DeviceIdentity identity = session.identity();
    if (paramTargetOnMatrix(session.image(identity.kind), identity.kind, identity.familyMajVer, target)) {
        return true;
    }
    std::fprintf(stderr, "the channel matrix of this device has no button for input %d, output %d\n", target.input,
                 target.output);
    return false;
}

} // namespace

namespace {
// The pages of the window the command line drives: the memory pages and the
// calibration coefficient pages.
const PageDefinition* findCommandPage(const QString& name)
{
    return findAnyPage(name);
}

// The page and its target named on a page command's line; nothing when the
// line is not a usage of it. positional: the most words after the options,
// least: the fewest.
struct PageCall {
    const PageDefinition* page;
    ParamTarget target;
};
std::optional<PageCall> parsePageCall(DeviceCommand& command, const QStringList& words, int positional, int least)
{
    if (!command.parse(words, targetOptions(), positional) || command.options.positional.size() < least) {
        return std::nullopt;
    }
    const PageDefinition* page = findCommandPage(command.options.positional.first());
    const auto target = page != nullptr ? pageTarget(*page, command.options) : std::nullopt;
    if (!target) {
        return std::nullopt;
    }
    return PageCall{page, *target};
}

} // namespace

int runPageRead(CliContext& context, const QStringList& words)
{
    DeviceCommand command(context);
    const auto call = parsePageCall(command, words, 1, 1);
    if (!call) {
        return printUsage();
    }
    const PageDefinition* page = call->page;
    const std::optional<ParamTarget> target = call->target;
    if (const auto exit = command.connect()) {
        return *exit;
    }
    if (!targetExists(*page, command.session, *target)) {
        return printUsage();
    }
    MemoryAccess memory(*command.exchange);
    ControlState state;
    if (!page->read(memory, *target, state)) {
        return command.failure();
    }
    if (!targetOnMatrix(command.session, *target)) {
        return printUsage();
    }
    printState(state, state.names());
    const bool headerWithoutNotes =
        page == findPage(QStringLiteral("header")) && notesUnread(command.session.identity().kind, state);
    return headerWithoutNotes ? command.failure() : 0;
}

int runPageWrite(CliContext& context, const QStringList& words)
{
    DeviceCommand command(context);
    const auto call = parsePageCall(command, words, 1 << 16, 2);
    if (!call) {
        return printUsage();
    }
    const PageDefinition* page = call->page;
    const std::optional<ParamTarget> target = call->target;
    const auto parsed = parsePageAssignments(command.options.positional.mid(1));
    if (!parsed) {
        return printUsage();
    }
    const ControlAssignments& assignments = *parsed;
    const RunInterrupts interrupts(command.session.run, true);
    if (const auto exit = command.connect()) {
        return *exit;
    }
    if (!targetExists(*page, command.session, *target)) {
        return printUsage();
    }
    const DeviceIdentity identity = command.session.identity();
    const QStringList controls = page->controls(identity.kind, identity.familyMajVer, *target);
    for (const auto& [name, value] : assignments) {
        if (!controls.contains(name)) {
            std::fprintf(stderr, "the page %s of this device has no control %s\n", page->name,
                         name.toUtf8().constData());
            return printUsage();
        }
    }
    MemoryAccess memory(*command.exchange);
    ControlState state;
    if (!page->read(memory, *target, state)) {
        return command.failure();
    }
    if (!targetOnMatrix(command.session, *target)) {
        return printUsage();
    }
    // Only what the window's controls could hold on this device.
    if (const auto refused = assignControls(assignments, identity.familyMajVer, state)) {
        std::fprintf(stderr, "%s\n", refused->toUtf8().constData());
        return printUsage();
    }
    command.session.writeJournal.clear();
    if (const bool written = page->write(memory, *target, state); !written || interrupts.interrupted()) {
        return writeOutcome(command, interrupts, written);
    }
    printState(state, state.names());
    return 0;
}

} // namespace velt
