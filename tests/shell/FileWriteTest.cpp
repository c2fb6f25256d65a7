/*
 * Tests how a whole file is saved. chooseWriteWay picks Replace for the user's own file in a
 * writable folder. It picks InPlace for a hard-linked file, a file of another owner or a file in a
 * read-only folder. writeWholeFile, writeWholeFileThrough and WholeFileSave write the contents
 * that way. The tests check contents, inode, link count and owner with stat, and check that a
 * failed save leaves the old bytes and no scratch file. All files sit in an "install" folder
 * inside a temporary folder.
 */
#include "shell/FileWrite.h"

#include "QtPrinters.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace velt {
namespace {

class FileWriteTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    void TearDown() override
    {
        // A folder left read-only would stop the temporary folder's removal.
        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString folder() const { return dir_.filePath(QStringLiteral("install")); }
    QString file() const { return folder() + QStringLiteral("/VELT_ORN.ini"); }

    // Writes directly, not through the code under test, to set up old contents.
    void writePlain(const QString& path, const QByteArray& bytes) const
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    static QByteArray contents(const QString& path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    static struct stat statOf(const QString& path)
    {
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0) << path.toStdString();
        return status;
    }

    QTemporaryDir dir_;
};

TEST_F(FileWriteTest, OwnFileInOwnFolderIsReplacedAndANewFileCreated)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // A file that does not exist yet in a writable folder is also written by Replace.
    EXPECT_EQ(chooseWriteWay(file()), WriteWay::Replace);
    ASSERT_TRUE(writeWholeFile(file(), "first"));
    EXPECT_EQ(contents(file()), QByteArray("first"));

    EXPECT_EQ(chooseWriteWay(file()), WriteWay::Replace);
    ASSERT_TRUE(writeWholeFile(file(), "second, longer"));
    EXPECT_EQ(contents(file()), QByteArray("second, longer"));
    // A shorter write after a longer one must leave no tail of the old contents.
    ASSERT_TRUE(writeWholeFile(file(), "3"));
    EXPECT_EQ(contents(file()), QByteArray("3"));

    // A missing parent folder makes the save fail rather than be created.
    EXPECT_FALSE(writeWholeFile(dir_.filePath(QStringLiteral("missing/VELT_ORN.ini")), "x"));
}

TEST_F(FileWriteTest, HardLinkedFileIsRewrittenSoEveryNameSeesTheNewContents)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    writePlain(file(), "old contents");
    const QString other = dir_.filePath(QStringLiteral("other-name.ini"));
    // The second name lies outside the install folder and gives the file a link count of 2.
    ASSERT_EQ(::link(QFile::encodeName(file()).constData(), QFile::encodeName(other).constData()), 0);
    const ino_t inode = statOf(file()).st_ino;

    EXPECT_EQ(chooseWriteWay(file()), WriteWay::InPlace);
    ASSERT_TRUE(writeWholeFile(file(), "new"));
    EXPECT_EQ(contents(file()), QByteArray("new"));
    EXPECT_EQ(contents(other), QByteArray("new"));
    // The same inode with a link count still 2 shows the file was rewritten, not swapped for a new
    // one.
    EXPECT_EQ(statOf(file()).st_ino, inode);
    EXPECT_EQ(statOf(file()).st_nlink, 2u);
}

TEST_F(FileWriteTest, FileOfAnotherUserKeepsItsOwner)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    writePlain(file(), "old");
    // Uses uid 65534, or 65533 if the test itself runs as 65534. Giving a file away needs
    // privilege, so otherwise the test is skipped.
    const uid_t other = ::geteuid() == 65534 ? 65533 : 65534; // "nobody", unless that is us
    if (::chown(QFile::encodeName(file()).constData(), other, static_cast<gid_t>(-1)) != 0) {
        GTEST_SKIP() << "only a superuser can give a file to another user";
    }

    EXPECT_EQ(chooseWriteWay(file()), WriteWay::InPlace);
    ASSERT_TRUE(writeWholeFile(file(), "new"));
    EXPECT_EQ(contents(file()), QByteArray("new"));
    EXPECT_EQ(statOf(file()).st_uid, other);
}

