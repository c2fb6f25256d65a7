#include "ui/services/DialogFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velt {
namespace {

TEST(DialogFolder, TheNextDialogOpensWhereTheLastFileWasChosen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("отчёты")));
    const QString reports = dir.filePath(QStringLiteral("отчёты"));
    const QString start = QStringLiteral("/opt/velt-orn/bin");

    QString last; // nothing chosen yet: the dialog's own folder
    EXPECT_EQ(dialogFolder(last, start), start);
    rememberDialogFolder(last, reports + QStringLiteral("/r.rep"));
    EXPECT_EQ(last, reports);
    EXPECT_EQ(dialogFolder(last, start), reports);
    // A cancelled dialog changes nothing.
    rememberDialogFolder(last, QString());
    EXPECT_EQ(last, reports);
    // A folder that is gone sends the dialog back to its own.
    ASSERT_TRUE(QDir(reports).removeRecursively());
    EXPECT_EQ(dialogFolder(last, start), start);
}

} // namespace
} // namespace velt
