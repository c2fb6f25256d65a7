/*
 * Drives Search against a simulated serial bus and checks what it probes, what it lists and how it
 * leaves the window. Each port line the search opens is wrapped in a RecordingLine, which logs
 * every frame and reply time-out before passing it on. The hooks record the window callbacks, so
 * each test can compare the rows shown with search.rows() and check the selection made.
 * expectFinished checks the state every run must end in, whether it ran to the end, was stopped or
 * found nothing. The last test checks the address-range check on its own, including which message
 * comes first when both bounds are bad.
 */
#include "device/Search.h"
#include "device/DeviceFixtures.h"
#include "link/Frame.h"
#include "shell/NumberText.h"
#include "sim/SimFault.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <thread>

using namespace velt;
using velt::test::replyFrame;
using velt::test::ScriptedStation;

namespace {

// Indices into the speed list given in SearchOptions. The selection text carries them, as in
// "SIM1/9/3" for 115200.
constexpr int k9600 = 5;
constexpr int k115200 = 9;

// What the search's lines saw: every frame written with the reply time-out
// it was given, and a callback on each write.
struct LineRecord {
    // Each frame is appended in the order it was written.
    QList<QByteArray> frames;
    // Kept in step with frames: the time-out at each index belongs to the frame at the same index.
    QList<int> timeouts;
    // Runs before the frame reaches the inner line, so a stop requested here comes before that
    // frame's reply is read.
    std::function<void(const QByteArray&)> onWrite;
};

// Forwards every call to the wrapped line unchanged. Only write also logs into the shared record.
class RecordingLine : public SerialLine {
public:
    RecordingLine(std::unique_ptr<SerialLine> inner, LineRecord& record) : inner_(std::move(inner)), record_(record) {}
    OpenStep open(const QString& name, qint32 baud, QString* errorText) override
    {
        return inner_->open(name, baud, errorText);
    }
    bool purge(QString* errorText) override { return inner_->purge(errorText); }
    IoStatus write(const QByteArray& frame, int timeoutMs, qint64* written) override
    {
        record_.frames.append(frame);
        record_.timeouts.append(timeoutMs);
        if (record_.onWrite) {
            record_.onWrite(frame);
        }
        return inner_->write(frame, timeoutMs, written);
    }
    IoStatus waitForCr(int timeoutMs) override { return inner_->waitForCr(timeoutMs); }
    IoStatus readQueued(int timeoutMs, QByteArray* data) override { return inner_->readQueued(timeoutMs, data); }
    void close() override { inner_->close(); }

private:
    std::unique_ptr<SerialLine> inner_;
    // Held by reference, so the fixture's record must outlive every line the search opens; as a
    // fixture member it does.
    LineRecord& record_;
};

class SearchTest : public ::testing::Test, public velt::test::SimLineFixture {
protected:
    SearchTest()
    {
        // The simulator's line maker is captured by value once. Every port opened later, including
        // one that is reopened, is wrapped so it writes into the same record.
        maker = [this, simMaker = sim::simLineMaker(bus)](const QString& name) {
            return std::make_unique<RecordingLine>(simMaker(name), record);
        };
    }

    // The lambdas capture only this, so hooks() can be called while search is being built, before
    // the members they touch are constructed.
    SearchHooks hooks()
    {
        SearchHooks h;
        h.enability = [this](bool enable, bool write) { enability.append({enable, write}); };
        h.clearRows = [this] { ++clears; };
        h.forgetChannelConfiguration = [this] { ++forgets; };
        h.addRow = [this](const SearchRow& row) { shownRows.append(row); };
        // This relies on addRow having been called for that index first.
        h.setRowType = [this](int index, const QString& type) { shownRows[index].type = type; };
        h.selectConnection = [this](const SearchRow& row, int speedIndex) {
            selections.append(row.port + QLatin1Char('/') + QString::number(speedIndex) + QLatin1Char('/') +
                              row.address);
        };
        return h;
    }

    // run() returns only when the search ends. The rows it holds must match, in count and type,
    // the rows reported through the hooks.
    QList<SearchRow> runSearch(const SearchOptions& options)
    {
        search.run(options);
        EXPECT_EQ(search.rows().size(), shownRows.size());
        for (qsizetype i = 0; i < shownRows.size(); ++i) {
            EXPECT_EQ(search.rows()[i].type, shownRows[i].type);
        }
        return search.rows();
    }

    static SearchOptions range(int min, int max, QList<int> speeds = {k115200})
    {
        // Range mode: one simulated port, the given speeds, the one-device flag off, and addresses
        // min to max.
        return {{sim::kSimDevicePort}, speeds, false, min, max};
    }

    static QStringList texts(const QList<SearchRow>& rows)
    {
        QStringList out;
        for (const SearchRow& row : rows) {
            out.append(QStringList{row.port, row.speed, row.address, row.type}.join(QLatin1Char('|')));
        }
        return out;
    }

