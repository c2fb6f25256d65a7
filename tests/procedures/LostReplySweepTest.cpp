// Every device operation run once undisturbed, then once with each of its
// replies lost (the device has acted, only its answer is gone) and once with
// each garbled (garbage before it, its checksum wrong). Each disturbed run
// must end as the undisturbed one did: the same result, the same messages,
// the same device memory and line place, the session talking to the device
// where it listens. Only an operation that by design has a single try for
// some reply (the search's probe) may fail instead, and then with nothing
// found (the search reports nothing on the line) and the device untouched.
//
// Every operation that writes is also run once with each of its block
// writes refused by the device. Such a run never ends as a success with a
// changed device: it ends as the undisturbed run, or failed with the device
// as before (a procedure: its parameters restored), or failed with the
// device's state named, truthfully (a procedure: its failed restore said).
#include "procedures/AdcCalibration.h"
#include "procedures/CoefficientPages.h"
#include "procedures/VerificationBench.h"

#include "device/FactorySettings.h"
#include "device/MemoryFile.h"
#include "device/NetworkSettings.h"
#include "device/Search.h"
#include "device/WriteState.h"
#include "procedures/RunEnding.h"
#include "sim/SimFault.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace velt {
namespace {

using namespace test;

// The device starts away from the factory address and speed, so that the
// operations which move it really do.
constexpr int kStartAddress = 3;
constexpr qint32 kStartBaud = 19200;
const int kStartSpeedIndex = speedIndexOfBaud(kStartBaud);

// Models swept: every kind and the four-channel XX variant. The runs on
// the bench take the two-channel converter and the Т12-12 (both checksum
// widths, one and two outputs) to keep the sweep short.
const QList<int> kAllModels{0, 1, 41, 2, 3, 4};
const QList<int> kBenchModels{0, 4};

// One run's world: a fresh device and calibrator, waits and time-outs short.
struct SweepRun : ProcedureFixture {
    explicit SweepRun(int modelCode) : model(modelCode)
    {
        settings.replyTimeoutScale = 0.002; // 1 ms at the speeds swept
        session.waitScale = 0;
        // A disturbed run takes longer than the clean one; with noise its
        // readings would differ by when they were taken, not by the fault.
        bench.setNoiseless(true);
        device = addModel(model, kStartAddress, kStartBaud);
        session.address = kStartAddress;
        session.selectedPortIndex = 0;
        session.shownSpeedIndex = kStartSpeedIndex;
        session.connectionSpeedIndex = kStartSpeedIndex;
    }

    // Connected and identified as the "Связь" page leaves it.
    void connect()
    {
        const ConnectOutcome outcome =
            connectDevice(exchange, {kStartAddress, 0, kStartSpeedIndex, true, false}, {});
        ASSERT_TRUE(outcome.completed) << shown();
        op.clear();
    }

