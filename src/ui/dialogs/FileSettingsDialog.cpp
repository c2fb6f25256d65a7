/*
 * Builds the archive settings dialog: a group holding the enable switch, the path edit with its
 * browse button and the add-date check, with an OK button below. LoadSettings fills the controls,
 * and archiveSwitched enables the path controls only while the switch is checked. The browse
 * button asks pickFile for a file, starting in the remembered folder, and writes the name back
 * with ".dat" added when the data filter was used. OK packs the three controls into
 * ArchiveSettings, closes the dialog and emits applied with them.
 */
#include "ui/dialogs/FileSettingsDialog.h"

#include "ui/services/DialogFolder.h"
#include "ui/widgets/Widgets.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velt {

namespace {
const QString kDataFilter = QStringLiteral("Файл данных (*.dat)");
const QString kAllFilter = QStringLiteral("Все файлы (*.*)");
} // namespace

// Only the data filter adds the suffix, and the check ignores case. With the data filter,
// "C:/logs/run" becomes "C:/logs/run.dat" and "RUN.DAT" stays as it is; with the all-files filter,
// "run" stays "run".
QString withDataExtension(const QString& chosen, bool dataFilter)
{
    if (!dataFilter || chosen.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive)) {
        return chosen;
    }
    return chosen + QStringLiteral(".dat");
}

FileSettingsDialog::FileSettingsDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfrmFileSettings"));
    const QString title = QStringLiteral("Настройки сохранения в файл");
    setWindowTitle(title);

    gbFileSettings = makeGroup(this, QStringLiteral("gbFileSettings"), title);
    edPath = makeEdit(gbFileSettings, QStringLiteral("edPath"));
    edPath->setMinimumWidth(320);
    btnSpecifyFile = makeButton(gbFileSettings, QStringLiteral("btnSpecifyFile"), QStringLiteral("Обзор"));
    chbAddData =
        makeCheck(gbFileSettings, QStringLiteral("chbAddData"), QStringLiteral("Добавить время к имени файла"));
    chbEnableFile =
        makeCheck(gbFileSettings, QStringLiteral("chbEnableFile"), QStringLiteral("Разрешить архивацию в файл"));
    btnApply = makeButton(this, QStringLiteral("btnApply"), QStringLiteral("OK"));
    btnApply->setDefault(true);

    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(edPath, 1);
    pathRow->addWidget(btnSpecifyFile);
    auto* group = new QVBoxLayout(gbFileSettings);
    group->addWidget(chbEnableFile);
    group->addLayout(pathRow);
    group->addWidget(chbAddData);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnApply);
    auto* column = new QVBoxLayout(this);
    column->addWidget(gbFileSettings);
    column->addLayout(buttons);

    // The default chooser is the standard open-file dialog; a test can assign its own after
    // construction, before any browse click.
    pickFile = [this](const QString& folder, const QString& filters, QString* usedFilter) {
        return QFileDialog::getOpenFileName(this, QString(), folder, filters, usedFilter);
    };
    // clicked comes only from the user, not from setChecked, which is why LoadSettings calls
    // archiveSwitched itself.
    connect(chbEnableFile, &QCheckBox::clicked, this, [this] { archiveSwitched(); });
    connect(btnSpecifyFile, &QPushButton::clicked, this, [this] { chooseArchiveFile(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { applyArchiveSettings(); });
    // Starting values until stored settings are loaded: archiving off, so the path controls start
    // disabled.
    LoadSettings({QStringLiteral("mes1.dat"), false, false});
}

void FileSettingsDialog::LoadSettings(const ArchiveSettings& settings)
{
    edPath->setText(settings.path);
    chbAddData->setChecked(settings.addDate);
    chbEnableFile->setChecked(settings.enabled);
    // setChecked above emits no clicked signal, so the enabled states are brought in line with the
    // switch here.
    archiveSwitched();
}

void FileSettingsDialog::archiveSwitched()
{
    const bool enabled = chbEnableFile->isChecked();
    edPath->setEnabled(enabled);
    chbAddData->setEnabled(enabled);
    btnSpecifyFile->setEnabled(enabled);
}

void FileSettingsDialog::chooseArchiveFile()
{
    // Preset so the dialog opens with the data filter selected; the dialog writes back the filter
    // the user ended on.
    QString usedFilter = kDataFilter;
    const QString exeFolder = QCoreApplication::applicationDirPath();
    // With no remembered folder the dialog opens in the executable's folder; otherwise
    // dialogFolder chooses, given that folder as the second argument.
    const QString folder = lastFolder != nullptr ? dialogFolder(*lastFolder, exeFolder) : exeFolder;
    const QString chosen = pickFile(folder, kDataFilter + QStringLiteral(";;") + kAllFilter, &usedFilter);
    // Cancelling leaves both the path edit and the remembered folder unchanged.
    if (chosen.isEmpty()) {
        return;
    }
    if (lastFolder != nullptr) {
        rememberDialogFolder(*lastFolder, chosen);
    }
    edPath->setText(withDataExtension(chosen, usedFilter == kDataFilter));
}

void FileSettingsDialog::applyArchiveSettings()
{
    // The values are read from the controls before the dialog closes and the signal goes out, so
    // receivers get exactly what was confirmed.
    const ArchiveSettings settings{edPath->text(), chbAddData->isChecked(), chbEnableFile->isChecked()};
    close();
    Q_EMIT applied(settings);
}

} // namespace velt