    // Every search ends in the same window state, stopped or not.
    void expectFinished()
    {
        EXPECT_FALSE(session.searchRunning);
        EXPECT_FALSE(exchange.holdsPort(false));
        EXPECT_EQ(op.progress().last(), 0);
        for (const char* label : {"lbSearchCurrentPort", "lbSearchCurrentSpeed", "lbSearchCurrentAdres"}) {
            EXPECT_EQ(op.lastText(QString::fromLatin1(label)), QString()) << label;
        }
        for (const char* name : {"gbSearchOptions", "btnConnect", "btnConnectKALM", "btnSearch"}) {
            EXPECT_EQ(op.lastEnabled(QString::fromLatin1(name)), true) << name;
        }
        EXPECT_EQ(op.lastEnabled(QStringLiteral("btnConnectionWrite")), false);
        EXPECT_EQ(op.lastVisible(QStringLiteral("gbSearch")), false);
        EXPECT_EQ(op.lastVisible(QStringLiteral("gbConnection")), true);
        EXPECT_EQ(enability, (QList<std::pair<bool, bool>>{{false, false}}));
        EXPECT_EQ(clears, 1);
        EXPECT_EQ(forgets, 1);
        EXPECT_TRUE(op.messages().isEmpty());
    }

    LineRecord record;
    Search search{exchange, hooks()};
    QList<SearchRow> shownRows;
    QStringList selections;
    QList<std::pair<bool, bool>> enability;
    int clears = 0;
    int forgets = 0;
};

} // namespace

TEST_F(SearchTest, RangeModeListsOnlyTheAddressAskedAndSelectsIt)
{
    addModel(0, 3, 115200);
    const auto rows = runSearch(range(1, 5));

    // Only address 3 answers, so it is the only row.
    EXPECT_EQ(texts(rows), QStringList{QStringLiteral("SIM1|115200|3|Т10/T11/T12")});
    EXPECT_EQ(record.frames, (QList<QByteArray>{buildFrame(":1;0;"), buildFrame(":2;0;"), buildFrame(":3;0;"),
                                                buildFrame(":3;254;"), buildFrame(":4;0;"), buildFrame(":5;0;")}));
    // Every probe keeps the search time-out, reopened ports included; the
    // identity read of the device found has the normal time-out.
    EXPECT_EQ(record.timeouts, (QList<int>{50, 50, 50, 500, 50, 50}));
    // The selection names port, speed index and address.
    EXPECT_EQ(selections, QStringList{QStringLiteral("SIM1/9/3")});
    EXPECT_EQ(session.address, 3);
    EXPECT_EQ(session.shownSpeedIndex, k115200);
    EXPECT_FALSE(session.address0Allowed);
    EXPECT_EQ(session.identity().kind, DeviceKind::TwoChannel);
    EXPECT_EQ(op.lastText(QStringLiteral("TForm1")), QStringLiteral("Программа настройки  ВЕЛТ 5160, ОРН 310"));
    const QList<int> progress = op.progress();
    EXPECT_EQ(*std::max_element(progress.begin(), progress.end()), 100);
    // The final progress value resets to 0, so only the values before it have to rise.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end() - 1));
    expectFinished();
}

TEST_F(SearchTest, SeveralDevicesOnOneLineInFoundOrderWithTheirTypes)
{
    addModel(1, 2, 115200);
    addModel(3, 4, 115200);
    addModel(41, 5, 115200);
    addModel(4, 7, 115200);
    addModel(2, 8, 115200);
    const auto rows = runSearch(range(1, 8));

    // Rows come in address order, which is the order the probes found them.
    EXPECT_EQ(texts(rows), (QStringList{QStringLiteral("SIM1|115200|2|Т1X-4"), QStringLiteral("SIM1|115200|4|ОРН 310"),
                                        QStringLiteral("SIM1|115200|5|Т1X-X4"), QStringLiteral("SIM1|115200|7|Т12-12"),
                                        QStringLiteral("SIM1|115200|8|Т12-11")}));
    // The first device found is the selection; the kind is the last one read.
    EXPECT_EQ(selections, QStringList{QStringLiteral("SIM1/9/2")});
    EXPECT_EQ(session.address, 2);
    EXPECT_EQ(session.identity().kind, DeviceKind::OneChannel11);
    EXPECT_EQ(session.identity().versionText, QStringLiteral("V5166.3"));
    expectFinished();
}

