/*
 * Tests the archive file settings: withDataExtension called directly, then the main window's
 * FileSettingsDialog driven by clicks with its file picker replaced by a lambda. The applied
 * values are checked on the readings page and again in the settings file read back after the
 * window is closed.
 */
#include "WindowFixture.h"

#include "shell/SettingsFile.h"
#include "ui/dialogs/FileSettingsDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace velt::test {
namespace {

class ArchiveSettingsTest : public WindowFixture {};

TEST(ArchiveFileName, TheDataFilterAddsItsExtension)
{
    // The data filter adds ".dat" to a name without it, even after another extension; ".DAT" in
    // capitals counts as present; without the filter the name stays as given.
    EXPECT_EQ(withDataExtension(QStringLiteral("/x/mes2"), true), QStringLiteral("/x/mes2.dat"));
    EXPECT_EQ(withDataExtension(QStringLiteral("/x/mes2.txt"), true), QStringLiteral("/x/mes2.txt.dat"));
    EXPECT_EQ(withDataExtension(QStringLiteral("/x/mes2.DAT"), true), QStringLiteral("/x/mes2.DAT"));
    EXPECT_EQ(withDataExtension(QStringLiteral("/x/mes2.xlsx"), false), QStringLiteral("/x/mes2.xlsx"));
}

// The person opens the settings, switches archiving on, picks a file, asks
// for the date in the name and confirms: the readings page and the settings
// file follow.
TEST_F(ArchiveSettingsTest, DialogShowsAndAppliesTheArchiveSettings)
{
    MainWindow& window = open();
    FileSettingsDialog& dialog = *window.archiveSettingsDialog();
    auto* show = find<QPushButton>("btnShowFileSettings");
    // Before any click: the name "mes1.dat", archiving off, and the path and its button disabled.
    EXPECT_EQ(dialog.edPath->text(), QStringLiteral("mes1.dat"));
    EXPECT_FALSE(dialog.chbEnableFile->isChecked());
    EXPECT_FALSE(dialog.edPath->isEnabled());
    EXPECT_FALSE(dialog.btnSpecifyFile->isEnabled());

    show->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(show->isChecked());
    dialog.chbEnableFile->click();
    EXPECT_TRUE(dialog.edPath->isEnabled());
    EXPECT_TRUE(dialog.chbAddData->isEnabled());

    const QString folder = dir_.path();
    // The lambda reports the first ";;"-separated filter as the one used and returns a name
    // without extension, so the next check sees the ".dat" that filter adds.
    dialog.pickFile = [&folder](const QString&, const QString& filters, QString* used) {
        *used = filters.section(QStringLiteral(";;"), 0, 0);
        return folder + QStringLiteral("/run7");
    };
    dialog.btnSpecifyFile->click();
    EXPECT_EQ(dialog.edPath->text(), folder + QStringLiteral("/run7.dat"));
    // Switches on the date in the name, read back below as addDateToFileName.
    dialog.chbAddData->click();
    dialog.btnApply->click();

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(show->isChecked());
    EXPECT_TRUE(find<QCheckBox>("chbArchSost")->isChecked());
    EXPECT_EQ(window.readingsFileName(), folder + QStringLiteral("/run7.dat"));

    // Shown again, it holds what was applied.
    show->click();
    EXPECT_EQ(dialog.edPath->text(), folder + QStringLiteral("/run7.dat"));
    EXPECT_TRUE(dialog.chbAddData->isChecked());
    dialog.close();
    EXPECT_FALSE(show->isChecked());

    // The window is closed before the file is read; messages that loadSettings shows go to reader.
    closeWindow();
    ScriptedOperator reader;
    const Settings saved = loadSettings(settingsPath_, reader);
    EXPECT_TRUE(saved.addDateToFileName);
    EXPECT_TRUE(saved.enableSavingToFile);
}

} // namespace
} // namespace velt::test
