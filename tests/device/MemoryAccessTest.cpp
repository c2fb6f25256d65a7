/*
 * Tests the memory access layer through MemoryFixture, which puts a simulated device on a bus
 * whose frames can be inspected and faulted. Requests are compared by their bodies: ;40; selects a
 * memory space, ;41; sets the address, ;42; and ;43; read and write a block of the fixture's block
 * size, and ;44; or ;11; close a write. Reads and writes get two attempts, with the address set
 * before the second. Whole-layout reads copy into the session image only when every checksum
 * passes, and segment writes send only bytes the session holds from this device.
 */
#include "device/MemoryFixture.h"
#include "device/MemoryImage.h"
#include "shell/TextCodec.h"

#include <gtest/gtest.h>

using namespace velt;
using namespace velt::test;

namespace {

// Body of a request frame: everything up to its last ";".
QByteArray body(const QByteArray& frame)
{
    // With no ';' at all, lastIndexOf gives -1 and the body is empty. Otherwise whatever follows
    // the last separator is dropped, so frames compare by their fields alone.
    return frame.left(frame.lastIndexOf(';') + 1);
}

QList<QByteArray> bodies(const QList<QByteArray>& frames)
{
    QList<QByteArray> result;
    for (const QByteArray& frame : frames) {
        result.append(body(frame));
    }
    return result;
}

TEST(MemoryRead, SplitsTheCountIntoBlocksOfTheBlockSize)
{
    struct Case {
        int blockSize;
        QList<QByteArray> reads;
    };
    // 96 bytes in blocks of 8 take 12 reads. In blocks of 40 the third read asks only for the 16
    // bytes left.
    const Case cases[] = {
        {8, QList<QByteArray>(12, ":1;42;8;")},
        {40, {":1;42;40;", ":1;42;40;", ":1;42;16;"}},
    };
    for (const Case& c : cases) {
        MemoryFixture f(0, c.blockSize);
        const auto bytes = f.memory.readMemoryBlock(0, 96, true, true, {}, SpaceParameters);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, f.device->memory(0));
        EXPECT_EQ(bodies(f.sent(";42;")), c.reads);
        // Every read first selects the space, 0 for SpaceParameters.
        EXPECT_EQ(bodies(f.bus->requests()).first(), ":1;40;0;");
        EXPECT_TRUE(f.sent(";41;").isEmpty()); // from address 0 the first attempt sets no address
        EXPECT_TRUE(f.op.messages().isEmpty());
    }
}

TEST(MemoryRead, FromAnAddressTheFirstAttemptSetsIt)
{
    MemoryFixture f(2, 8);
    // Starting at 23, the first attempt sends ;41; with 23, then reads 8 bytes and the remaining 5
    // of the 13.
    const auto bytes = f.memory.readMemoryBlock(23, 13, true, true, {}, SpaceParameters);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, f.device->memory(0).mid(23, 13));
    EXPECT_EQ(bodies(f.bus->requests()), (QList<QByteArray>{":1;40;0;", ":1;41;23;0;", ":1;42;8;", ":1;42;5;"}));
}

TEST(MemoryRead, SecondAttemptSetsTheAddressAndRereadsEveryBlock)
{
    MemoryFixture f(2, 8);
    // The space selection and blocks 1 and 2 answer; block 3 stays silent once.
    for (int i = 0; i < 3; ++i) {
        f.bus->injectFault({sim::FaultKind::GarbageBeforeBang});
    }
    f.bus->injectFault({sim::FaultKind::Silence});
    const auto bytes = f.memory.readMemoryBlock(0, 40, true, true, {}, SpaceParameters);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, f.device->memory(0).left(40));
    // After the lost block, the second attempt sets address 0 and rereads all five blocks, not
    // just the failed one; the recovered read shows no message.
    EXPECT_EQ(bodies(f.bus->requests()),
              (QList<QByteArray>{":1;40;0;", ":1;42;8;", ":1;42;8;", ":1;42;8;", ":1;41;0;0;", ":1;42;8;", ":1;42;8;",
                                 ":1;42;8;", ":1;42;8;", ":1;42;8;"}));
    EXPECT_TRUE(f.op.messages().isEmpty());
}

