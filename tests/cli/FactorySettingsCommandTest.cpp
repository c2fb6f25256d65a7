// factory-settings end to end: a simulated one-channel converter served on
// a pty at address 5 and 19200 bit/s, the command run as its own process.
#include "records/HistoryStore.h"
#include "support/SimulatorProcess.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

#include <gtest/gtest.h>

using velt::test::CliRun;
using velt::test::runCli;
using velt::test::SimulatorProcess;
using velt::DatabaseAddress;

namespace {

// Runs the factory-settings command as its own process against one simulated one-channel converter
// at address 5 and 19200 bit/s. The constructor writes a settings file with model codes and a
// factory password, closes it, and starts the simulator with that same file; run() puts
// --settings, --port, --address and --speed ahead of any extra words. The main test changes a
// range, resets the device, checks the printed new address and speed and the history record, then
// reads the memory at the new address. Others check that an unrecordable run exits 4 and that
// extra words and a missing device fail.
class CliFactoryTest : public ::testing::Test {
protected:
    CliFactoryTest()
    {
        QFile file(settings);
        if (file.open(QIODevice::WriteOnly)) {
            // FactoryPassword=777 is what the reset writes into the device; the memory check later
            // expects edPass=777.
            file.write("[Connection]\r\nDeviceTypeVELT4Chanel=42\r\nDeviceTypeVELT2Chanel=49\r\n"
                       "DeviceTypeVELT1Chanel=51\r\n[Param]\r\nFactoryPassword=777\r\n");
        }
        // Closed before the simulator starts, so the settings are on disk when it is given the
        // path.
        file.close();
        simulator = std::make_unique<SimulatorProcess>(QStringList{QStringLiteral("2:5:19200")}, settings);
    }

    // Address and speed are strings so a test can target the device before and after the reset,
    // e.g. 5 at 19200 and then 1 at 9600.
    CliRun run(const QString& command, const QString& address, const QString& speed, const QStringList& more = {})
    {
        return runCli(QStringList{QStringLiteral("--settings"), settings, command, QStringLiteral("--port"),
                                  simulator->link(), QStringLiteral("--address"), address, QStringLiteral("--speed"),
                                  speed} +
                      more);
    }

    // Splits output into lines and drops empty ones, so a trailing newline adds no item.
    static QStringList lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    std::unique_ptr<SimulatorProcess> simulator;
};

TEST_F(CliFactoryTest, MovesTheDeviceToItsFactoryAddressAndSpeedWithTheSettingsPassword)
{
    ASSERT_TRUE(simulator->ready());
    // A changed range first, so the factory value has something to undo.
    ASSERT_EQ(run(QStringLiteral("page-write"), QStringLiteral("5"), QStringLiteral("19200"),
                  {QStringLiteral("params"), QStringLiteral("--channel"), QStringLiteral("1"),
                   QStringLiteral("edInputMax1=250")})
                  .exitCode,
              0);

    // The reset is sent to the old address and speed; the device answers from the factory ones
    // afterwards.
    const CliRun reset = run(QStringLiteral("factory-settings"), QStringLiteral("5"), QStringLiteral("19200"));
    ASSERT_EQ(reset.exitCode, 0) << reset.err.toStdString();
    // The run is recorded: its id comes last.
    const QStringList printed = lines(reset.out);
    // Exactly three lines: the new address, the new speed, and the run id last.
    ASSERT_EQ(printed.size(), 3) << reset.out.toStdString();
    EXPECT_EQ(printed.mid(0, 2), (QStringList{QStringLiteral("address=1"), QStringLiteral("speed=9600")}));
    // 36 characters of hex digits and dashes, the length of a UUID written with its four dashes.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^run=[0-9a-f-]{36}$")).match(printed.at(2)).hasMatch());

    // The record holds the device's serial number and its memory as read
    // before the write, not an empty image.
    DatabaseAddress history;
    // This settings file names no history database, so the record is looked up in the default
    // history file.
    history.filePath = velt::defaultHistoryFile();
    auto store = velt::HistoryStore::open(history, nullptr);
    ASSERT_TRUE(store);
    // mid(4) drops the "run=" prefix, leaving the bare id.
    const auto record = store->load(printed.at(2).mid(4));
    ASSERT_TRUE(record) << store->lastError().toStdString();
    EXPECT_EQ(record->serial, QStringLiteral("05-0042"));
    // A memory image of all zero bytes would mean nothing was read before the write.
    EXPECT_NE(record->memoryBefore, QByteArray(record->memoryBefore.size(), '\0'));
    // Differing before and after shows the reset changed the device's memory, as the earlier write
    // of edInputMax1=250 ensured.
    EXPECT_NE(record->memoryBefore, record->memoryAfter);

    // The old address no longer answers; the factory one does, with the factory values.
    EXPECT_EQ(run(QStringLiteral("memory-read"), QStringLiteral("5"), QStringLiteral("19200")).exitCode, 2);
    const CliRun memory = run(QStringLiteral("memory-read"), QStringLiteral("1"), QStringLiteral("9600"));
    ASSERT_EQ(memory.exitCode, 0) << memory.err.toStdString();
    // edInputMax1 is back to 100 from the 250 written earlier, and edPass holds the password from
    // the settings.
    for (const char* expected : {"edPass=777", "edInputMax1=100", "edNumChars1=2", "edLevel1=15", "edLevel2=85",
                                 "edMazhoriki=2", "cbRezhim1=3"}) {
        EXPECT_TRUE(lines(memory.out).contains(QString::fromLatin1(expected))) << expected;
    }
}

TEST_F(CliFactoryTest, ARunThatCannotBeRecordedSaysSoAndDoesNotExitZero)
{
    ASSERT_TRUE(simulator->ready());
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // A folder where the history file should be: nothing can be written.
    file.write("[History]\r\nDatabase=" + dir.path().toUtf8() + "\r\n");
    file.close();
    const CliRun reset = run(QStringLiteral("factory-settings"), QStringLiteral("5"), QStringLiteral("19200"));
    // Exit 4: the device was reset but the run could not be recorded.
    EXPECT_EQ(reset.exitCode, 4) << reset.err.toStdString();
    const QStringList printed = lines(reset.out);
    ASSERT_FALSE(printed.isEmpty());
    // The last line says the run was not recorded instead of giving a run id.
    EXPECT_EQ(printed.last(), QStringLiteral("not recorded"));
    EXPECT_FALSE(reset.out.contains(QStringLiteral("run="))) << reset.out.toStdString();
    EXPECT_TRUE(reset.err.contains(QStringLiteral("не записана в журнал"))) << reset.err.toStdString();
}

TEST_F(CliFactoryTest, UsageAndAMissingDevice)
{
    ASSERT_TRUE(simulator->ready());
    // An extra word after the command is a usage error, exit 64.
    EXPECT_EQ(run(QStringLiteral("factory-settings"), QStringLiteral("5"), QStringLiteral("19200"),
                  {QStringLiteral("extra")})
                  .exitCode,
              64);
    // Nothing answers at address 9: exit 2, with a message on stderr.
    const CliRun none = run(QStringLiteral("factory-settings"), QStringLiteral("9"), QStringLiteral("19200"));
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_FALSE(none.err.isEmpty());
}

} // namespace
