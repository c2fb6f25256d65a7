#include "device/FactorySettings.h"
#include "device/MemoryFixture.h"
#include "device/MemoryImage.h"

#include <gtest/gtest.h>

using namespace velt;
using namespace velt::test;

namespace {

constexpr int kPassword = 4321;
constexpr int kStartAddress = 7;
constexpr qint32 kStartBaud = 19200;

// A device at address 7 and 19200 bit/s with every parameter away from the
// factory values, so that each value the run stores shows in its memory.
struct FactoryFixture : MemoryFixture {
    explicit FactoryFixture(int model) : MemoryFixture(model, 16, kStartAddress)
    {
        device->setLine(kStartAddress, kStartBaud);
        session.connectionSpeedIndex = speedIndexOfBaud(kStartBaud);
        session.shownSpeedIndex = speedIndexOfBaud(kStartBaud);
    }
    double field(const char* name, int channel = 1) const
    {
        const QString family = session.identity().familyMajVer;
        return fieldValue(device->memory(SpaceParameters), kind(), family, name, channel).value_or(-1);
    }
};

struct Expected {
    const char* field;
    int channel;
    double value;
};

TEST(FactorySettings, EveryKindLandsItsValuesMovesTheDeviceAndReadsItBack)
{
    struct Case {
        int model;
        QList<Expected> values;
        const char* kept = "ScaleCorr"; // a field the factory settings leave as it is
    };
    const float tenth = 0.1F;
    const Case cases[] = {
        {0,
         {{"NumChars", 2, 2}, {"Rezhim", 2, 3}, {"OtobrVelichina", 1, 5}, {"OtobrVelichina", 2, 5},
          {"InputMax", 2, 100}, {"OutputMin", 1, 0}, {"ObrivCurrent", 2, 22.5}, {"NumUsred", 1, 1}}},
        {1,
         {{"NumChars", 4, 2}, {"Rezhim", 3, 3}, {"ObrivCurrent", 4, 22.5}, {"LEDEn", 3, 1}, {"IndEn", 4, 1},
          {"Brightness", 1, 3}, {"InputMax", 4, 100}}},
        {41, {{"ChanelConfig", 1, 2}, {"IndicationTime", 1, 60}, {"InputMax", 3, 100}, {"NumUsred", 2, 1}}},
        {2,
         {{"Pass", 1, kPassword}, {"Level1", 1, 15}, {"Level2", 1, 85}, {"Histeresis2", 1, tenth},
          {"Mazhoriki", 1, 2}, {"RelayMode", 1, 1}, {"RelayMode", 2, 8}, {"ManualCorrection", 1, 1},
          {"TemperatureCorrection", 1, 1}, {"ManualNullDreyf", 1, 0}, {"Rezhim", 1, 3}, {"OutputMax", 1, 100}},
         "MasKoef05"}, // in the segment of the password, written too
        {3, {{"Pass", 1, kPassword}, {"Level2", 1, 85}, {"RelayMode", 2, 8}, {"InputMax", 1, 100}}},
        {4,
         {{"Pass", 1, kPassword}, {"Level", 3, 60}, {"Histeresis", 4, tenth}, {"LevelMode", 3, 2},
          {"RelayVsUst", 1, 1}, {"RelayVsUst", 2, 1 << 2}, {"RelayVsUst", 3, 2 << 4}, {"RelayVsUst", 4, 2 << 6},
          {"RelayForced", 2, 0}, {"NewMazhoriki", 1, 2}, {"Rezhim", 2, 3}, {"OutputMax", 2, 100},
          {"ObrivCurrent", 2, 22.5}, {"TemperatureCorrection", 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        FactoryFixture f(c.model);
        // Knock a few values off their factory values first.
        QByteArray image = f.device->memory(SpaceParameters);
        const QString family = f.session.identity().familyMajVer;
        for (const Expected& e : c.values) {
            setFieldValue(image, f.kind(), family, e.field, e.channel, e.value + 1);
        }
        setFieldValue(image, f.kind(), family, c.kept, 1, 123);
        const MemoryLayout& layout = memoryLayout(f.kind(), family);
        for (int i = 0; i < layout.segmentCount(); ++i) {
            sealSegment(image, layout.segmentStart(i), layout.segmentEnd(i) - layout.segmentStart(i), f.kind());
        }
        f.device->writeMemory(SpaceParameters, 0, image);

        MemoryPages pages;
        const FactoryOutcome outcome = writeFactorySettings(f.exchange, kPassword, pages);
        ASSERT_TRUE(outcome.written);
        EXPECT_TRUE(outcome.readBack);
        for (const Expected& e : c.values) {
            EXPECT_EQ(f.field(e.field, e.channel), e.value) << e.field << " " << e.channel;
        }
        // Fields the factory settings do not name keep the device's values.
        EXPECT_EQ(f.field(c.kept), 123);
        EXPECT_EQ(f.field("NetAddress"), 1);
        EXPECT_EQ(f.field("SpeedIndex"), 5);
        EXPECT_EQ(f.device->config().address, 1);
        EXPECT_EQ(f.device->config().baud, 9600);
        EXPECT_EQ(f.session.address.load(), 1);
        EXPECT_EQ(f.session.connectionSpeedIndex.load(), 5);
        // Every segment of the device is sealed: the read-back checked them all.
        EXPECT_FALSE(firstBadSegment(f.device->memory(SpaceParameters), memoryLayout(f.kind(), family)));
        EXPECT_FALSE(pages.fields.names().isEmpty());
        // The progress runs up to 60 for the writes, then on to 100 for the read-back.
        const QList<int> progress = f.op.progress();
        ASSERT_FALSE(progress.isEmpty());
        const auto reached60 = std::find(progress.begin(), progress.end(), 60);
        ASSERT_NE(reached60, progress.end());
        EXPECT_TRUE(std::all_of(progress.begin(), reached60, [](int p) { return p <= 60; }));
        EXPECT_TRUE(std::all_of(reached60, progress.end(), [](int p) { return p >= 60; }));
        EXPECT_EQ(progress.last(), 100);
        EXPECT_FALSE(f.session.run.procedureRunning());
        EXPECT_FALSE(f.session.run.pagesLocked());
    }
}

// The writes go in the kind's order; the variant with shared inputs writes
// its configuration and the three notes-memory settings first.
TEST(FactorySettings, WritesInTheKindsOrder)
{
    struct Case {
        int model;
        QList<QByteArray> addresses; // the ";41;" address requests of the writes, in order
    };
    const Case cases[] = {
        {41, {";41;162;", ";41;203;", ";41;9;", ";41;62;", ";41;132;", ";41;154;"}},
        {2, {";41;49;", ";41;45;", ";41;9;", ";41;70;", ";41;85;"}},
        {4, {";41;51;", ";41;62;", ";41;9;", ";41;14;", ";41;109;", ";41;22;", ";41;120;"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        FactoryFixture f(c.model);
        const qsizetype before = f.bus->requests().size();
        MemoryPages pages;
        ASSERT_TRUE(writeFactorySettings(f.exchange, kPassword, pages).written);
        // Each segment write sets its address (";41;") once, then sends its data blocks (";43;").
        QList<QByteArray> writes;
        const QList<QByteArray> requests = f.bus->requests().mid(before);
        for (qsizetype i = 0; i + 1 < requests.size(); ++i) {
            const qsizetype at = requests[i].indexOf(";41;");
            if (at >= 0 && requests[i + 1].contains(";43;")) {
                writes.append(requests[i].mid(at, requests[i].indexOf(';', at + 4) - at + 1));
            }
        }
        EXPECT_EQ(writes, c.addresses);
    }
}

// A device whose memory fails its checksum is what the factory settings are
// for: the read before them asks whether to go on with the memory as read.
TEST(FactorySettings, DamagedMemoryAsksWhetherToGoOnWithIt)
{
    for (const bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        FactoryFixture f(0);
        QByteArray damaged = f.device->memory(SpaceParameters);
        damaged[20] = static_cast<char>(damaged.at(20) ^ 0x5A); // inside segment 9-56, its checksum not renewed
        ASSERT_TRUE(f.device->writeMemory(SpaceParameters, 0, damaged));
        f.op.queueAnswer(goOn);
        MemoryPages pages;
        const FactoryOutcome outcome = writeFactorySettings(f.exchange, kPassword, pages);

        const QStringList shown = f.op.messageTexts();
        ASSERT_GE(shown.size(), 2);
        EXPECT_EQ(shown.at(0), QStringLiteral("Контрольная сумма не верна"));
        EXPECT_TRUE(shown.at(1).startsWith(QStringLiteral("Контрольная сумма памяти прибора не верна.")));
        EXPECT_TRUE(f.op.messages().at(1).question);
        EXPECT_EQ(outcome.written, goOn);
        EXPECT_EQ(outcome.readBack, goOn); // the segment is sealed anew by the write
        if (goOn) {
            EXPECT_EQ(f.field("Rezhim", 2), 3);
        } else {
            EXPECT_EQ(f.device->memory(SpaceParameters), damaged);
        }
    }
}

TEST(FactorySettings, AFailedWriteStopsWithoutMovingTheSession)
{
    FactoryFixture f(2);
    // The device answers status 1 to every try of the first data write.
    for (int i = 0; i < 4; ++i) {
        f.bus->injectFault({sim::FaultKind::WriteStatusOne});
    }
    MemoryPages pages;
    const FactoryOutcome outcome = writeFactorySettings(f.exchange, kPassword, pages);
    EXPECT_FALSE(outcome.written);
    EXPECT_FALSE(outcome.readBack);
    EXPECT_EQ(f.session.address.load(), kStartAddress);
    EXPECT_EQ(f.device->config().address, kStartAddress);
    EXPECT_FALSE(f.op.messages().isEmpty());
    EXPECT_FALSE(f.session.run.pagesLocked());
}

} // namespace
