// The memory commands end to end: simulated devices served on a pty by one
// process, the commands run by another through QSerialPort.
#include "support/SimulatorProcess.h"

#include "device/MemoryAccess.h"
#include "device/WritePauseRecord.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include <gtest/gtest.h>

using velt::test::CliRun;
using velt::test::runCli;
using velt::test::SimulatorProcess;

namespace {

class CliMemoryTest : public ::testing::Test {
protected:
    CliMemoryTest()
    {
        {
            QFile file(settings);
            if (file.open(QIODevice::WriteOnly)) {
                file.write("[Connection]\r\nDeviceTypeVELT4Chanel=42\r\nDeviceTypeVELT2Chanel=49\r\n"
                           "DeviceTypeVELT1Chanel=50\r\n");
            }
        }
        // Two one-channel converters and a two-channel one on the line,
        // started once the settings that tell them apart exist.
        simulator = std::make_unique<SimulatorProcess>(
            QStringList{QStringLiteral("2:1:9600"), QStringLiteral("2:2:9600"), QStringLiteral("0:4:9600")}, settings);
    }

    CliRun run(const QString& command, const QString& address, const QStringList& more = {})
    {
        return runCli(QStringList{QStringLiteral("--settings"), settings, command, QStringLiteral("--port"),
                                  simulator->link(), QStringLiteral("--address"), address} +
                      more);
    }

    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    std::unique_ptr<SimulatorProcess> simulator;
};

QStringList lines(const QString& text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The header of device 1 changed, saved, loaded into device 2 (which then
// answers at address 1 as the file says): device 2 reads back as device 1.
TEST_F(CliMemoryTest, SaveLoadCopiesOneDeviceOntoAnother)
{
    ASSERT_TRUE(simulator->ready());
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    const CliRun written =
        run(QStringLiteral("page-write"), QStringLiteral("1"),
            {QStringLiteral("header"), QStringLiteral("edSerialNo2=777"), QStringLiteral("memNotes=a\\\\b\\nc")});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_TRUE(lines(written.out).contains(QStringLiteral("edSerialNo2=0777")));
    // The write ended closed: its pause is left where the next command on the port finds it.
    EXPECT_EQ(velt::keptWritePauseLeft(simulator->link(), started), velt::kWritePauseMs);

    const CliRun first = run(QStringLiteral("memory-read"), QStringLiteral("1"));
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(lines(first.out).mid(0, 2), (QStringList{QStringLiteral("[header]"), QStringLiteral("edSerialNo1=05")}));
    EXPECT_TRUE(lines(first.out).contains(QStringLiteral("memNotes=a\\\\b\\nc")));
    EXPECT_TRUE(lines(first.out).contains(QStringLiteral("edInputMax1=100")));

    const CliRun saved = run(QStringLiteral("memory-save"), QStringLiteral("1"), {dir.filePath(QStringLiteral("one"))});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    const QString path = dir.filePath(QStringLiteral("one.bin"));
    EXPECT_EQ(QFile(path).size(), 353);

    // Device 1 is moved away so that the copy can take its address.
    const CliRun moved = run(
        QStringLiteral("connection-write"), QStringLiteral("1"),
        {QStringLiteral("--new-address"), QStringLiteral("9"), QStringLiteral("--new-speed"), QStringLiteral("9600")});
    ASSERT_EQ(moved.exitCode, 0) << moved.err.toStdString();
    EXPECT_EQ(moved.out, QStringLiteral("address=9\nspeed=9600\n"));

    const CliRun loaded = run(QStringLiteral("memory-load"), QStringLiteral("2"), {path});
    ASSERT_EQ(loaded.exitCode, 0) << loaded.err.toStdString();
    EXPECT_EQ(loaded.out, QStringLiteral("address=1\nspeed=9600\n"));
    const CliRun copy = run(QStringLiteral("memory-read"), QStringLiteral("1"));
    ASSERT_EQ(copy.exitCode, 0) << copy.err.toStdString();
    EXPECT_EQ(copy.out, first.out);
}

// A saved file with one byte changed fails its checksum: memory-load asks,
// the answer No (the default) writes nothing, --yes writes it.
TEST_F(CliMemoryTest, ADamagedFileIsWrittenOnlyWithYes)
{
    ASSERT_TRUE(simulator->ready());
    const CliRun saved = run(QStringLiteral("memory-save"), QStringLiteral("4"), {dir.filePath(QStringLiteral("two"))});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    QFile file(dir.filePath(QStringLiteral("two.bin")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 96);
    bytes[20] = static_cast<char>(bytes.at(20) ^ 0x40);
    file.seek(0);
    file.write(bytes);
    file.close();

    const CliRun refused = run(QStringLiteral("memory-load"), QStringLiteral("4"), {file.fileName()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("[Загрузка памяти прибора из файла] Файл «two.bin» не похож на "
                                                    "память этого прибора:")))
        << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("сегмент 2 (байты 9-56): контрольная сумма не совпадает")));
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Всё равно записать его в прибор? -> Нет")));
    EXPECT_TRUE(refused.out.isEmpty());
    // Nothing was written: the device still reads whole.
    EXPECT_EQ(run(QStringLiteral("memory-read"), QStringLiteral("4")).exitCode, 0);

    const CliRun confirmed = run(QStringLiteral("memory-load"), QStringLiteral("4"), {QStringLiteral("--yes"), file.fileName()});
    EXPECT_TRUE(confirmed.err.contains(QStringLiteral("Всё равно записать его в прибор? -> Да"))) << confirmed.err.toStdString();
    EXPECT_EQ(confirmed.out, QStringLiteral("address=4\nspeed=9600\n"));
    // The device now holds the damaged segment, which its read-back refuses.
    EXPECT_EQ(confirmed.exitCode, 1);
    EXPECT_TRUE(confirmed.err.contains(QStringLiteral("Контрольная сумма не верна")));
}

TEST_F(CliMemoryTest, FailuresAndUsage)
{
    ASSERT_TRUE(simulator->ready());
    const CliRun silent = run(QStringLiteral("memory-read"), QStringLiteral("7"));
    EXPECT_EQ(silent.exitCode, 2);

    // A kind 1 file (353 bytes) refused by the two-channel device (96).
    QFile wrong(dir.filePath(QStringLiteral("wrong.bin")));
    ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
    wrong.write(QByteArray(353, '\0'));
    wrong.close();
    const CliRun refused = run(QStringLiteral("memory-load"), QStringLiteral("4"), {wrong.fileName()});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.startsWith(QStringLiteral("[Чтение данных из файла] Размер файла 353 байт")))
        << refused.err.toStdString();

    const CliRun unknown = run(QStringLiteral("page-write"), QStringLiteral("4"),
                               {QStringLiteral("header"), QStringLiteral("memNotes=x")});
    EXPECT_EQ(unknown.exitCode, 64); // the two-channel converter has no notes
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("memNotes")));

    const CliRun range =
        run(QStringLiteral("page-write"), QStringLiteral("4"),
            {QStringLiteral("header"), QStringLiteral("chbTire=0"), QStringLiteral("edSerialNo1=1048576")});
    EXPECT_EQ(range.exitCode, 1);
    EXPECT_TRUE(range.err.contains(QStringLiteral("[Ошибка] Cерийный № должен быть в пределах 0-1048575")));

    // The plain form has no second part: a number put there is refused, not dropped.
    const CliRun plain =
        run(QStringLiteral("page-write"), QStringLiteral("4"),
            {QStringLiteral("header"), QStringLiteral("chbTire=0"), QStringLiteral("edSerialNo2=0777")});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_TRUE(plain.err.contains(QStringLiteral("[Ошибка] Вторая часть серийного № задаётся только с дефисом")))
        << plain.err.toStdString();

    EXPECT_EQ(run(QStringLiteral("page-read"), QStringLiteral("4"), {QStringLiteral("nosuchpage")}).exitCode, 64);
    EXPECT_EQ(run(QStringLiteral("memory-save"), QStringLiteral("4")).exitCode, 64);
}

} // namespace