TEST_F(FileWriteTest, WritableFileInReadOnlyFolderIsUpdatedInPlace)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    writePlain(file(), "old");
    // The folder keeps read and execute only. The probe below checks that this is enforced.
    ASSERT_TRUE(QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QFile probe(folder() + QStringLiteral("/probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        GTEST_SKIP() << "folder permissions are not enforced for this user (superuser)";
    }

    EXPECT_EQ(chooseWriteWay(file()), WriteWay::InPlace);
    ASSERT_TRUE(writeWholeFile(file(), "new"));
    EXPECT_EQ(contents(file()), QByteArray("new"));
    // A file that does not exist yet cannot be made there.
    EXPECT_FALSE(writeWholeFile(folder() + QStringLiteral("/other.ini"), "x"));
}

// A link stays a link to the updated file, whichever way the file is written.
TEST_F(FileWriteTest, SymbolicLinkStaysALinkToTheUpdatedFile)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString link = dir_.filePath(QStringLiteral("VELT_ORN.ini"));
    // The link sits in the temporary folder and points into install/. It is made before its target
    // exists and dangles until each case writes the target.
    ASSERT_TRUE(QFile::link(file(), link));
    const QString second = dir_.filePath(QStringLiteral("second.ini"));
    const struct {
        const char* name;
        bool hardLinked;
        WriteWay way;
    } cases[] = {{"plain target", false, WriteWay::Replace}, {"hard-linked target", true, WriteWay::InPlace}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file());
        QFile::remove(second);
        writePlain(file(), "old");
        if (c.hardLinked) {
            ASSERT_EQ(::link(QFile::encodeName(file()).constData(), QFile::encodeName(second).constData()), 0);
        }

        // The way follows the link's target, so the hard-linked target gives InPlace.
        EXPECT_EQ(chooseWriteWay(link), c.way);
        ASSERT_TRUE(writeWholeFile(link, "new"));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        // The link is not replaced by a regular file and still points at the same target.
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), file());
        EXPECT_EQ(contents(file()), QByteArray("new"));
    }
}

// A save that fails at any point leaves the file as it was, byte for byte,
// whichever way it is written.
TEST_F(FileWriteTest, FailedSaveLeavesTheOldFileByteIdentical)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    // The old contents hold a CRLF and a zero byte, so the length 26 is given explicitly.
    const QByteArray old("old contents\r\n\0with a zero", 26);
    const QByteArray large(256 * 1024, 'n'); // written past the file's buffer
    const QByteArray small(8 * 1024, 's');   // held in the buffer until the end
    const QString second = dir_.filePath(QStringLiteral("second.ini"));
    struct Case {
        const char* name;
        bool hardLinked; // written in place
        std::function<bool(const QString&)> save;
    };
    const Case cases[] = {
        {"disk full, replaced", false, [&](const QString& path) { return writeWholeFile(path, large); }},
        {"disk full at the end, replaced", false, [&](const QString& path) { return writeWholeFile(path, small); }},
        {"disk full, in place", true, [&](const QString& path) { return writeWholeFile(path, large); }},
        {"disk full at the end, in place", true, [&](const QString& path) { return writeWholeFile(path, small); }},
        {"writer fails, replaced", false,
         [](const QString& path) {
             return writeWholeFileThrough(path, [](const QString& scratch) {
                 QFile half(scratch);
                 // Writes "half" into the scratch file and then reports failure whatever happened.
                 return half.open(QIODevice::WriteOnly) && half.write("half") > 0 && false;
             });
         }},
        {"writer fails, in place", true,
         [](const QString& path) { return writeWholeFileThrough(path, [](const QString&) { return false; }); }},
        {"dropped without commit", false,
         [](const QString& path) {
             // The save is opened and dropped without a commit. The lambda returns false only if
             // open succeeded, so the case also needs open to work.
             WholeFileSave save(path);
             return !save.open();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file());
        QFile::remove(second);
        writePlain(file(), old);
        if (c.hardLinked) {
            ASSERT_EQ(::link(QFile::encodeName(file()).constData(), QFile::encodeName(second).constData()), 0);
        }
        {
            // FileSizeLimit acts as a disk that fills at 4096 bytes while it is in scope. Both
            // payloads, 262144 and 8192 bytes, exceed it, and the limit ends before the contents
            // are checked.
            const test::FileSizeLimit fullDisk(4 * 1024);
            EXPECT_FALSE(c.save(file()));
        }
        EXPECT_EQ(contents(file()), old);
        // No temporary file is left behind.
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

TEST_F(FileWriteTest, WriterThatNeedsANameFillsTheWholeFile)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    writePlain(file(), "old, longer than the new contents");
    QString errorText;
    // The writer gets a scratch path and writes there. The 3-byte result must replace all 33 bytes
    // of the old contents.
    ASSERT_TRUE(writeWholeFileThrough(
        file(),
        [](const QString& scratch) {
            QFile out(scratch);
            return out.open(QIODevice::WriteOnly) && out.write("new") == 3;
        },
        &errorText));
    EXPECT_EQ(contents(file()), QByteArray("new"));

    EXPECT_FALSE(writeWholeFile(dir_.filePath(QStringLiteral("missing/x")), "x", &errorText));
    // A failed save fills the error text.
    EXPECT_FALSE(errorText.isEmpty());
}

} // namespace
} // namespace velt
