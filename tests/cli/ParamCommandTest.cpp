// page-read and page-write of the parameter pages end to end: simulated
// devices served on a pty, the commands run as their own process.
#include "support/SimulatorProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include <gtest/gtest.h>

using velt::test::CliRun;
using velt::test::runCli;
using velt::test::SimulatorProcess;

namespace {

// Three devices at addresses 1 to 3, as the comment below pairs them. Each test gets a new
// simulator, so a value seen before any write in a test is the device's starting value.
class CliParamTest : public ::testing::Test {
protected:
    CliParamTest()
    {
        {
            QFile file(settings);
            if (file.open(QIODevice::WriteOnly)) {
                file.write("[Connection]\r\nDeviceTypeVELT4Chanel=42\r\nDeviceTypeVELT2Chanel=49\r\n"
                           "DeviceTypeVELT1Chanel=51\r\n");
            }
        }
        // A two-channel converter at 1, a one-input two-output one at 2, a
        // Т12-11 at 3.
        simulator = std::make_unique<SimulatorProcess>(
            QStringList{QStringLiteral("0:1:9600"), QStringLiteral("4:2:9600"), QStringLiteral("2:3:9600")}, settings);
    }

    // Unlike the other fixture, the address is taken as text and the extra arguments are required.
    CliRun run(const QString& command, const QString& address, const QStringList& more)
    {
        return runCli(QStringList{QStringLiteral("--settings"), settings, command, QStringLiteral("--port"),
                                  simulator->link(), QStringLiteral("--address"), address} +
                      more);
    }

