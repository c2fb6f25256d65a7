#include "device/MemoryFile.h"
#include "device/MemoryFileCheck.h"
#include "device/MemoryFixture.h"
#include "device/MemoryImage.h"
#include "device/MemoryPages.h"
#include "device/NetworkSettings.h"
#include "shell/FileRead.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace velt;
using namespace velt::test;

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

TEST(MemoryFile, NameGetsBinUnlessItEndsInLowerCaseBin)
{
    const std::pair<const char*, const char*> cases[] = {
        {"copy", "copy.bin"},         {"copy.bin", "copy.bin"},     {"copy.BIN", "copy.BIN.bin"},
        {"a.b/copy", "a.b/copy.bin"}, {"copy.txt", "copy.txt.bin"}, {"copy.", "copy..bin"},
    };
    for (const auto& [typed, used] : cases) {
        EXPECT_EQ(withBinExtension(QString::fromLatin1(typed)), QString::fromLatin1(used)) << typed;
    }
}

// Save from one device, load into another of the same model at another
// address: the second device ends up byte for byte as the first, the session
// follows it to the file's address, and the read-back reaches it there.
TEST(MemoryFile, SaveAndLoadRoundTripPerModel)
{
    QTemporaryDir dir;
    for (const int model : {0, 1, 41, 2, 3, 4}) {
        const QString path = dir.filePath(QStringLiteral("m%1.bin").arg(model));
        MemoryFixture source(model, 40, 1);
        if (model == 41) {
            source.device->writeMemory(2, 210, "tail"); // beyond the sealed notes: travels too
        }
        ASSERT_TRUE(saveMemoryToFile(source.exchange, path)) << model;
        const QByteArray saved = fileBytes(path);
        const auto family = source.device->config().family;
        ASSERT_EQ(saved.size(), memoryFileSize(source.kind(), family)) << model;
        const bool notes = model != 0;
        EXPECT_EQ(saved, source.device->memory(0) + (notes ? source.device->memory(2) : QByteArray()));
        // A file the program saved passes the check without a question.
        EXPECT_EQ(memoryFileFaults(saved, source.kind(), family), QStringList()) << model;
        EXPECT_EQ(source.session.image(source.kind()), QByteArray(imageSize(source.kind()), '\0'));

        MemoryFixture target(model, 40, 5);
        QByteArray other = target.device->memory(0);
        setFieldValue(other, target.kind(), family, "InputMax", 1, 250);
        sealSegment(other, 0, other.size(), target.kind()); // break the layout's own checksums: overwritten anyway
        target.device->writeMemory(0, 0, other);
        MemoryPages pages;
        ASSERT_TRUE(loadMemoryFromFile(target.exchange, path, pages).readBack) << model;
        EXPECT_EQ(target.device->memory(0), source.device->memory(0)) << model;
        if (notes) {
            EXPECT_EQ(target.device->memory(2), source.device->memory(2)) << model;
        }
        EXPECT_EQ(target.session.address, 1);
        EXPECT_EQ(target.device->address(), 1);
        EXPECT_EQ(pages.fields.text(QStringLiteral("edInputMax1")), QStringLiteral("100"));
        EXPECT_TRUE(target.op.messages().isEmpty()) << model;
    }
}

TEST(MemoryFile, LoadTakesOverTheFilesSpeed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fast.bin"));
    MemoryFixture source(2, 40, 1);
    QByteArray memory = source.device->memory(0);
    setFieldValue(memory, source.kind(), QString(), "SpeedIndex", 1, 7); // 38400
    sealSegment(memory, 9, 14, source.kind());
    source.device->writeMemory(0, 0, memory);
    ASSERT_TRUE(saveMemoryToFile(source.exchange, path));

    MemoryFixture target(2, 40, 1);
    MemoryPages pages;
    ASSERT_TRUE(loadMemoryFromFile(target.exchange, path, pages).readBack);
    EXPECT_EQ(target.session.connectionSpeedIndex, 7);
    EXPECT_EQ(target.device->baud(), 38400);
    EXPECT_TRUE(target.session.memoryReadDone);
}