TEST_F(SearchTest, OneDeviceModeListsTheAddressOfTheReply)
{
    addModel(3, 17, 9600);
    // One-device mode probes address 0 once per speed and lists the address given in the reply.
    const auto rows = runSearch({{sim::kSimDevicePort}, {k9600, k115200}, true, 1, 5});

    // Only the speed the device listens at finds it.
    EXPECT_EQ(texts(rows), QStringList{QStringLiteral("SIM1|9600|17|ОРН 310")});
    EXPECT_EQ(record.frames, (QList<QByteArray>{buildFrame(":0;0;"), buildFrame(":0;254;"), buildFrame(":0;0;")}));
    // The probe at 9600 waits 200 ms, the identity read waits 500 ms, and the probe at 115200
    // waits 50 ms and gets no answer.
    EXPECT_EQ(record.timeouts, (QList<int>{200, 500, 50}));
    EXPECT_EQ(selections, QStringList{QStringLiteral("SIM1/5/17")});
    EXPECT_EQ(session.address, 17);
    EXPECT_EQ(session.shownSpeedIndex, k9600);
    expectFinished();
}

TEST_F(SearchTest, ADeviceAtAddressZeroAllowsAddressZero)
{
    bus->addStation(std::make_shared<ScriptedStation>(
        0, 115200, QMap<int, QByteArray>{{0, replyFrame("0", "49;")}, {254, replyFrame("0", "V5161.3;")}}));
    const auto rows = runSearch({{sim::kSimDevicePort}, {k115200}, true, 1, 5});
    EXPECT_EQ(texts(rows), QStringList{QStringLiteral("SIM1|115200|0|Т10/T11/T12")});
    EXPECT_EQ(session.address, 0);
    // A device found at address 0 allows address 0 for the session.
    EXPECT_TRUE(session.address0Allowed);
}

TEST_F(SearchTest, BadRepliesAreSkippedSilently)
{
    addModel(0, 1, 115200);
    addModel(0, 2, 115200);
    addModel(0, 3, 115200);
    addModel(0, 4, 115200);
    // Each fault injected for an address spoils one exchange with it. The replies of addresses 1
    // and 2 are spoiled, so they are not listed.
    bus->injectFaultForAddress(1, {sim::FaultKind::WrongChecksum});
    bus->injectFaultForAddress(2, {sim::FaultKind::NoCr});
    // Address 5 answers as address 9; address 6 with a foreign type code.
    bus->addStation(std::make_shared<ScriptedStation>(5, 115200, QMap<int, QByteArray>{{0, replyFrame("9", "49;")}}));
    bus->addStation(std::make_shared<ScriptedStation>(6, 115200, QMap<int, QByteArray>{{0, replyFrame("6", "77;")}}));
    // Address 3 is found, but its identity read fails on both tries.
    bus->injectFaultForAddress(3, {sim::FaultKind::GarbageBeforeBang}); // the probe still reads fine
    bus->injectFaultForAddress(3, {sim::FaultKind::Silence});
    bus->injectFaultForAddress(3, {sim::FaultKind::Silence});
    const auto rows = runSearch(range(1, 6));

    // Address 3 is still listed after its identity read fails twice, but with an empty type.
    EXPECT_EQ(texts(rows),
              (QStringList{QStringLiteral("SIM1|115200|3|"), QStringLiteral("SIM1|115200|4|Т10/T11/T12")}));
    // The selection is the first row of the list, even with its type unknown.
    EXPECT_EQ(selections, QStringList{QStringLiteral("SIM1/9/3")});
    expectFinished();
}

TEST_F(SearchTest, RefusedFamilyIsListedWithoutType)
{
    auto config = sim::configForModel(0, 2, 115200, 49);
    config->version = "ABCD8.0";
    bus->addDevice(*config);
    const auto rows = runSearch(range(2, 2));
    EXPECT_EQ(texts(rows), QStringList{QStringLiteral("SIM1|115200|2|")});
    EXPECT_EQ(session.identity().familyMajVer, QStringLiteral("88"));
    // Unlike the bad-replies case, no selection is made here.
    EXPECT_TRUE(selections.isEmpty());
    expectFinished();
}

TEST_F(SearchTest, TwoDevicesAnsweringAddressZeroAreNotListed)
{
    addModel(0, 1, 115200);
    addModel(1, 2, 115200);
    const auto rows = runSearch({{sim::kSimDevicePort}, {k115200}, true, 1, 5});
    // Both stations answer the single probe to address 0. Nothing more is sent, and nothing is
    // listed.
    EXPECT_EQ(record.frames, QList<QByteArray>{buildFrame(":0;0;")});
    EXPECT_TRUE(rows.isEmpty());
    expectFinished();
}

TEST_F(SearchTest, StopMidRangeKeepsTheRowsFound)
{
    addModel(0, 2, 115200);
    addModel(0, 5, 115200);
    record.onWrite = [this](const QByteArray& frame) {
        // The stop is requested while the probe for address 3 is being written. That probe is the
        // last frame, so address 5 is never reached.
        if (frame == buildFrame(":3;0;")) {
            search.requestStop();
        }
    };
    const auto rows = runSearch(range(1, 6));

    EXPECT_EQ(texts(rows), QStringList{QStringLiteral("SIM1|115200|2|Т10/T11/T12")});
    EXPECT_EQ(record.frames.last(), buildFrame(":3;0;"));
    expectFinished();
}

