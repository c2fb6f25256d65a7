/*
 * Tests the whole-memory read and the header page against a simulated device built by
 * MemoryFixture. eepromRead fills a MemoryPages; its header and fields are merged into one
 * ControlState and compared with expected texts, with what each page's own read shows, and with
 * raw float bit patterns. A failed checksum must leave the session image and the pages as they
 * were. readHeaderPage and writeHeaderPage round-trip the serial number, date and notes, and
 * refuse bad values before any request is sent.
 */
#include "device/MemoryPages.h"
#include "device/HeaderPage.h"
#include "device/MemoryFixture.h"
#include "device/MemoryImage.h"
#include "device/PageModel.h"
#include "procedures/AllPageDefinitions.h"
#include "sim/SimModel.h"

#include <QLocale>
#include <array>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

using namespace velt;
using namespace velt::test;

namespace {

TEST(EepromRead, DecodesTheWholeMemoryIntoThePages)
{
    // A model number for the fixture and the control texts the merged read must show for it; only
    // the listed controls are checked.
    struct Case {
        int model;
        QList<std::pair<QString, QString>> shown;
    };
    const Case cases[] = {
        {0,
         {{"edSerialNo1", "05"},
          {"edSerialNo2", "0042"},
          {"chbTire", "1"},
          {"DateTimePicker1", "2024-03-15"},
          {"edNumChars2", "2"},
          {"cbRezhim1", "3"},
          {"edInputMax2", "100"},
          {"cbObrivCurrent1", "3.6"},
          {"edScaleCorr2", "20100"},
          {"edTmin", "-40"}}},
        {1, {{"edBrightness", "4"}, {"chbIndEn4", "1"}, {"edNullDreyf4", "135"}}},
        {41, {{"rb44", "1"}, {"rb14", "0"}, {"edIndicationTime", "5"}, {"edBrightness", "4"}, {"edChanel", "1"}}},
        {2,
         {{"edScaleCorr1", "1.2"},
          {"edLevel2", "20"},
          {"btnLevelMoreU11", "0"},
          {"btnUMoreLevel11", "1"},
          {"btnLevelMoreU22", "1"},
          {"chbRelay1", "0"},
          {"cbRezhim1", "3"}}},
        {4, {{"edNumUsred1", "1"}, {"edNewMazhoriki", "0.5"}, {"cbRezhim2", "3"}, {"edOutputMax2", "100"}}},
    };
    // Each model gets a fresh fixture, so no image or message carries over from the case before.
    for (const Case& c : cases) {
        MemoryFixture f(c.model, 40);
        MemoryPages pages;
        // The model is streamed into the failure text so a failing case names its model.
        ASSERT_TRUE(eepromRead(f.exchange, {0, 100}, pages)) << c.model;
        // The session image must begin with the device's space-0 memory byte for byte; left()
        // trims it to the device memory's size before comparing.
        EXPECT_EQ(f.session.image(f.kind()).left(f.device->memory(0).size()), f.device->memory(0));
        EXPECT_TRUE(f.session.memoryReadDone);
        // Header and fields are merged so a control is found wherever the read put it.
        ControlState all = pages.header;
        all.merge(pages.fields);
        for (const auto& [name, value] : c.shown) {
            EXPECT_EQ(all.text(name), value) << c.model << ' ' << name.toStdString();
        }
        // Among these models only model 0 reads without a memNotes entry.
        EXPECT_EQ(pages.header.contains(QStringLiteral("memNotes")), c.model != 0);
        // A clean read shows no message at all.
        EXPECT_TRUE(f.op.messages().isEmpty());
    }
    // Model 3 is the indicator, checked on its own for a control it must lack.
    MemoryFixture indicator(3, 40);
    MemoryPages pages;
    ASSERT_TRUE(eepromRead(indicator.exchange, {0, 100}, pages));
    EXPECT_FALSE(pages.fields.contains(QStringLiteral("cbRezhim1"))); // the indicator has no output
}

// A damaged memory or a foreign file can put any bits into a float field.
// The whole-memory read and the read of each page decode the same memory
// into the same control values: every control a page read shows (on its
// channel pages; the combined panel's controls have no number) is shown by
// the whole read too, with the same text.
TEST(EepromRead, ShowsWhatEveryPageReadShows)
{
    // Each model's whole read serves as the reference for every page read that follows.
    for (const int model : {0, 1, sim::kModelXX, 2, 3, 4}) {
        MemoryFixture f(model, 40);
        MemoryPages pages;
        ASSERT_TRUE(eepromRead(f.exchange, {0, 100}, pages)) << model;
        ControlState whole = pages.header;
        whole.merge(pages.fields);
        // The kind and family from the session decide which targets each page offers on this
        // memory.
        const DeviceIdentity identity = f.session.identity();
        int compared = 0;
        for (const PageDefinition* page : allPageDefinitions()) {
            for (const ParamTarget& target :
                 pageTargetsOn(*page, f.device->memory(0), identity.kind, identity.familyMajVer)) {
                if (target.combined) {
                    continue;
                }
                ControlState read;
                // Each page reads from the fixture's memory on its own, separately from
                // eepromRead.
                ASSERT_TRUE(page->read(f.memory, target, read)) << model << ' ' << page->name;
                for (const QString& name : read.names()) {
                    EXPECT_EQ(whole.value(name), read.value(name))
                        << "model " << model << ", page " << page->name << ", " << name.toStdString();
                    ++compared;
                }
            }
        }
        // More than ten compared controls keeps the test from passing on an empty set of targets.
        EXPECT_GT(compared, 10) << model;
    }
}

// Each case stores a float that no edit would produce straight into a blank image and checks the
// text decodeFields shows for it.
TEST(EepromRead, FloatFieldsShowWhateverBitsTheyHoldAsNumbers)
{
    // The default locale is switched to C so "1e+31", "nan" and "-inf" do not depend on the
    // machine's locale, then restored at the end.
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    const struct {
        DeviceKind kind;
        const char* field;
        float held;
        const char* control;
        const char* shown;
    } cases[] = {
        {DeviceKind::OneChannel11, "ObrivCurrent", 1e31f, "cbObrivCurrent1", "1e+31"},
        {DeviceKind::Indicator, "InputMax", std::numeric_limits<float>::quiet_NaN(), "edInputMax1", "nan"},
        {DeviceKind::Indicator, "InputMin", -std::numeric_limits<float>::infinity(), "edInputMin1", "-inf"},
    };
    for (const auto& c : cases) {
        // A zeroed 256-byte image, so only the planted field holds anything but zero.
        QByteArray image(256, '\0');
        // The field is looked up with an empty family; a null row stops this case before memcpy.
        const FieldRow* row = findField(c.kind, QString(), c.field);
        ASSERT_TRUE(row) << c.field;
        // The float's bytes are copied raw to the channel-1 offset, so the decoder sees exactly
        // these bits.
        std::memcpy(image.data() + fieldOffset(*row, 1), &c.held, sizeof c.held);
        ControlState state;
        decodeFields(image, c.kind, QString(), state);
        EXPECT_EQ(state.text(QString::fromLatin1(c.control)), QString::fromLatin1(c.shown)) << c.field;
    }
    QLocale::setDefault(saved);
}

// On a model with notes the progress bar is shared between the image and the notes; without notes
// the image alone runs to 100.
TEST(EepromRead, ProgressSplitsBetweenImageAndNotes)
{
    struct Case {
        int model;
        int lastImage; // progress of the last block of the image
    };
    // Model 0 keeps no notes (see the memNotes check above), so its image ends at 100; model 2
    // ends its image at 50.
    for (const Case c : {Case{0, 100}, Case{2, 50}}) {
        MemoryFixture f(c.model, 40);
        MemoryPages pages;
        ASSERT_TRUE(eepromRead(f.exchange, {0, 100}, pages));
        const QList<int> progress = f.op.progress();
        // The image's last block ends at the split point; the notes end at 100.
        const int imageBlocks = (memoryLayout(f.kind(), f.device->config().family).totalSize + 39) / 40;
        EXPECT_EQ(progress.at(imageBlocks + 1), c.lastImage);
        EXPECT_EQ(progress.last(), 100);
        // Model 2 reports 7 + 2 more progress steps after the image; model 0 reports none.
        EXPECT_EQ(progress.size(), c.model == 2 ? imageBlocks + 2 + 7 + 2 : imageBlocks + 2);
    }
}

// The XX variant with shared inputs: every page fed by another input shows
// that input's values, whatever its own channel holds, as the window does.
TEST(EepromRead, SharedInputsShowTheirSourceOnTheXxVariant)
{
    // ChanelConfig to write and, for pages 1 to 4, the input each page must show.
    struct Case {
        int config;
        std::array<int, 4> source; // the input each page takes its input side from
    };
    // Config 0 feeds every page from input 1, config 1 feeds pages 3 and 4 from input 2, config 2
    // gives each page its own input.
    for (const Case& c : {Case{0, {1, 1, 1, 1}}, Case{1, {1, 1, 2, 2}}, Case{2, {1, 2, 3, 4}}}) {
        SCOPED_TRACE(c.config);
        MemoryFixture f(41, 40);
        const QString family = f.session.identity().familyMajVer;
        QByteArray image = f.device->memory(SpaceParameters);
        setFieldValue(image, f.kind(), family, "ChanelConfig", 1, c.config);
        // Each input gets values that name it: input n holds -10n and 100n, so a page showing -20
        // and 200 took input 2.
        for (int channel = 1; channel <= 4; ++channel) {
            setFieldValue(image, f.kind(), family, "InputMin", channel, -10 * channel);
            setFieldValue(image, f.kind(), family, "InputMax", channel, 100 * channel);
        }
        const MemoryLayout& layout = memoryLayout(f.kind(), family);
        // Every segment is resealed after the edits; without that the read would fail its
        // checksum, as in the failure test below.
        for (int i = 0; i < layout.segmentCount(); ++i) {
            sealSegment(image, layout.segmentStart(i), layout.segmentEnd(i) - layout.segmentStart(i), f.kind());
        }
        // The edited image goes to the device, so eepromRead decodes the new values rather than
        // the session's old image.
        f.device->writeMemory(SpaceParameters, 0, image);

        MemoryPages pages;
        ASSERT_TRUE(eepromRead(f.exchange, {0, 100}, pages));
        for (int page = 1; page <= 4; ++page) {
            const int source = c.source.at(static_cast<std::size_t>(page - 1));
            EXPECT_EQ(pages.fields.text(QStringLiteral("edInputMin%1").arg(page)), QString::number(-10 * source))
                << page;
            EXPECT_EQ(pages.fields.text(QStringLiteral("edInputMax%1").arg(page)), QString::number(100 * source))
                << page;
        }
    }
}

TEST(EepromRead, FailureLeavesImageAndPagesAsTheyWere)
{
    // Model 2 is given a session image of 107 bytes of 0x21 beforehand, so any overwrite by the
    // failed read would show.
    MemoryFixture f(2, 40);
    MemoryPages pages;
    pages.fields.set(QStringLiteral("edInputMax1"), QStringLiteral("typed"));
    const QByteArray before(107, '\x21');
    f.session.setImage(f.kind(), before);
    // One byte in space 0 changes and the segment's seal is left stale, so its checksum fails on
    // read.
    f.device->writeMemory(0, 40, "\x01"); // third segment (36-44) spoiled
    // The read fails as a whole: nothing already read is taken into the image or the pages.
    EXPECT_FALSE(eepromRead(f.exchange, {0, 100}, pages));
    EXPECT_EQ(f.session.image(f.kind()), before);
    // The typed control is still the only one in the fields, with its typed text.
    EXPECT_EQ(pages.fields.names(), QStringList{QStringLiteral("edInputMax1")});
    EXPECT_EQ(pages.fields.text(QStringLiteral("edInputMax1")), QStringLiteral("typed"));
    EXPECT_FALSE(f.session.memoryReadDone);
    // The failure is reported as exactly one error message.
    EXPECT_TRUE(showedOnly(f.op, QStringLiteral("Контрольная сумма не верна"),
                           QStringLiteral("Проверка контрольной суммы ППЗУ"), MessageIcon::Error));
}

TEST(HeaderPage, WriteEncodesChecksAndReadsBack)
{
    // Serial numbers are written short and read back zero-padded: "7" shows as "07", "123" as
    // "0123".
    for (const int model : {0, 1, 2}) {
        MemoryFixture f(model, 8);
        ControlState state;
        ASSERT_TRUE(readHeaderPage(f.memory, state));
        EXPECT_EQ(state.text(QStringLiteral("edSerialNo1")), QStringLiteral("05"));
        // Byte 4 is kept before the write to check below that kinds whose date starts at offset 5
        // leave it alone.
        const QByteArray byte4 = f.device->memory(0).mid(4, 1);

        state.set(QStringLiteral("edSerialNo1"), QStringLiteral("7"));
        state.set(QStringLiteral("edSerialNo2"), QStringLiteral("123"));
        state.set(QStringLiteral("DateTimePicker1"), QStringLiteral("2007-03-15"));
        state.set(QStringLiteral("memNotes"), QStringLiteral("Поверен"));
        ASSERT_TRUE(writeHeaderPage(f.memory, state)) << model;
        EXPECT_EQ(state.text(QStringLiteral("edSerialNo1")), QStringLiteral("07"));
        EXPECT_EQ(state.text(QStringLiteral("edSerialNo2")), QStringLiteral("0123"));

        const QByteArray memory = f.device->memory(0);
        const int day = dayOffset(f.kind());
        // Three date bytes at the kind's day offset: 2007-03-15 is stored as day 0x0F = 15, month
        // 0x03 = 3, year 0x07 = 7.
        EXPECT_EQ(memory.mid(day, 3), QByteArray("\x0F\x03\x07", 3)) << model;
        // The header segment must carry a valid seal after the write.
        EXPECT_TRUE(segmentSealed(memory, 0, kHeaderLength, f.kind()));
        if (day == 5) {
            EXPECT_EQ(memory.mid(4, 1), byte4); // reserved on the byte-sum kinds
        }
        // The ";43;" request, which refused writes never send, went out.
        EXPECT_FALSE(f.sent(";43;").isEmpty());
        EXPECT_TRUE(f.op.messages().isEmpty());

        ControlState again;
        ASSERT_TRUE(readHeaderPage(f.memory, again));
        EXPECT_EQ(again.text(QStringLiteral("edSerialNo1")), QStringLiteral("07"));
        EXPECT_EQ(again.text(QStringLiteral("edSerialNo2")), QStringLiteral("0123"));
        EXPECT_EQ(again.text(QStringLiteral("DateTimePicker1")), QStringLiteral("2007-03-15"));
        // Model 0 keeps no notes, so its notes read back empty whatever was set.
        EXPECT_EQ(again.text(QStringLiteral("memNotes")), model == 0 ? QString() : QStringLiteral("Поверен"));
    }
}

// The header is read even when the notes do not answer, as the window goes
// on without them; the read leaves the notes out, so a caller can tell.
TEST(HeaderPage, NotesThatDoNotAnswerAreLeftOut)
{
    // The device at address 1 does not answer the selection of its notes memory.
    MemoryFixture f(2, 40, 9);
    // A second device at address 1, wrapped so it stays silent on command 40 with first argument
    // "2" and answers everything else.
    auto config = sim::configForModel(2, 1, 9600, typeCodeOf(DeviceKind::OneChannel11, f.settings));
    f.bus->addStation(std::make_shared<SilencedStation>(
        std::make_shared<sim::SimDevice>(*config),
        [](const sim::SimRequest& request) { return request.command == 40 && request.args.value(0) == "2"; }));
    // The session now talks to the silenced device.
    f.session.address = 1;

    ControlState state;
    ASSERT_TRUE(readHeaderPage(f.memory, state));
    EXPECT_EQ(state.text(QStringLiteral("edSerialNo1")), QStringLiteral("05"));
    EXPECT_FALSE(state.contains(QStringLiteral("memNotes")));
    // notesUnread tells a header read without notes from one whose kind keeps none.
    EXPECT_TRUE(notesUnread(f.kind(), state));
    EXPECT_TRUE(showedOnly(f.op, QStringLiteral("Прибор не ответил"), QStringLiteral("Проверка связи"),
                           MessageIcon::Error));

    MemoryPages pages;
    // eepromRead also completes without the notes and leaves them unread in its header.
    ASSERT_TRUE(eepromRead(f.exchange, {0, 100}, pages));
    EXPECT_TRUE(notesUnread(f.kind(), pages.header));

    // Notes that were read, and a kind that keeps none, are never unread.
    for (const int model : {2, 0}) {
        MemoryFixture answered(model, 40);
        ControlState read;
        ASSERT_TRUE(readHeaderPage(answered.memory, read));
        EXPECT_FALSE(notesUnread(answered.kind(), read)) << model;
    }
}

TEST(HeaderPage, RefusedValuesSendNothing)
{
    // A model, one control and its refused value, and the one error text expected.
    struct Case {
        int model;
        const char* name;
        QString value;
        QString message;
    };
    // Limits differ by kind: model 1 allows 255 notes characters, model 2 only 254, and the serial
    // part allows 0 to 1048575, i.e. 20 bits.
    const Case cases[] = {
        {2, "edSerialNo2", QStringLiteral("1048576"), QStringLiteral("Cерийный № должен быть в пределах 0-1048575")},
        {1, "memNotes", QString(256, QLatin1Char('a')),
         QStringLiteral("Число символов для заметок не должно превышать 255!")},
        {2, "memNotes", QString(255, QLatin1Char('a')),
         QStringLiteral("Число символов для заметок не должно превышать 254!")},
        // Windows-1251 holds Cyrillic and "№", but no Greek letters or emoji.
        {3, "memNotes", QStringLiteral("Поверен №5, λ=2 😀"),
         QStringLiteral("Символ «λ» не может быть сохранён в заметках прибора: заметки хранятся в кодировке "
                        "Windows-1251.")},
        {4, "memNotes", QStringLiteral("ok 😀"),
         QStringLiteral("Символ «😀» не может быть сохранён в заметках прибора: заметки хранятся в кодировке "
                        "Windows-1251.")},
    };
    for (const Case& c : cases) {
        MemoryFixture f(c.model, 8);
        ControlState state;
        ASSERT_TRUE(readHeaderPage(f.memory, state));
        // The session image is kept after the read to prove a refused write does not touch it.
        const QByteArray image = f.session.image(f.kind());
        // Requests and messages from the read are cleared so only the write's own effect is
        // checked.
        f.bus->clearRequests();
        f.op.clear();
        state.set(QString::fromLatin1(c.name), c.value);
        EXPECT_FALSE(writeHeaderPage(f.memory, state));
        EXPECT_TRUE(showedOnly(f.op, c.message, QStringLiteral("Ошибка"), MessageIcon::Error));
        // No request at all reaches the bus, not only no write.
        EXPECT_TRUE(f.bus->requests().isEmpty());
        EXPECT_EQ(f.session.image(f.kind()), image);
    }
    // The 255-character boundary that model 1 allows is accepted.
    MemoryFixture f(1, 8);
    ControlState state;
    ASSERT_TRUE(readHeaderPage(f.memory, state));
    state.set(QStringLiteral("memNotes"), QString(255, QLatin1Char('a')));
    EXPECT_TRUE(writeHeaderPage(f.memory, state));
}

// The plain form stores only the number of edSerialNo1: a number put into
// edSerialNo2 without the hyphen is refused, not dropped without a word.
TEST(HeaderPage, APlainSerialNumberHasNoSecondPart)
{
    // Model 2's stored serial number is in the hyphen form (chbTire reads "1").
    MemoryFixture f(2, 8);
    ControlState read;
    ASSERT_TRUE(readHeaderPage(f.memory, read));
    ASSERT_EQ(read.text(QStringLiteral("chbTire")), QStringLiteral("1"));
    const QByteArray before = f.device->memory(0);

    // The state is switched to the plain form with a new number typed into the second part too.
    ControlState state = read;
    state.set(QStringLiteral("chbTire"), QStringLiteral("0"));
    state.set(QStringLiteral("edSerialNo1"), QStringLiteral("123"));
    state.set(QStringLiteral("edSerialNo2"), QStringLiteral("0777"));
    f.bus->clearRequests();
    EXPECT_FALSE(writeHeaderPage(f.memory, state));
    EXPECT_TRUE(showedOnly(f.op,
                           QStringLiteral("Вторая часть серийного № задаётся только с дефисом: отметьте «Дефис» или "
                                          "введите номер в первое поле."),
                           QStringLiteral("Ошибка"), MessageIcon::Error));
    EXPECT_TRUE(f.sent(";43;").isEmpty());
    EXPECT_EQ(f.device->memory(0), before);

    // The hyphen form's number left as it was is no number typed: the plain form is written.
    f.op.clear();
    // Putting back the second part's read text counts as untouched, so the plain form is written.
    state.set(QStringLiteral("edSerialNo2"), read.text(QStringLiteral("edSerialNo2")));
    ASSERT_TRUE(writeHeaderPage(f.memory, state)) << f.op.messageTexts().join('|').toStdString();
    // The expected field keeps 123 from bit 12 up and bits 1 to 11 of 172053 under the mask 0xFFE.
    EXPECT_EQ(*fieldValue(f.device->memory(0), f.kind(), QString(), "SerialNo"),
              double((123u << 12) | (172053u & 0xFFEu)));
}

} // namespace