TEST(MemoryRead, NoAnswerIsReportedOnlyWhenAsked)
{
    for (const bool asked : {true, false}) {
        MemoryFixture f(0, 8);
        // The device moves to address 7, so the fixture's address 1 gets no reply. The fourth
        // argument decides whether that is reported.
        f.device->setLine(7, 9600); // nobody answers at address 1
        EXPECT_FALSE(f.memory.readMemoryBlock(0, 8, true, asked, {}, SpaceParameters));
        if (asked) {
            EXPECT_TRUE(showedOnly(f.op, QStringLiteral("Прибор не ответил"), QStringLiteral("Проверка связи"),
                                   MessageIcon::Error));
        } else {
            EXPECT_TRUE(f.op.messages().isEmpty());
        }
    }
}

// A block reply whose data field is not exactly 2n upper-case hex digits is a
// failed block: the second attempt rereads it, and a reply still malformed
// fails the read instead of yielding bytes made of what follows.
TEST(MemoryRead, MalformedBlockDataFailsTheBlock)
{
    // Three bytes, five bytes, lower-case digits, a non-hex digit, a separator inside the data,
    // and an empty field.
    const QByteArray fields[] = {"0A0B0C;", "0A0B0C0D0E;", "0a0b0c0d;", "0A0B0C0G;", "0A0B;0C0D;", ""};
    for (const QByteArray& field : fields) {
        MemoryFixture f(0, 4, 2);
        // A station at address 3 that answers selection and addressing with fixed replies and
        // every block read with the row's field.
        auto scripted = std::make_shared<ScriptedStation>(3, 9600,
                                                          QMap<int, QByteArray>{{40, replyFrame("3", "$0;")},
                                                                                {41, replyFrame("3", "$0;")},
                                                                                {42, replyFrame("3", field)}});
        f.bus->addStation(scripted);
        f.session.address = 3;
        QByteArray image = f.session.image(f.kind());
        // The image is filled with 0x5A so that any bytes copied into it would show.
        image.fill('\x5A');
        f.session.setImage(f.kind(), image);

        EXPECT_FALSE(f.memory.readMemoryBlock(0, 4, true, true, {}, SpaceParameters)) << field.constData();
        // Two block reads with one address set between them; both attempts fail, so the read
        // reports the format message and sets the error flag.
        EXPECT_EQ(f.sent(";42;").size(), 2) << field.constData();
        EXPECT_EQ(bodies(f.sent(";41;")), QList<QByteArray>{":3;41;0;0;"});
        EXPECT_TRUE(f.session.errorFlag);
        EXPECT_TRUE(showedOnly(f.op, QStringLiteral("Формат ответа прибора неверный."),
                               QStringLiteral("Проверка связи"), MessageIcon::Error))
            << field.constData();
        EXPECT_FALSE(f.memory.readSegments(memoryLayout(f.kind(), QStringLiteral("1")), {}));
        EXPECT_EQ(f.session.image(f.kind()), image);
    }
}

TEST(MemoryRead, WholeImageWithABadThirdSegmentLeavesTheImageUnchanged)
{
    MemoryFixture f(0, 40);
    QByteArray image(96, '\x33');
    f.session.setImage(f.kind(), image);
    QByteArray spoiled = f.device->memory(0);
    // Flipping bit 0 of byte 70 spoils one segment's checksum.
    spoiled[70] = static_cast<char>(spoiled.at(70) ^ 0x01);
    f.device->writeMemory(0, 0, spoiled);

    EXPECT_FALSE(f.memory.readSegments(memoryLayout(f.kind(), QString()), {}));
    EXPECT_TRUE(showedOnly(f.op, QStringLiteral("Контрольная сумма не верна"),
                           QStringLiteral("Проверка контрольной суммы ППЗУ"), MessageIcon::Error));
    EXPECT_TRUE(f.session.errorFlag);
    // The image stays all 0x33: segments that passed before the bad one are not copied either.
    EXPECT_EQ(f.session.image(f.kind()), image);

    f.op.clear();
    // Flipping the bit back restores the checksum, and the whole device memory is then copied.
    f.device->writeMemory(0, 70, QByteArray(1, static_cast<char>(spoiled.at(70) ^ 0x01)));
    ASSERT_TRUE(f.memory.readSegments(memoryLayout(f.kind(), QString()), {}));
    EXPECT_EQ(f.session.image(f.kind()), f.device->memory(0));
}