// The file is written but the device does not answer afterwards: the load
// says so apart from a failed write, the session following the device to
// the file's address all the same (the command line prints where it is).
TEST(MemoryFile, AFailedReadBackStillFollowsTheDevice)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("moved.bin"));
    MemoryFixture source(2, 40, 3);
    ASSERT_TRUE(saveMemoryToFile(source.exchange, path));

    MemoryFixture target(2, 40, 9);
    auto config = sim::configForModel(2, 5, 9600, typeCodeOf(DeviceKind::OneChannel11, target.settings));
    bool closed = false;
    target.bus->addStation(std::make_shared<SilencedStation>(std::make_shared<sim::SimDevice>(*config),
                                                             [&closed](const sim::SimRequest& request) {
                                                                 const bool silent = closed;
                                                                 closed = closed || request.command == 44;
                                                                 return silent;
                                                             }));
    target.session.address = 5;
    MemoryPages pages;
    const MemoryLoad load = loadMemoryFromFile(target.exchange, path, pages);
    EXPECT_TRUE(load.written);
    EXPECT_FALSE(load.readBack);
    EXPECT_EQ(target.session.address, 3);
}

// A file of any size but this device's is refused before anything is sent.
TEST(MemoryFile, WrongSizeIsRefusedAndNothingIsWritten)
{
    QTemporaryDir dir;
    MemoryFixture two(2, 40, 1);
    const QString kindTwo = dir.filePath(QStringLiteral("two.bin"));
    ASSERT_TRUE(saveMemoryToFile(two.exchange, kindTwo));

    struct Case {
        int model;
        QByteArray bytes;
        int expected;
    };
    const QByteArray twoBytes = fileBytes(kindTwo);
    const Case cases[] = {
        {2, twoBytes.left(352), 353},
        {2, twoBytes + 'x', 353},
        {4, twoBytes, 410},
        {0, QByteArray(), 96},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("case.bin"));
        writeFile(path, c.bytes);
        MemoryFixture f(c.model, 40, 1);
        const QByteArray before = f.device->memory(0);
        MemoryPages pages;
        EXPECT_FALSE(loadMemoryFromFile(f.exchange, path, pages).written);
        EXPECT_TRUE(f.bus->requests().isEmpty());
        EXPECT_EQ(f.device->memory(0), before);
        ASSERT_EQ(f.op.messages().size(), 1);
        EXPECT_EQ(f.op.messages().first().caption, QStringLiteral("Чтение данных из файла"));
        EXPECT_TRUE(f.op.messages().first().text.contains(QString::number(c.expected)));
    }
}