    const int model;
    DeviceKind kind() const { return session.identity().kind; }
    QString family() const { return session.identity().familyMajVer; }
};

// What a run leaves on the device: its memory and where it listens.
struct DeviceState {
    QByteArray parameters;
    QByteArray notes;
    int address = 0;
    qint32 baud = 0;
    bool operator==(const DeviceState&) const = default;
};

DeviceState deviceState(const SweepRun& r)
{
    return {r.device->memory(SpaceParameters), r.device->memory(SpaceNotes), r.device->address(), r.device->baud()};
}

// The session talks to the device where it listens.
bool sessionAtDevice(const SweepRun& r)
{
    return r.session.address == r.device->address() &&
           baudOfSpeedIndex(r.session.connectionSpeedIndex) == r.device->baud() &&
           r.session.shownSpeedIndex == r.session.connectionSpeedIndex;
}

// What an operation gave: success, and what it showed (rows, pages, values).
struct Outcome {
    bool ok = false;
    QString detail;
    bool operator==(const Outcome&) const = default;
};

QString stateText(const ControlState& state)
{
    QStringList out;
    for (const QString& name : state.names()) {
        out.append(name + QLatin1Char('=') + state.text(name));
    }
    return out.join(QLatin1Char(' '));
}

QString placeText(const SweepRun& r)
{
    return QStringLiteral(" at %1/%2").arg(r.session.address.load()).arg(r.session.connectionSpeedIndex.load());
}

struct Operation {
    std::string name;
    QList<int> models;
    std::function<void(SweepRun&)> prepare; // before the faults: connect, wire, a file
    std::function<Outcome(SweepRun&)> run;
    // The undisturbed run changes the device (so "as intended" is not "as before").
    bool writes = true;
    // Replies (counted from 1) that the operation makes a single try for:
    // losing one of them may fail it.
    int singleTryReplies = 0;
    // The operation moves the session by design (the search selects what it found).
    bool movesSession = false;
    // The calibrator's replies are swept as well (the runs on the bench).
    bool calibratorToo = false;
    // A procedure: it changes the device's parameters and restores them.
    bool restores = false;
};

void connectFirst(SweepRun& r)
{
    r.connect();
}

// A page's controls changed so that its write sends new values: the first
// control of the page whose name starts with one of the stems, tried in order.
struct PageEdit {
    QString stem;
    QString value;
};

const QMap<QString, QList<PageEdit>> kPageEdits{
    {QStringLiteral("header"),
     {{QStringLiteral("memNotes"), QStringLiteral("Стенд 7")}, {QStringLiteral("edSerialNo1"), QStringLiteral("321")}}},
    {QStringLiteral("params"), {{QStringLiteral("edInputMax"), QStringLiteral("50")}}},
    {QStringLiteral("relays"),
     {{QStringLiteral("edLevel1"), QStringLiteral("33")}, {QStringLiteral("ed_"), QStringLiteral("33")}}},
    {QStringLiteral("indication"), {{QStringLiteral("edBrightness"), QStringLiteral("2")}}},
    {QStringLiteral("other"), {{QStringLiteral("edPass"), QStringLiteral("4321")}}},
};

void editPage(ControlState& state, const QList<PageEdit>& edits)
{
    for (const PageEdit& edit : edits) {
        for (const QString& name : state.names()) {
            if (name.startsWith(edit.stem)) {
                state.set(name, edit.value);
                return;
            }
        }
    }
}

ParamTarget firstTarget(const SweepRun& r)
{
    return hasCombinedPanel(r.kind(), r.family()) ? ParamTarget::pair(1, 1) : ParamTarget::page(1);
}

QList<int> modelsWithPage(const PageDefinition& page)
{
    QList<int> models;
    for (const int model : kAllModels) {
        const auto config = sim::configForModel(model, 1, 9600, 0);
        const ParamTarget target = hasCombinedPanel(config->kind, config->family) ? ParamTarget::pair(1, 1)
                                                                                    : ParamTarget::page(1);
        if (!page.exists || page.exists(config->kind, config->family, target)) {
            models.append(model);
        }
    }
    return models;
}

Outcome searchOutcome(SweepRun& r, const SearchOptions& options)
{
    Search search(r.exchange, {});
    search.prepare();
    search.run(options);
    QStringList rows;
    for (const SearchRow& row : search.rows()) {
        rows.append(row.port + '/' + row.speed + '/' + row.address + '/' + row.type);
    }
    return {!rows.isEmpty(), rows.join(QLatin1Char(';'))};
}

// The memory file of a device of the same model saved at address 5 and
// 9600 Bd: loading it moves the device there.
QString writeMemoryFile(SweepRun& r, const QTemporaryDir& dir)
{
    const sim::SimDevice source(*sim::configForModel(r.model, 5, 9600, 0));
    const MemoryLayout& layout = memoryLayout(r.kind(), r.family());
    QByteArray contents = source.memory(SpaceParameters).left(layout.totalSize);
    if (r.kind() != DeviceKind::TwoChannel) {
        contents += source.memory(SpaceNotes).left(kNotesFileBytes);
    }
    const QString path = dir.filePath(QStringLiteral("copy.bin"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
    return path;
}

Outcome coefficientWrites(SweepRun& r)
{
    MemoryAccess memory(r.exchange);
    QStringList shown;
    bool ok = true;
    for (const CoefficientPage page :
         {CoefficientPage::Adc, CoefficientPage::Dac, CoefficientPage::Temperature, CoefficientPage::Manual}) {
        if (!coefficientPageExists(page, r.kind())) {
            continue;
        }
        ControlState state;
        ok = ok && readCoefficientPage(memory, page, 1, state);
        if (!state.names().isEmpty()) {
            state.set(state.names().first(), QStringLiteral("1"));
        }
        ok = ok && writeCoefficientPage(memory, page, 1, state);
        shown.append(stateText(state));
    }
    return {ok, shown.join(QLatin1Char('|'))};
}

void wireFirstChannel(SweepRun& r)
{
    r.connect();
    ASSERT_TRUE(r.bench.wire(r.device, 1));
}

Outcome adcCalibration(SweepRun& r)
{
    r.op.queueAnswer(true); // a failed step ends the run
    Procedure procedure(r.exchange);
    const bool passed = runAdcCalibration(procedure, {1, false, {}});
    return {passed && !r.session.run.procedureRunning(), {}};
}

Outcome verification(SweepRun& r)
{
    r.op.queueAnswer(true); // a failed step ends the run
    VerificationResults results;
    Procedure procedure(r.exchange);
    VerificationRun run(r.session, r.settings, r.op, procedureRunHooks(procedure, {}), results);
    const RunOutcome outcome = run.run(benchRequest(1, {true, false, false, false}));
    QStringList texts{outcome.conclusion};
    for (const QString& field : outcome.filled) {
        texts.append(field + QLatin1Char('=') + results.text(field));
    }
    return {outcome.evaluated, texts.join(QLatin1Char(' '))};
}

void nothingFirst(SweepRun&) {}

Outcome connectOutcome(SweepRun& r)
{
    const ConnectOutcome o = connectDevice(r.exchange, {kStartAddress, 0, kStartSpeedIndex, true, false}, {});
    return {o.completed,
            QString::number(o.typeCode) + ' ' + o.temperatureText + ' ' + r.family() + QString::number(toInt(r.kind()))};
}

Outcome memoryRead(SweepRun& r)
{
    MemoryPages pages;
    const bool read = eepromRead(r.exchange, {0, 100}, pages);
    return {read, stateText(pages.header) + stateText(pages.fields)};
}

Outcome memoryLoad(SweepRun& r)
{
    QTemporaryDir dir;
    const QString path = writeMemoryFile(r, dir);
    MemoryPages pages;
    const MemoryLoad load = loadMemoryFromFile(r.exchange, path, pages);
    return {load.written && load.readBack, stateText(pages.fields) + placeText(r)};
}

std::function<Outcome(SweepRun&)> pageWrite(const PageDefinition& page)
{
    return [&page](SweepRun& r) {
        MemoryAccess memory(r.exchange);
        const ParamTarget target = firstTarget(r);
        ControlState state;
        bool ok = page.read(memory, target, state);
        editPage(state, kPageEdits.value(QLatin1String(page.name)));
        ok = ok && page.write(memory, target, state);
        return Outcome{ok, stateText(state)};
    };
}

Outcome connectionWriteOutcome(SweepRun& r)
{
    const bool written = connectionWrite(r.exchange, 7, kDefaultSpeedIndex);
    return {written, placeText(r)};
}

Outcome factorySettings(SweepRun& r)
{
    MemoryPages pages;
    const FactoryOutcome o = writeFactorySettings(r.exchange, r.settings.factoryPassword, pages);
    return {o.written && o.readBack, stateText(pages.fields) + placeText(r)};
}

std::vector<Operation> operations()
{
    const SearchOptions oneDevice{{sim::kSimDevicePort}, {kStartSpeedIndex}, true};
    const SearchOptions range{{sim::kSimDevicePort}, {kStartSpeedIndex}, false, 2, 3};
    std::vector<Operation> ops{
        {.name = "Connect", .models = kAllModels, .prepare = nothingFirst, .run = connectOutcome, .writes = false},
        {.name = "SearchOneDevice",
         .models = kAllModels,
         .prepare = nothingFirst,
         .run = [oneDevice](SweepRun& r) { return searchOutcome(r, oneDevice); },
         .writes = false,
         .singleTryReplies = 1,
         .movesSession = true},
        {.name = "SearchRange",
         .models = {0, 4},
         .prepare = nothingFirst,
         .run = [range](SweepRun& r) { return searchOutcome(r, range); },
         .writes = false,
         .singleTryReplies = 1,
         .movesSession = true},
        {.name = "MemoryRead", .models = kAllModels, .prepare = connectFirst, .run = memoryRead, .writes = false},
        {.name = "MemoryLoad", .models = kAllModels, .prepare = connectFirst, .run = memoryLoad},
    };
    for (const PageDefinition& page : pageDefinitions()) {
        ops.push_back({.name = std::string("PageWrite_") + page.name,
                       .models = modelsWithPage(page),
                       .prepare = connectFirst,
                       .run = pageWrite(page)});
    }
    ops.push_back({.name = "ConnectionWrite", .models = kAllModels, .prepare = connectFirst, .run = connectionWriteOutcome});
    ops.push_back({.name = "FactorySettings", .models = kAllModels, .prepare = connectFirst, .run = factorySettings});
    ops.push_back({.name = "CoefficientWrites", .models = kAllModels, .prepare = connectFirst, .run = coefficientWrites});
    ops.push_back({.name = "AdcCalibration",
                   .models = kBenchModels,
                   .prepare = wireFirstChannel,
                   .run = adcCalibration,
                   .calibratorToo = true,
                   .restores = true});
    ops.push_back({.name = "Verification",
                   .models = kBenchModels,
                   .prepare = wireFirstChannel,
                   .run = verification,
                   .writes = false,
                   .calibratorToo = true,
                   .restores = true});
    return ops;
}

struct SweepCase {
    std::size_t operation;
    int model;
};

std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> cases;
    const std::vector<Operation> ops = operations();
    for (std::size_t i = 0; i < ops.size(); ++i) {
        for (const int model : ops[i].models) {
            cases.push_back({i, model});
        }
    }
    return cases;
}

QString messagesText(const ScriptedOperator& op)
{
    QStringList out;
    for (const auto& m : op.messages()) {
        out.append(QLatin1Char('[') + m.caption + QLatin1String("] ") + m.text);
    }
    return out.join(QLatin1Char('|'));
}

class LostReplySweep : public testing::TestWithParam<SweepCase> {};

// A line whose replies are swept: the device's, and the calibrator's on the bench.
struct SweptLine {
    const char* name;
    std::shared_ptr<sim::SimBus> (*of)(SweepRun& r);
};
const SweptLine kDeviceLine{"device", [](SweepRun& r) { return r.bus; }};
const SweptLine kCalibratorLine{"calibrator", [](SweepRun& r) { return r.calibratorBus; }};

TEST_P(LostReplySweep, EveryDisturbedRunEndsAsTheCleanRunOrFailsCleanly)
{
    const std::vector<Operation> ops = operations();
    const Operation& op = ops.at(GetParam().operation);
    const int model = GetParam().model;
    QList<SweptLine> lines{kDeviceLine};
    if (op.calibratorToo) {
        lines.append(kCalibratorLine);
    }

    SweepRun clean(model);
    op.prepare(clean);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const DeviceState before = deviceState(clean);
    QList<qint64> starts;
    for (const SweptLine& line : lines) {
        starts.append(line.of(clean)->replyCount());
    }
    const Outcome expected = op.run(clean);
    ASSERT_TRUE(expected.ok) << messagesText(clean.op).toStdString();
    const DeviceState intended = deviceState(clean);
    const QString expectedMessages = messagesText(clean.op);
    if (!op.movesSession) {
        ASSERT_TRUE(sessionAtDevice(clean));
    }
    ASSERT_EQ(intended != before, op.writes) << "the undisturbed run should " << (op.writes ? "" : "not ")
                                             << "change the device";

    int failedCleanly = 0;
    for (qsizetype l = 0; l < lines.size(); ++l) {
        const SweptLine& line = lines.at(l);
        const auto replies = static_cast<int>(line.of(clean)->replyCount() - starts.at(l));
        RecordProperty(std::string(line.name) + "_replies", replies);
        for (const sim::FaultKind fault : {sim::FaultKind::Silence, sim::FaultKind::Garbled}) {
            for (int k = 1; k <= replies; ++k) {
                SweepRun r(model);
                op.prepare(r);
                ASSERT_FALSE(testing::Test::HasFatalFailure());
                line.of(r)->injectFaultAtReply(k, {fault});
                const Outcome outcome = op.run(r);
                const DeviceState after = deviceState(r);
                const bool atDevice = op.movesSession || sessionAtDevice(r);
                const QString shown = messagesText(r.op);
                const auto label = [&] {
                    return testing::Message() << (fault == sim::FaultKind::Silence ? "lost" : "garbled") << " "
                                              << line.name << " reply " << k << " of " << replies << ": "
                                              << shown.toStdString();
                };
                EXPECT_EQ(line.of(r)->pendingFaultCount(), 0) << label();
                if (outcome == expected && after == intended && shown == expectedMessages && atDevice) {
                    continue;
                }
                if (&line == &lines.first() && k <= op.singleTryReplies && !outcome.ok && after == before && atDevice) {
                    ++failedCleanly;
                    continue;
                }
                ADD_FAILURE() << label() << "\n result " << outcome.ok << " (clean " << expected.ok << ")"
                              << (outcome.detail == expected.detail ? "" : ", other details")
                              << (after == intended ? ""
                                  : after == before ? ", device as before"
                                                    : ", device in a third state")
                              << (after.address == intended.address ? "" : ", device at another address")
                              << (atDevice ? "" : ", session not where the device listens")
                              << (shown == expectedMessages ? "" : ", other messages");
            }
        }
    }
    RecordProperty("failed_cleanly", failedCleanly);
}

INSTANTIATE_TEST_SUITE_P(Operations, LostReplySweep, testing::ValuesIn(sweepCases()),
                         [](const testing::TestParamInfo<SweepCase>& row) {
                             return operations().at(row.param.operation).name + "_model" +
                                    std::to_string(row.param.model);
                         });

} // namespace
} // namespace velt