TEST(MemoryRead, SingleSegmentIsCheckedAndCopiedAtItsPlace)
{
    MemoryFixture f(2, 8);
    QByteArray image(107, '\x11');
    f.session.setImage(f.kind(), image);
    // Only bytes 23 to 35 are replaced; the rest of the image keeps its 0x11.
    ASSERT_TRUE(f.memory.readSegment(23, 13, {}));
    image.replace(23, 13, f.device->memory(0).mid(23, 13));
    EXPECT_EQ(f.session.image(f.kind()), image);

    // A changed byte inside the segment breaks its checksum, and the read fails without touching
    // the image.
    f.device->writeMemory(0, 24, "\x7F");
    EXPECT_FALSE(f.memory.readSegment(23, 13, {}));
    EXPECT_EQ(f.session.image(f.kind()), image);
    EXPECT_FALSE(f.session.errorFlag); // the single-segment read leaves the flag to the exchange
}

TEST(MemoryWrite, SetsTheAddressOnlyWhereNeeded)
{
    MemoryFixture f(0, 8);
    const QByteArray bytes(16, '\x42');
    // SpaceScratch is selected as space 3. From address 0 no address is sent, and the 16 bytes go
    // in two blocks of 8.
    ASSERT_TRUE(f.memory.writeMemoryBlock(bytes, 0, {}, Closing::None, SpaceScratch));
    EXPECT_EQ(bodies(f.bus->requests()).first(), ":1;40;3;");
    EXPECT_TRUE(f.sent(";41;").isEmpty());
    EXPECT_EQ(f.sent(";43;").size(), 2);
    EXPECT_EQ(f.device->memory(3).left(16), bytes);

    f.bus->clearRequests();
    // A write from 62 must set the address; with Closing::None no pause follows.
    ASSERT_TRUE(f.memory.writeMemoryBlock(bytes, 62, {}, Closing::None, SpaceScratch));
    EXPECT_EQ(bodies(f.sent(";41;")), QList<QByteArray>{":1;41;62;0;"});
    EXPECT_FALSE(f.session.settling());
}

// A second attempt from address 0 sets the address first: the device's
// pointer after the failed block is unknown.
TEST(MemoryWrite, SecondAttemptFromAddressZeroSetsTheAddress)
{
    MemoryFixture f(0, 8);
    // Bytes 1 to 24, whose hex forms show which block each frame carries.
    QByteArray bytes(24, '\0');
    for (int i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i + 1);
    }
    f.bus->injectFault({sim::FaultKind::GarbageBeforeBang}); // 40
    f.bus->injectFault({sim::FaultKind::GarbageBeforeBang}); // first block
    f.bus->injectFault({sim::FaultKind::Silence});           // second block (written, reply lost)
    ASSERT_TRUE(f.memory.writeMemoryBlock(bytes, 0, {}, Closing::None, SpaceScratch));
    // The lost reply of the second block ends the first attempt. The second attempt sets address 0
    // and writes all three blocks again, five block writes in all.
    EXPECT_EQ(bodies(f.bus->requests()).mid(0, 4),
              (QList<QByteArray>{":1;40;3;", ":1;43;0102030405060708;", ":1;43;090A0B0C0D0E0F10;", ":1;41;0;0;"}));
    EXPECT_EQ(f.sent(";43;").size(), 5);
    EXPECT_EQ(f.device->memory(3).left(24), bytes);
}

TEST(MemoryWrite, StopsAtABlockTheDeviceRefuses)
{
    MemoryFixture f(0, 8);
    f.bus->injectFault({sim::FaultKind::GarbageBeforeBang}); // 40
    f.bus->injectFault({sim::FaultKind::GarbageBeforeBang}); // first block
    // A status of 1 for the second block stops the write there: no third block, no closing ;44;,
    // and the data write error is shown.
    f.bus->injectFault({sim::FaultKind::WriteStatusOne});    // second block
    EXPECT_FALSE(f.memory.writeMemoryBlock(QByteArray(32, '\x01'), 0, {}, Closing::Close44, SpaceScratch));
    EXPECT_EQ(f.sent(";43;").size(), 2);
    EXPECT_TRUE(f.sent(";44;").isEmpty());
    EXPECT_TRUE(showedOnly(f.op, QStringLiteral("Ошибка записи данных"), QStringLiteral("Запись данных в ППЗУ"),
                           MessageIcon::Error));
}

