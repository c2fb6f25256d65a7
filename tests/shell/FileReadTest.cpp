/*
 * Tests readWholeFile, which reads a whole file up to a byte limit and reports an Outcome, the
 * bytes read and an error text. The fixture makes files of a given size in a temporary folder. The
 * cases cover files under, at and over the limit, and paths that are not regular files. A QFile
 * overload is also checked on an already open file.
 */
#include "shell/FileRead.h"

#include "QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace velt {
namespace {

using Outcome = FileContents::Outcome;

class FileReadTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

    // Fills the file with size bytes of 'b' and truncates one left from before.
    QString fileOf(const char* name, qint64 size) const
    {
        const QString at = path(name);
        QFile out(at);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(QByteArray(size, 'b'));
        return at;
    }

    QTemporaryDir dir_;
};

// Whatever lies at the path, the reader answers at once: a device that never
// ends or a pipe nobody writes to must not hold it.
TEST_F(FileReadTest, ReadsOnlyARegularFileWithinTheLimit)
{
    const QString fifo = path("fifo");
    // A named pipe with no writer: opening it for reading would block, so the reader must refuse
    // it without opening.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        const char* what;
        QString path;
        Outcome outcome;
        qint64 size;
    } cases[] = {
        {"an empty file", fileOf("empty", 0), Outcome::Read, 0},
        {"a file of the limit", fileOf("limit", 100), Outcome::Read, 100},
        {"a file over the limit", fileOf("over", 101), Outcome::TooLarge, 0},
        {"nothing", path("missing"), Outcome::Missing, 0},
        {"a folder", dir_.path(), Outcome::NotAFile, 0},
        {"a pipe without a writer", fifo, Outcome::NotAFile, 0},
        {"a device without end", QStringLiteral("/dev/zero"), Outcome::NotAFile, 0},
    };
    for (const auto& c : cases) {
        const FileContents contents = readWholeFile(c.path, 100);
        EXPECT_EQ(contents.outcome, c.outcome) << c.what;
        EXPECT_EQ(contents.bytes.size(), c.size) << c.what;
        // The error text is empty exactly when the outcome is Read.
        EXPECT_EQ(contents.error.isEmpty(), c.outcome == Outcome::Read) << c.what;
    }
    // A file of the system's claims no size and still has its contents.
    EXPECT_TRUE(readWholeFile(QStringLiteral("/proc/self/status"), 1 << 20).bytes.contains("Pid:"));
}

TEST_F(FileReadTest, AnOpenFileIsReadFromItsStart)
{
    QFile file(fileOf("open", 0));
    // Unbuffered, so the write reaches the file before readWholeFile reads it.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    ASSERT_EQ(file.write("contents"), 8);
    // After the write the file position is at its end, yet all 8 bytes come back. A limit of 7,
    // one below the size, gives TooLarge.
    EXPECT_EQ(readWholeFile(file, 8).bytes, QByteArray("contents"));
    EXPECT_EQ(readWholeFile(file, 7).outcome, Outcome::TooLarge);
}

} // namespace
} // namespace velt
