// Writing commands whose device write fails or is interrupted end by saying
// what the device's memory now holds: which segments were written, which
// not, and that the memory is partly new. A signal lets the segment in
// flight finish (so no segment is left with a broken checksum) and ends with
// 130; a second signal ends at once and says the segment may be broken.
#include "support/SimulatorProcess.h"

#include "device/MemoryFile.h"
#include "device/MemoryImage.h"
#include "shell/MemoryLayout.h"
#include "sim/SimDevice.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

using velt::test::CliRun;
using velt::test::runCli;
using velt::test::runCliInterruptedAfter;
using velt::test::SimulatorProcess;

namespace velt {
namespace {

const QString kPartly = QStringLiteral("Память прибора обновлена частично: в ней смесь старых и новых данных.");

class CliWriteStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QFile file(settings);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Connection]\r\nDeviceTypeVELT4Chanel=42\r\nDeviceTypeVELT2Chanel=49\r\nDeviceTypeVELT1Chanel=50\r\n");
    }

    // A one-channel converter (kind 2) at address 2 and the line speed.
    void serve(qint32 lineBaud, const QStringList& more = {})
    {
        simulator =
            std::make_unique<SimulatorProcess>(QStringList{QStringLiteral("2:2:%1").arg(lineBaud)}, settings, more);
        ASSERT_TRUE(simulator->ready());
        baud = lineBaud;
    }

    QStringList arguments(const QString& command, const QStringList& more = {}) const
    {
        return QStringList{QStringLiteral("--settings"), settings,         command,
                           QStringLiteral("--port"),     simulator->link(), QStringLiteral("--address"),
                           QStringLiteral("2"),          QStringLiteral("--speed"), QString::number(baud)} +
               more;
    }

    // A memory file for the served device: its own address and speed, every
    // segment of the parameter memory and the notes changed and sealed anew.
    QString changedMemoryFile()
    {
        const sim::SimDevice source(*sim::configForModel(2, 2, baud, 50));
        const MemoryLayout& layout = memoryLayout(DeviceKind::OneChannel11, QString());
        QByteArray parameters = source.memory(sim::SpaceParameters).left(layout.totalSize);
        for (int i = 0; i < layout.segmentCount(); ++i) {
            const int at = layout.segmentStart(i) == 9 ? 12 : layout.segmentStart(i); // not the line place
            parameters[at] = static_cast<char>(parameters.at(at) ^ 0x21);
            sealSegment(parameters, layout.segmentStart(i), layout.segmentEnd(i) - layout.segmentStart(i),
                        DeviceKind::OneChannel11);
        }
        QByteArray notes = source.memory(sim::SpaceNotes).left(kNotesFileBytes);
        notes[0] = 'X';
        sealSegment(notes, 0, notesSize(DeviceKind::OneChannel11, QString()), DeviceKind::OneChannel11);
        const QString path = dir.filePath(QStringLiteral("changed.bin"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(parameters + notes) == parameters.size() + notes.size());
        return path;
    }

    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    std::unique_ptr<SimulatorProcess> simulator;
    qint32 baud = 9600;
};

TEST_F(CliWriteStateTest, AFailedBlockWriteSaysWhichSegmentsTheDeviceNowHoldsNew)
{
    struct Case {
        const char* name;
        int refused; // the device's block write refused
        QStringList command;
        QString state;
    };
    // Kind 2 in blocks of 8: the parameter memory's segments 0-8, 9-22,
    // 23-35, 36-44, 45-48, 49-69, 70-84, 85-96, then the notes. The fifth
    // block (bytes 32-39) refused leaves 23-35 cut off.
    const Case cases[] = {
        {"memory-load", 5, {QStringLiteral("memory-load"), QStringLiteral("changed.bin")},
         QStringLiteral("Записаны: ППЗУ 0–8, ППЗУ 9–22.\r\n"
                        "Записаны не до конца (контрольная сумма может быть неверна): ППЗУ 23–35.\r\n"
                        "Не записаны: ППЗУ 36–44, ППЗУ 45–48, ППЗУ 49–69, ППЗУ 70–84, ППЗУ 85–96, заметки.\r\n") +
             kPartly},
        {"page-write", 1, {QStringLiteral("page-write"), QStringLiteral("params"), QStringLiteral("--channel"),
                           QStringLiteral("1"), QStringLiteral("edInputMax1=50")},
         QStringLiteral("В память прибора ничего не записано: она осталась прежней.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve(9600, {QStringLiteral("--refuse-write"), QStringLiteral("2:%1").arg(c.refused)});
        QStringList command = c.command;
        if (command.first() == QStringLiteral("memory-load")) {
            command.last() = changedMemoryFile();
        }
        const CliRun run = runCli(arguments(command.first(), command.mid(1)));
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        QString err = run.err;
        EXPECT_TRUE(err.contains(QStringLiteral("[Запись данных в ППЗУ] Ошибка записи данных"))) << err.toStdString();
        QString expected = QStringLiteral("[Состояние памяти прибора] ") + c.state;
        expected.remove(QLatin1Char('\r'));
        EXPECT_TRUE(err.contains(expected)) << err.toStdString();
    }
}

TEST_F(CliWriteStateTest, ASignalDuringMemoryLoadFinishesTheSegmentInFlightAndEnds130)
{
    // At 1200 bit/s a load of the 353 bytes takes some twenty seconds.
    serve(1200);
    const CliRun run = runCliInterruptedAfter(arguments(QStringLiteral("memory-load"), {changedMemoryFile()}), 3500);
    EXPECT_EQ(run.exitCode, 130) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("[Прерывание] Запись в прибор остановится"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("[Прерывание] Запись в прибор остановлена."))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(QStringLiteral("не до конца"))) << run.err.toStdString();
    // Every segment the device holds is whole, old or new: the memory reads.
    const CliRun read = runCli(arguments(QStringLiteral("memory-read")));
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
}

TEST_F(CliWriteStateTest, ASecondSignalEndsAtOnceAndSaysTheSegmentMayBeBroken)
{
    serve(1200);
    const CliRun run = runCliInterruptedAfter(arguments(QStringLiteral("memory-load"), {changedMemoryFile()}), 3500, 2);
    EXPECT_EQ(run.exitCode, 130) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("Запись остановлена посреди сегмента"))) << run.err.toStdString();
}

} // namespace
} // namespace velt