TEST(MemoryWrite, ClosingStartsThePauseAndItsFailureIsReported)
{
    MemoryFixture f(0, 8);
    f.session.waitScale = 1;
    // With waitScale 1, closing with ;11; leaves the session in the settling pause.
    ASSERT_TRUE(f.memory.writeMemoryBlock(QByteArray(8, '\x01'), 0, {}, Closing::Close11, SpaceScratch));
    EXPECT_EQ(bodies(f.sent(";11;")), QList<QByteArray>{":1;11;0;"});
    EXPECT_TRUE(f.session.settling());
    f.session.waitScale = 0;

    f.bus->injectFault({sim::FaultKind::GarbageBeforeBang}); // 40
    f.bus->injectFault({sim::FaultKind::GarbageBeforeBang}); // block
    // This time the closing itself is refused, which is reported under its own caption.
    f.bus->injectFault({sim::FaultKind::WriteStatusOne});    // closing
    EXPECT_FALSE(f.memory.writeMemoryBlock(QByteArray(8, '\x01'), 0, {}, Closing::Close44, SpaceScratch));
    EXPECT_TRUE(showedOnly(f.op, QStringLiteral("Ошибка закрытия файла после записи данных"),
                           QStringLiteral("Закрытие файла"), MessageIcon::Error));
}

// The next memory request waits out the pause through the session's one
// cancellable wait: cancelled during it, nothing is sent.
TEST(MemoryWrite, TheNextRequestWaitsOutThePause)
{
    MemoryFixture f(0, 8);
    f.session.waitScale = 1;
    f.session.beginOperation();
    f.session.startSettling(kWritePauseMs);
    // The pause is cancelled, so the wait before the next request ends cancelled and both calls
    // fail before sending.
    f.session.cancelOperation();
    EXPECT_FALSE(f.memory.readMemoryBlock(0, 8, true, true, {}, SpaceParameters));
    EXPECT_FALSE(f.memory.writeMemoryBlock(QByteArray(8, '\x01'), 0, {}, Closing::None, SpaceScratch));
    EXPECT_TRUE(f.bus->requests().isEmpty());

    f.session.beginOperation();
    // A new operation with a zero pause lets the read through.
    f.session.startSettling(0);
    EXPECT_TRUE(f.memory.readMemoryBlock(0, 8, true, true, {}, SpaceParameters));
}

TEST(MemoryWrite, SegmentIsSealedBeforeItIsWritten)
{
    MemoryFixture f(4, 8);
    // The session holds space 0 as read. The image then changes byte 17, so the stored checksum no
    // longer matches.
    f.session.takeFromDevice(f.kind(), 0, f.device->memory(0)); // as a read leaves it
    QByteArray image = f.device->memory(0);
    image[17] = 9; // LCDBrightness, checksum now stale
    f.session.setImage(f.kind(), image);
    ASSERT_TRUE(f.memory.writeSegment(14, 8, {}, Closing::None));
    // writeSegment recomputed the checksum over bytes 14 to 21 in the image and sent those sealed
    // bytes from address 14.
    EXPECT_TRUE(segmentSealed(f.session.image(f.kind()), 14, 22, f.kind()));
    EXPECT_EQ(f.device->memory(0).mid(14, 8), f.session.image(f.kind()).mid(14, 8));
    EXPECT_EQ(bodies(f.sent(";41;")), QList<QByteArray>{":1;41;14;0;"});
}

