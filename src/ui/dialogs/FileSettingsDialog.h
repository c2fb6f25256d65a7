#pragma once

#include <QDialog>

namespace velt {

// The readings-file settings dialog TfrmFileSettings ("Настройки сохранения
// в файл"); its controls come with the readings archive feature.
class FileSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit FileSettingsDialog(QWidget* owner);
};

} // namespace velt