    // Empty parts are dropped, so a trailing newline adds no line and list comparisons are line by
    // line.
    static QStringList lines(const QString& text) { return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }

    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    std::unique_ptr<SimulatorProcess> simulator;
};

// The Т12-11's parameter write also sends the segment of its password and
// DAC coefficients, which the page read does not fetch: it is read from the
// device first, never sent from an image that does not hold it.
TEST_F(CliParamTest, AParameterWriteKeepsThePasswordAndTheDacCoefficients)
{
    ASSERT_TRUE(simulator->ready());
    // EXPECT rather than ASSERT, because a lambda returning a value cannot use ASSERT. A failed
    // read still returns its lines, and the comparisons after it fail.
    const auto readPage = [&](const QStringList& page) {
        const CliRun read = run(QStringLiteral("page-read"), QStringLiteral("3"), page);
        EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
        return lines(read.out);
    };
    const QStringList dac{QStringLiteral("dac"), QStringLiteral("--channel"), QStringLiteral("1")};
    const QStringList other{QStringLiteral("other")};
    // The password is set first so the other page holds a known value to watch for after the
    // parameter write.
    const CliRun password = run(QStringLiteral("page-write"), QStringLiteral("3"),
                                {QStringLiteral("other"), QStringLiteral("edPass=4321")});
    ASSERT_EQ(password.exitCode, 0) << password.err.toStdString();
    const QStringList dacBefore = readPage(dac);
    const QStringList otherBefore = readPage(other);
    // The dac page must print four lines before it is used as the reference for the check after
    // the write.
    ASSERT_EQ(dacBefore.size(), 4);
    ASSERT_TRUE(otherBefore.filter(QStringLiteral("edPass=")).size() == 1);
    ASSERT_EQ(otherBefore.filter(QStringLiteral("edPass=")).first(), QStringLiteral("edPass=4321"));

    // Only edNumChars1 on channel 1's parameter page is written. The dac and other pages must then
    // read back identical, line for line.
    const CliRun written = run(QStringLiteral("page-write"), QStringLiteral("3"),
                               {QStringLiteral("params"), QStringLiteral("--channel"), QStringLiteral("1"),
                                QStringLiteral("edNumChars1=2")});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_EQ(readPage(dac), dacBefore);
    EXPECT_EQ(readPage(other), otherBefore);
}

// A write of one control keeps the other numbers as the device holds them:
// the output maximum 98.7654 (shown "98.765") keeps its bytes exactly.
TEST_F(CliParamTest, OneControlWrittenKeepsTheOtherNumbersExactly)
{
    ASSERT_TRUE(simulator->ready());
    const QStringList page{QStringLiteral("params"), QStringLiteral("--channel"), QStringLiteral("1")};
    // The value is typed with more digits than shown, and the write's own output must echo the
    // full "98.7654".
    const CliRun typed = run(QStringLiteral("page-write"), QStringLiteral("1"), page + QStringList{"edOutputMax1=98.7654"});
    ASSERT_EQ(typed.exitCode, 0) << typed.err.toStdString();
    EXPECT_TRUE(lines(typed.out).contains(QStringLiteral("edOutputMax1=98.7654")));
    // A second write of a different control. The float written first must come through this write
    // with its bytes unchanged.
    const CliRun other = run(QStringLiteral("page-write"), QStringLiteral("1"), page + QStringList{"edNumChars1=3"});
    ASSERT_EQ(other.exitCode, 0) << other.err.toStdString();

    const QString path = dir.filePath(QStringLiteral("kind0.bin"));
    // memory-save writes the device's memory to the file. It must be exactly 96 bytes for the
    // offsets below to apply.
    const CliRun saved = run(QStringLiteral("memory-save"), QStringLiteral("1"), {path});
    ASSERT_EQ(saved.exitCode, 0) << saved.err.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray memory = file.readAll();
    ASSERT_EQ(memory.size(), 96);
    // The comparison is against the host's in-memory bytes of the float, so a value rounded to
    // "98.765" on its way back would give different bytes.
    const float expected = 98.7654f;
    EXPECT_EQ(memory.mid(35, 4), QByteArray(reinterpret_cast<const char*>(&expected), 4)); // OutputMax ch 1
    // Shifting right by 3 and masking with 7 takes bits 3 to 5 of byte 10, which must hold the 3
    // just written.
    EXPECT_EQ((static_cast<unsigned char>(memory.at(10)) >> 3) & 7, 3);                  // NumChars ch 1
}

// The two-channel converter has no notes memory: its header has no notes.
TEST_F(CliParamTest, NotesOnTheTwoChannelConverterAreAUsageError)
{
    ASSERT_TRUE(simulator->ready());
    const CliRun written = run(QStringLiteral("page-write"), QStringLiteral("1"),
                               {QStringLiteral("header"), QStringLiteral("memNotes=checked")});
    // 64 is the usage status, and the message must name the control the page lacks.
    EXPECT_EQ(written.exitCode, 64);
    EXPECT_TRUE(written.err.contains(QStringLiteral("has no control memNotes"))) << written.err.toStdString();
}

TEST_F(CliParamTest, WritesAChannelPageAndReadsItBack)
{
    ASSERT_TRUE(simulator->ready());
    // Two controls of channel 2 are written in one call.
    const CliRun written = run(QStringLiteral("page-write"), QStringLiteral("1"),
                               {QStringLiteral("params"), QStringLiteral("--channel"), QStringLiteral("2"),
                                QStringLiteral("edInputMin2=-5000"), QStringLiteral("edNumChars2=4")});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();

    const CliRun read = run(QStringLiteral("page-read"), QStringLiteral("1"),
                            {QStringLiteral("params"), QStringLiteral("--channel"), QStringLiteral("2")});
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_TRUE(lines(read.out).contains(QStringLiteral("edInputMin2=-5000")));
    EXPECT_TRUE(lines(read.out).contains(QStringLiteral("edNumChars2=4")));
    // Channel 1 kept its values.
    const CliRun first = run(QStringLiteral("page-read"), QStringLiteral("1"),
                             {QStringLiteral("params"), QStringLiteral("--channel"), QStringLiteral("1")});
    EXPECT_TRUE(lines(first.out).contains(QStringLiteral("edInputMin1=0")));
    EXPECT_TRUE(lines(first.out).contains(QStringLiteral("edNumChars1=2")));
}

TEST_F(CliParamTest, TheCombinedPanelTakesAnInputAndAnOutput)
{
    ASSERT_TRUE(simulator->ready());
    // Input 1 with output 2, so the write reaches a page that the later read of output 1 does not
    // address.
    const CliRun written =
        run(QStringLiteral("page-write"), QStringLiteral("2"),
            {QStringLiteral("params"), QStringLiteral("--input"), QStringLiteral("1"), QStringLiteral("--output"),
             QStringLiteral("2"), QStringLiteral("edNumUsred=0.95"), QStringLiteral("edOutputMax=20")});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    // The typed 0.95 is echoed as 1.
    EXPECT_TRUE(lines(written.out).contains(QStringLiteral("edNumUsred=1")));

    // Output 1 of the same input still shows edOutputMax=100, not the 20 written to output 2. It
    // shows edNumUsred=1, as the write echoed.
    const CliRun other = run(QStringLiteral("page-read"), QStringLiteral("2"),
                             {QStringLiteral("params"), QStringLiteral("--input"), QStringLiteral("1"),
                              QStringLiteral("--output"), QStringLiteral("1")});
    ASSERT_EQ(other.exitCode, 0) << other.err.toStdString();
    EXPECT_TRUE(lines(other.out).contains(QStringLiteral("edOutputMax=100")));
    EXPECT_TRUE(lines(other.out).contains(QStringLiteral("edNumUsred=1")));
}

TEST_F(CliParamTest, RefusesWhatTheDeviceDoesNotHaveAndValuesOutOfRange)
{
    ASSERT_TRUE(simulator->ready());
    // The one-input two-output converter has no channel pages; no target at all is a usage error.
    EXPECT_EQ(run(QStringLiteral("page-read"), QStringLiteral("2"),
                  {QStringLiteral("params"), QStringLiteral("--channel"), QStringLiteral("1")})
                  .exitCode,
              64);
    EXPECT_EQ(run(QStringLiteral("page-read"), QStringLiteral("1"), {QStringLiteral("params")}).exitCode, 64);
    EXPECT_EQ(run(QStringLiteral("page-read"), QStringLiteral("1"),
                  {QStringLiteral("params"), QStringLiteral("--channel"), QStringLiteral("3")})
                  .exitCode,
              64);

    // Both controls are refused together. The status is 1, not the usage 64, because the command
    // line is well formed and only the values conflict.
    const CliRun refused = run(QStringLiteral("page-write"), QStringLiteral("1"),
                               {QStringLiteral("params"), QStringLiteral("--channel"), QStringLiteral("1"),
                                QStringLiteral("chbObriv1=1"), QStringLiteral("cbRezhim1=0")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("Ток ошибки разрешен, но ЦАП отключен. Включите ЦАП!")));
    // The refused write changed nothing: cbRezhim1 still reads 3, not the 0 asked for.
    const CliRun after = run(QStringLiteral("page-read"), QStringLiteral("1"),
                             {QStringLiteral("params"), QStringLiteral("--channel"), QStringLiteral("1")});
    EXPECT_TRUE(lines(after.out).contains(QStringLiteral("cbRezhim1=3")));
}

} // namespace