// A file of the right size that is not this device's memory (random bytes,
// a damaged save, another kind's save, values no such device holds) is
// written only after the user confirms; the question says why.
TEST(MemoryFile, AFileThatDoesNotLookLikeThisDevicesMemoryNeedsAConfirmation)
{
    QTemporaryDir dir;
    const auto savedFrom = [&dir](int model, int address) {
        MemoryFixture source(model, 40, address);
        const QString path = dir.filePath(QStringLiteral("saved%1.bin").arg(model));
        EXPECT_TRUE(saveMemoryToFile(source.exchange, path));
        return fileBytes(path);
    };
    // A saved file with its segments sealed again after a change.
    const auto resealed = [](QByteArray bytes, DeviceKind kind, const QString& family) {
        const MemoryLayout& layout = memoryLayout(kind, family);
        for (int i = 0; i < layout.segmentCount(); ++i) {
            sealSegment(bytes, layout.segmentStart(i), layout.segmentEnd(i) - layout.segmentStart(i), kind);
        }
        return bytes;
    };
    QByteArray addressZero = savedFrom(0, 1);
    addressZero[9] = 0;
    QByteArray sevenDigits = savedFrom(4, 1);
    setFieldValue(sevenDigits, DeviceKind::OneChannel12, "7", "NumChars", 1, 7);
    QByteArray notANumber = savedFrom(1, 1);
    notANumber.replace(66, 4, QByteArray(4, '\xFF')); // InputMax of channel 1
    QByteArray random(353, '\0');
    QRandomGenerator generator(28);
    for (char& byte : random) {
        byte = static_cast<char>(generator.bounded(256));
    }
    QByteArray flipped = savedFrom(2, 1);
    flipped[20] = static_cast<char>(flipped.at(20) ^ 0x01);

    struct Case {
        const char* what;
        int model;
        QByteArray bytes;
        QString reason;   // one line of the question
        bool confirmable; // the device can be followed to where the file moves it
    };
    const Case cases[] = {
        {"random bytes", 2, random, QStringLiteral("сегмент 1 (байты 0-8): контрольная сумма не совпадает"), false},
        {"one flipped byte", 2, flipped, QStringLiteral("сегмент 2 (байты 9-22): контрольная сумма не совпадает"),
         true},
        {"an indicator's file", 2, savedFrom(3, 5), QStringLiteral("диапазон выходного сигнала канала 1 пуст (0..0)"),
         true},
        {"address 0", 0, resealed(addressZero, DeviceKind::TwoChannel, "1"),
         QStringLiteral("сетевой адрес 0 вне пределов 1-254"), false},
        {"seven digits", 4, resealed(sevenDigits, DeviceKind::OneChannel12, "7"),
         QStringLiteral("NumChars канала 1 = 7 вне пределов 0..3"), true},
        {"no number", 1, resealed(notANumber, DeviceKind::FourChannel, "4x"),
         QStringLiteral("InputMax канала 1 не число"), true},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("foreign.bin"));
        writeFile(path, c.bytes);
        for (const bool confirmed : {false, true}) {
            if (confirmed && !c.confirmable) {
                continue;
            }
            MemoryFixture f(c.model, 40, 1);
            const QByteArray before = f.device->memory(0);
            f.op.queueAnswer(confirmed);
            MemoryPages pages;
            const MemoryLoad load = loadMemoryFromFile(f.exchange, path, pages);
            ASSERT_FALSE(f.op.messages().isEmpty()) << c.what;
            const ScriptedOperator::Message question = f.op.messages().first();
            EXPECT_TRUE(question.question) << c.what;
            EXPECT_EQ(question.caption, QStringLiteral("Загрузка памяти прибора из файла"));
            EXPECT_TRUE(question.text.startsWith(QStringLiteral("Файл «foreign.bin» не похож на память этого прибора:")));
            EXPECT_TRUE(question.text.split(QStringLiteral("\r\n")).contains(c.reason))
                << c.what << ": " << question.text.toStdString();
            EXPECT_EQ(load.written, confirmed) << c.what;
            if (!confirmed) {
                EXPECT_TRUE(f.sent(";43;").isEmpty()) << c.what;
                EXPECT_EQ(f.device->memory(0), before) << c.what;
            } else {
                EXPECT_EQ(f.device->memory(0).left(memoryLayout(f.kind(), f.device->config().family).totalSize),
                          c.bytes.left(memoryLayout(f.kind(), f.device->config().family).totalSize))
                    << c.what;
            }
        }
    }
}