namespace velt {
namespace {

using namespace test;

class FailedWriteSweep : public testing::TestWithParam<SweepCase> {};

// The device's bytes of one segment the journal names.
QByteArray segmentBytes(const DeviceState& state, const WrittenSegment& segment)
{
    const QByteArray& space = segment.space == SpaceNotes ? state.notes : state.parameters;
    return space.mid(segment.from, segment.to - segment.from);
}

// Where the journal says the device holds a segment new, it holds the
// undisturbed run's bytes; where it says the segment was not written, the
// bytes from before. An empty text when that holds.
QString journalMismatch(const SweepRun& r, const DeviceState& before, const DeviceState& intended,
                        const DeviceState& after)
{
    QStringList wrong;
    for (const WrittenSegment& segment : writtenSegments(r.session)) {
        if (segment.space != SpaceParameters && segment.space != SpaceNotes) {
            continue;
        }
        const QByteArray now = segmentBytes(after, segment);
        if ((segment.state == WrittenSegment::Written && now != segmentBytes(intended, segment)) ||
            (segment.state == WrittenSegment::Untouched && now != segmentBytes(before, segment))) {
            wrong.append(QStringLiteral("%1:%2-%3").arg(segment.space).arg(segment.from).arg(segment.to - 1));
        }
    }
    return wrong.join(QLatin1Char(' '));
}

TEST_P(FailedWriteSweep, NoRefusedWriteEndsInSuccessWithAChangedDeviceOrInSilence)
{
    const std::vector<Operation> ops = operations();
    const Operation& op = ops.at(GetParam().operation);
    const int model = GetParam().model;

    SweepRun clean(model);
    op.prepare(clean);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const DeviceState before = deviceState(clean);
    const QByteArray parametersBefore = clean.parameterSegments();
    clean.bus->clearRequests();
    const Outcome expected = op.run(clean);
    ASSERT_TRUE(expected.ok) << messagesText(clean.op).toStdString();
    const DeviceState intended = deviceState(clean);
    const int writes = clean.bus->requestCount(";43;");
    RecordProperty("block_writes", writes);
    if (writes == 0) {
        GTEST_SKIP() << "the operation writes no block";
    }

    for (int k = 1; k <= writes; ++k) {
        SweepRun r(model);
        op.prepare(r);
        ASSERT_FALSE(testing::Test::HasFatalFailure());
        r.device->refuseBlockWrite(k);
        const Outcome outcome = op.run(r);
        const DeviceState after = deviceState(r);
        const QString shown = messagesText(r.op);
        const auto label = [&] {
            return testing::Message() << "block write " << k << " of " << writes << " refused: " << shown.toStdString();
        };
        if (outcome == expected && after == intended) {
            continue; // the operation wrote it again and ended as undisturbed
        }
        EXPECT_FALSE(outcome.ok) << label() << ": success with the device "
                                 << (after == before ? "unchanged" : "not as intended");
        if (op.restores) {
            // Restored, or the failed restore said.
            EXPECT_TRUE(r.parameterSegments() == parametersBefore || shown.contains(kRestoreFailedText))
                << label() << ": parameters neither restored nor the failure of the restore said";
            continue;
        }
        if (after == before) {
            continue;
        }
        // What the fronts say after the failure names the device's state, truthfully.
        EXPECT_TRUE(memoryPartlyWritten(r.session) || after == intended) << label() << ": "
                                                                         << writtenStateText(r.session).toStdString();
        EXPECT_EQ(journalMismatch(r, before, intended, after), QString()) << label();
    }
}

std::vector<SweepCase> writingCases()
{
    std::vector<SweepCase> cases;
    const std::vector<Operation> ops = operations();
    for (const SweepCase& c : sweepCases()) {
        const Operation& op = ops.at(c.operation);
        if (op.writes || op.restores) {
            cases.push_back(c);
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Operations, FailedWriteSweep, testing::ValuesIn(writingCases()),
                         [](const testing::TestParamInfo<SweepCase>& row) {
                             return operations().at(row.param.operation).name + "_model" +
                                    std::to_string(row.param.model);
                         });

} // namespace
} // namespace velt
