#pragma once

#include <QDialog>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace velt {

// What the readings archive is told by its settings dialog.
struct ArchiveSettings {
    QString path;         // the archive file as typed or chosen
    bool addDate = false; // AddDateToFileName
    bool enabled = false; // EnableSavingToFile, shown in chbArchSost
};

// A file chosen with the first filter ("Файл данных (*.dat)") gets ".dat"
// unless it already ends so; with "Все файлы (*.*)" it stays as chosen.
QString withDataExtension(const QString& chosen, bool dataFilter);

// The readings-file settings dialog TfrmFileSettings ("Настройки сохранения
// в файл"): the archive path with "Обзор", the date in the name and the
// archive switch; "OK" hands the settings back through applied().
class FileSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit FileSettingsDialog(QWidget* owner);

    // LoadSettings: the controls show these settings, enabled as the switch says.
    void LoadSettings(const ArchiveSettings& settings);

    // Picks a file in a folder with the filter list; returns the name (empty:
    // cancelled) and the filter used. The file dialog by default; tests replace it.
    std::function<QString(const QString& folder, const QString& filters, QString* usedFilter)> pickFile;
    // The settings' last dialog folder, where "Обзор" opens (the executable's
    // folder before any choice) and which a choice updates.
    QString* lastFolder = nullptr;

    QGroupBox* gbFileSettings;
    QLineEdit* edPath;
    QCheckBox* chbAddData;
    QPushButton* btnSpecifyFile;
    QCheckBox* chbEnableFile;
    QPushButton* btnApply;

Q_SIGNALS:
    // applyArchiveSettings: the settings the person confirmed.
    void applied(const ArchiveSettings& settings);

private:
    void archiveSwitched();
    void chooseArchiveFile();
    void applyArchiveSettings();
};

} // namespace velt