TEST_F(SearchTest, StopDuringTheStartWaitSendsNothing)
{
    addModel(0, 1, 115200);
    // The start wait made 20 times longer (7.8 s): a stop 100 ms in ends it
    // long before, however slowly the machine runs.
    session.waitScale = 20;
    QElapsedTimer timer;
    timer.start();
    // The stop comes from another thread while run() is blocked in the start wait.
    std::thread stopper([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        search.requestStop();
    });
    const auto rows = runSearch(range(1, 5, {k9600, k115200}));
    stopper.join();
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_TRUE(record.frames.isEmpty());
    EXPECT_LT(timer.elapsed(), 3900);
    expectFinished();
}

// The window prepares the search when the button is pressed and the worker
// runs it later: a stop in between ends it at once, and prepare() forgets the
// stop of an earlier run.
TEST_F(SearchTest, StopBetweenPrepareAndRunIsHonouredAndTheNextPrepareClearsIt)
{
    addModel(0, 1, 115200);
    // prepare() marks the session's search as running before run() is called.
    search.prepare();
    EXPECT_TRUE(session.searchRunning);
    search.requestStop();
    EXPECT_TRUE(runSearch(range(1, 3)).isEmpty());
    EXPECT_TRUE(record.frames.isEmpty());
    expectFinished();

    op.clear();
    enability.clear();
    // The recorders are reset so expectFinished can count the second run on its own.
    clears = forgets = 0;
    search.prepare();
    EXPECT_EQ(texts(runSearch(range(1, 1))), QStringList{QStringLiteral("SIM1|115200|1|Т10/T11/T12")});
    // The port list title after a run that found a device.
    EXPECT_EQ(op.lastText(QStringLiteral("lbPortList")), kFoundTitle);
    expectFinished();
}

TEST_F(SearchTest, NothingToProbeOrPortsThatDoNotOpen)
{
    addModel(0, 1, 115200);
    // With no speeds there is nothing to probe: progress goes only from 0 back to 0.
    runSearch({{sim::kSimDevicePort}, {}, true, 1, 5});
    EXPECT_TRUE(record.frames.isEmpty());
    EXPECT_EQ(op.lastText(QStringLiteral("lbPortList")), kNothingFound);
    EXPECT_EQ(op.progress(), (QList<int>{0, 0}));
    expectFinished();

    op.clear();
    enability.clear();
    clears = forgets = 0;
    bus->setPresent(false);
    EXPECT_TRUE(runSearch(range(1, 3, {k9600, k115200})).isEmpty());
    EXPECT_TRUE(record.frames.isEmpty());
    // With two speeds and the port absent, progress moves in steps of 50 per speed, then resets to
    // 0.
    EXPECT_EQ(op.progress(), (QList<int>{0, 50, 100, 0}));
    expectFinished();
}

TEST(SearchRangeCheck, MessagesInCheckOrder)
{
    struct Case {
        const char* min;
        const char* max;
        const char* message; // empty: accepted
    };
    const Case cases[] = {
        {"1", "254", ""},
        {"7", "7", ""},
        {"$5", "$FE", ""}, // typed as every other number: "$" and hexadecimal
        {"$0", "5", "Минимальное значение диаппазона адресов должно лежать в пределах 1-254!"},
        {"1", "$FF", "Максимальное значение диаппазона адресов должно лежать в пределах 1-254!"},
        {"0", "5", "Минимальное значение диаппазона адресов должно лежать в пределах 1-254!"},
        {"x", "500", "Минимальное значение диаппазона адресов должно лежать в пределах 1-254!"},
        {"1", "255", "Максимальное значение диаппазона адресов должно лежать в пределах 1-254!"},
        {"1", "", "Максимальное значение диаппазона адресов должно лежать в пределах 1-254!"},
        {"5", "2", "Максимальное значение диаппазона адресов должно быть больше минимального"},
    };
    for (const Case& c : cases) {
        int min = -1;
        int max = -1;
        const auto failure = checkSearchRange(QString::fromLatin1(c.min), QString::fromLatin1(c.max), &min, &max);
        EXPECT_EQ(failure.value_or(QString()), QString::fromUtf8(c.message)) << c.min << "-" << c.max;
        if (!failure) {
            // When both bounds are accepted, they are handed back as the same values
            // parseInteger64 reads from the text.
            EXPECT_EQ(min, *parseInteger64(QString::fromLatin1(c.min)));
            EXPECT_EQ(max, *parseInteger64(QString::fromLatin1(c.max)));
        }
    }
}