// A save that cannot finish (the device falls silent part way) leaves an
// earlier backup of the same name as it was.
TEST(MemoryFile, FailedSaveKeepsTheEarlierBackup)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("backup.bin"));
    const QByteArray backup = QByteArray("earlier backup ") + QByteArray(338, '\x5A');
    writeFile(path, backup);
    for (const int faultsBeforeSilence : {0, 3}) {
        MemoryFixture f(2, 8, 1);
        // None: the line is gone at once. Otherwise the first replies come
        // (with a little garbage before them), then nothing more.
        f.bus->setPresent(faultsBeforeSilence > 0);
        for (int i = 0; i < faultsBeforeSilence; ++i) {
            f.bus->injectFaultForAddress(1, {sim::FaultKind::GarbageBeforeBang});
        }
        for (int i = 0; i < 40; ++i) {
            f.bus->injectFaultForAddress(1, {sim::FaultKind::Silence});
        }
        EXPECT_FALSE(saveMemoryToFile(f.exchange, path)) << faultsBeforeSilence;
        EXPECT_EQ(fileBytes(path), backup) << faultsBeforeSilence;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST(MemoryFile, UnopenableFilesAreReportedWithTheSystemsText)
{
    QTemporaryDir dir;
    MemoryFixture f(2, 40, 1);
    MemoryPages pages;
    EXPECT_FALSE(loadMemoryFromFile(f.exchange, dir.filePath(QStringLiteral("missing.bin")), pages).written);
    EXPECT_EQ(f.op.messages().value(0).caption, QStringLiteral("Открытие файла"));
    EXPECT_FALSE(saveMemoryToFile(f.exchange, dir.filePath(QStringLiteral("no/such/folder.bin"))));
    EXPECT_EQ(f.op.messages().value(1).caption, QStringLiteral("Создание файла"));
    EXPECT_TRUE(f.bus->requests().isEmpty());
}

// What can be no memory file is refused without reading it to its end.
TEST(MemoryFile, WhatIsNoMemoryFileIsRefusedBeforeItIsRead)
{
    QTemporaryDir dir;
    const QString large = dir.filePath(QStringLiteral("large.bin"));
    writeFile(large, QByteArray(kMemoryFileLimit + 1, '\0'));
    const struct {
        QString path;
        const char* caption;
        const char* text;
    } cases[] = {
        {large, "Чтение данных из файла", "Файл больше 4194304 байт"},
        {dir.path(), "Открытие файла", "Это не обычный файл"},
        {QStringLiteral("/dev/zero"), "Открытие файла", "Это не обычный файл"},
    };
    for (const auto& c : cases) {
        MemoryFixture f(2, 40, 1);
        MemoryPages pages;
        EXPECT_FALSE(loadMemoryFromFile(f.exchange, c.path, pages).written);
        ASSERT_EQ(f.op.messages().size(), 1) << c.text;
        EXPECT_EQ(f.op.messages()[0].caption, QString::fromUtf8(c.caption));
        EXPECT_EQ(f.op.messages()[0].text, QString::fromUtf8(c.text));
        EXPECT_TRUE(f.bus->requests().isEmpty());
    }
}

TEST(ConnectionWrite, WritesTheKindsSegmentAndFollowsTheDevice)
{
    struct Case {
        int model;
        int length;
        int speedIndex;
        qint32 baud;
    };
    // Kind 1 is read first too while the image does not hold its segment:
    // its reserved bits 3-7 of offset 10 are kept.
    const Case cases[] = {
        {0, 48, 7, 38400}, {1, 3, 7, 38400}, {2, 14, 6, 19200}, {4, 5, 8, 57600}};
    for (const Case& c : cases) {
        MemoryFixture f(c.model, 64, 1);
        QByteArray connection = f.device->memory(0).mid(9, c.length);
        connection[1] = static_cast<char>(connection.at(1) | 0xA8);
        sealSegment(connection, 0, c.length, f.kind());
        f.device->writeMemory(0, 9, connection);
        const QByteArray before = f.device->memory(0);
        ASSERT_TRUE(connectionWrite(f.exchange, 17, c.speedIndex)) << c.model;
        EXPECT_FALSE(f.sent(";42;").isEmpty()) << c.model;
        const QList<QByteArray> writes = f.sent(";43;");
        ASSERT_EQ(writes.size(), 1);
        EXPECT_EQ(writes.first().indexOf(';', 7) - 6, 2 * c.length) << writes.first().constData();
        EXPECT_EQ(f.sent(";41;").last().left(10), QByteArray(":1;41;9;0;"));
        const QByteArray after = f.device->memory(0);
        EXPECT_EQ(static_cast<std::uint8_t>(after.at(9)), 17);
        EXPECT_EQ(fieldValue(after, f.kind(), QString(), "SpeedIndex"), c.speedIndex);
        EXPECT_TRUE(segmentSealed(after, 9, 9 + c.length, f.kind()));
        // Everything else of the segment travels unchanged.
        const int speedBits = f.kind() == DeviceKind::OneChannel12 ? 0x0F : 0x07;
        EXPECT_EQ(after.at(10) & ~speedBits, before.at(10) & ~speedBits) << c.model;
        EXPECT_EQ(after.mid(11, c.length - 2 - checksumWidth(f.kind())),
                  before.mid(11, c.length - 2 - checksumWidth(f.kind())));
        EXPECT_EQ(f.device->address(), 17);
        EXPECT_EQ(f.device->baud(), c.baud);
        EXPECT_EQ(f.session.address, 17);
        EXPECT_EQ(f.session.connectionSpeedIndex, c.speedIndex);
        MemoryPages pages;
        EXPECT_TRUE(eepromRead(f.exchange, {0, 100}, pages)) << c.model; // the next exchanges reach it
        EXPECT_TRUE(f.op.messages().isEmpty());
    }
}

// The four-channel converter's segment is not read again when the image
// holds it from this device: three bytes go out and nothing is asked.
TEST(ConnectionWrite, KindOneSendsItsThreeBytesWhenItHoldsThem)
{
    MemoryFixture f(1, 64, 1);
    MemoryPages pages;
    ASSERT_TRUE(eepromRead(f.exchange, {0, 100}, pages));
    f.bus->clearRequests();
    ASSERT_TRUE(connectionWrite(f.exchange, 17, 7));
    EXPECT_TRUE(f.sent(";42;").isEmpty());
    ASSERT_EQ(f.sent(";43;").size(), 1);
    EXPECT_EQ(f.sent(";43;").first().indexOf(';', 7) - 6, 6);
}

// Kinds 0-3 keep the speed index in three bits: 57600 and 115200 would be
// stored as 300 and 1200, and the device lost at a speed nobody expects.
TEST(ConnectionWrite, ASpeedTheKindCannotHoldIsRefused)
{
    for (const int model : {0, 1, 2, 3}) {
        MemoryFixture f(model, 64, 1);
        const QByteArray before = f.device->memory(0);
        EXPECT_FALSE(connectionWrite(f.exchange, 17, 8));
        EXPECT_TRUE(f.bus->requests().isEmpty());
        EXPECT_EQ(f.device->memory(0), before);
        EXPECT_EQ(f.session.address, 1);
        EXPECT_TRUE(showedOnly(f.op, QStringLiteral("Прибор не поддерживает скорость 57600 бод."),
                               QStringLiteral("Запись параметров подключения прибора"), MessageIcon::Error));
    }
}

// The device on the line, with what becomes of its first closing requests:
// the request lost before the device saw it, or its reply lost after the
// device acted on it (and moved).
class ClosingFates : public sim::SimStation {
public:
    enum class Fate { RequestLost, ReplyLost };
    ClosingFates(std::shared_ptr<sim::SimDevice> device, QList<Fate> fates)
        : device_(std::move(device)), fates_(std::move(fates))
    {
    }
    int address() const override { return device_->address(); }
    qint32 baud() const override { return device_->baud(); }
    std::optional<QByteArray> answer(const sim::SimRequest& request) override
    {
        constexpr int kClosing = 44;
        if (request.command != kClosing || fates_.isEmpty()) {
            return device_->answer(request);
        }
        if (fates_.takeFirst() == Fate::RequestLost) {
            return std::nullopt;
        }
        device_->answer(request);
        return std::nullopt;
    }

private:
    std::shared_ptr<sim::SimDevice> device_;
    QList<Fate> fates_;
};

// The closing request that moves the device: when no reply comes, the
// device is looked for at its new address and speed before the closing is
// tried again at the old ones, and the session follows it wherever it is.
TEST(ConnectionWrite, AClosingWithoutReplyLooksForTheDeviceAtItsNewPlace)
{
    using Fate = ClosingFates::Fate;
    struct Case {
        const char* name;
        QList<Fate> fates;
        bool written;
        int closings;     // closing requests sent at the old place
        int lookups;      // requests sent to the new place
        int placeAddress; // where the device and the session end
    };
    const Case cases[] = {
        {"reply lost: found moved", {Fate::ReplyLost}, true, 1, 1, 17},
        {"request lost: not there, closed again", {Fate::RequestLost}, true, 2, 2, 17},
        {"request lost twice: gives up, nothing moved", {Fate::RequestLost, Fate::RequestLost}, false, 2, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryFixture f(2, 64, 1, [&](std::shared_ptr<sim::SimDevice> device) {
            return std::make_shared<ClosingFates>(std::move(device), c.fates);
        });
        EXPECT_EQ(connectionWrite(f.exchange, 17, 6), c.written);
        EXPECT_EQ(f.sent(":1;44;0;").size(), c.closings);
        EXPECT_EQ(f.sent(":17;").size(), c.lookups);
        const int speedIndex = c.placeAddress == 17 ? 6 : 5;
        EXPECT_EQ(f.device->address(), c.placeAddress);
        EXPECT_EQ(f.device->baud(), baudOfSpeedIndex(speedIndex));
        EXPECT_EQ(f.session.address, c.placeAddress);
        EXPECT_EQ(f.session.connectionSpeedIndex, speedIndex);
        if (c.written) {
            EXPECT_TRUE(f.op.messages().isEmpty()) << f.op.messageTexts().join('|').toStdString();
        } else {
            EXPECT_TRUE(showedOnly(f.op, QStringLiteral("Прибор не ответил"), QStringLiteral("Проверка связи"),
                                   MessageIcon::Error));
        }
    }
}

// A device of another type already listening at the new place is not taken
// for the one that should have moved there.
TEST(ConnectionWrite, AnotherDeviceAtTheNewPlaceIsNotTakenForTheMovedOne)
{
    using Fate = ClosingFates::Fate;
    MemoryFixture f(2, 64, 1, [](std::shared_ptr<sim::SimDevice> device) {
        return std::make_shared<ClosingFates>(std::move(device), QList<Fate>{Fate::RequestLost, Fate::RequestLost});
    });
    const auto other = f.addModel(0, 17, baudOfSpeedIndex(6));
    ASSERT_NE(other->config().typeCode, f.device->config().typeCode);
    EXPECT_FALSE(connectionWrite(f.exchange, 17, 6));
    EXPECT_EQ(f.device->address(), 1);
    EXPECT_EQ(f.session.address, 1);
    EXPECT_EQ(f.session.connectionSpeedIndex, speedIndexOfBaud(9600));
}

TEST(ConnectionWrite, FailedReadLeavesTheSessionsSettings)
{
    MemoryFixture f(2, 64, 1);
    f.device->writeMemory(0, 12, "\x55"); // connection segment checksum now wrong
    EXPECT_FALSE(connectionWrite(f.exchange, 17, 6));
    EXPECT_TRUE(f.sent(";43;").isEmpty());
    EXPECT_EQ(f.session.address, 1);
    EXPECT_EQ(f.session.connectionSpeedIndex, 5);
    EXPECT_TRUE(showedOnly(f.op, QStringLiteral("Контрольная сумма не верна"),
                           QStringLiteral("Проверка контрольной суммы ППЗУ"), MessageIcon::Error));
}

} // namespace