// A segment goes to the device only from bytes that came from it since the
// connection: what the image does not hold is read first, and a write of a
// segment nobody read is refused before anything is sent.
TEST(MemoryWrite, SegmentsAreSentOnlyFromBytesOfThisDevice)
{
    MemoryFixture f(2, 16);
    const QByteArray before = f.device->memory(0);
    // Builds an editor that sets Level1 of channel 1 in the image; the inner lambda keeps level by
    // value.
    const auto setLevel = [&](double level) {
        return [&f, level](QByteArray& image) { return setFieldValue(image, f.kind(), QString(), "Level1", 1, level); };
    };

    // Nothing has been read yet, so the write is refused before any frame is sent.
    EXPECT_FALSE(f.memory.writeSegment(49, 21, {}, Closing::Close44));
    EXPECT_TRUE(f.bus->requests().isEmpty());
    EXPECT_TRUE(showedOnly(f.op,
                           QStringLiteral("Данные для записи не прочитаны из подключенного прибора. Запись отменена."),
                           QStringLiteral("Запись данных в ППЗУ"), MessageIcon::Error));

    // A refused change sends nothing, not even the read.
    EXPECT_FALSE(f.memory.editSegments({{49, 21}, {85, 12}}, [](QByteArray&) { return false; }));
    EXPECT_TRUE(f.bus->requests().isEmpty());

    // Both segments are read first, each from its own address, and only then edited.
    ASSERT_TRUE(f.memory.editSegments({{49, 21}, {85, 12}}, setLevel(42)));
    EXPECT_EQ(bodies(f.sent(";41;")), (QList<QByteArray>{":1;41;49;0;", ":1;41;85;0;"}));
    ASSERT_TRUE(f.memory.writeSegment(49, 21, {}, Closing::None));
    ASSERT_TRUE(f.memory.writeSegment(85, 12, {}, Closing::Close44));
    const QByteArray after = f.device->memory(0);
    EXPECT_EQ(fieldValue(after, f.kind(), QString(), "Level1"), 42);
    // Bytes 53 to 66 of the setpoint segment come back as they were, so only the edited field
    // changed there.
    EXPECT_EQ(after.mid(53, 14), before.mid(53, 14)); // the rest of the setpoint segment
    EXPECT_EQ(after.mid(85, 12), before.mid(85, 12)); // password and DAC coefficients

    // Held now: a second change reads nothing; a new connection forgets.
    f.bus->clearRequests();
    ASSERT_TRUE(f.memory.editSegments({{49, 21}}, setLevel(43)));
    EXPECT_TRUE(f.sent(";42;").isEmpty());
    // forgetImages drops everything the session held and zeroes the image.
    f.session.forgetImages();
    EXPECT_FALSE(f.session.holds(f.kind(), 49, 21));
    EXPECT_EQ(f.session.image(f.kind()), QByteArray(imageSize(f.kind()), '\0'));
}

TEST(Notes, ReadWriteAndLimits)
{
    struct Case {
        int model;
        int limit;
    };
    // Notes limits differ by model: 255, 254 and 200 bytes.
    for (const Case c : {Case{1, 255}, Case{2, 254}, Case{41, 200}}) {
        MemoryFixture f(c.model, 40);
        EXPECT_EQ(notesLimit(f.kind(), f.device->config().family), c.limit);
        const NotesRead initial = f.memory.readNotes({});
        ASSERT_TRUE(initial.read);
        EXPECT_TRUE(initial.text.startsWith(QStringLiteral("Имитатор "))) << initial.text.toStdString();

        // A text of exactly the limit fills the notes one CP1251 byte per character. One character
        // more is refused with no message and leaves the space unchanged.
        const QString full(c.limit, QChar(u'ж'));
        ASSERT_TRUE(f.memory.writeNotes(full, {})) << c.model;
        const QByteArray space = f.device->memory(2);
        EXPECT_EQ(space.left(c.limit), toCp1251(full));
        EXPECT_EQ(f.memory.readNotes({}).text, full);
        EXPECT_FALSE(f.memory.writeNotes(full + QLatin1Char('x'), {}));
        EXPECT_EQ(f.device->memory(2), space);
        EXPECT_TRUE(f.op.messages().isEmpty());
    }
}

TEST(Notes, ChecksumMismatchAsksWhetherToShowTheText)
{
    for (const bool yes : {true, false}) {
        MemoryFixture f(2, 40);
        // Overwriting the start of the notes breaks their checksum. The queued answer decides
        // whether the text is shown anyway; either way the read counts as done.
        f.device->writeMemory(2, 0, "Spoiled");
        f.op.queueAnswer(yes);
        const NotesRead notes = f.memory.readNotes({});
        EXPECT_TRUE(notes.read);
        EXPECT_EQ(notes.text.startsWith(QStringLiteral("Spoiled")), yes);
        EXPECT_EQ(notes.text.isEmpty(), !yes);
        ASSERT_EQ(f.op.messages().size(), 1);
        EXPECT_EQ(f.op.messages().first().caption, QStringLiteral("Внимание"));
        EXPECT_TRUE(f.op.messages().first().question);
    }
}

} // namespace
