#include "ui/dialogs/FileSettingsDialog.h"

namespace velt {

FileSettingsDialog::FileSettingsDialog(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TfrmFileSettings"));
    setWindowTitle(QStringLiteral("Настройки сохранения в файл"));
}

} // namespace velt
