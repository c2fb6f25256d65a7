#pragma once

#include "procedures/RunRecord.h"
#include "records/HistorySettings.h"
#include "records/HistoryStore.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace velt {

class Operator;

// The "Журнал" window (menu "Файл"): the recorded runs newest first,
// filtered by serial number, device kind, procedure, outcome and dates; the
// chosen run's details (its points with their judgement colours, the
// coefficients before and after); "Сертификат…" saves its PDF, "Экспорт…"
// the filtered list as CSV, "Отправить на сервер" pushes the local runs.
class HistoryWindow : public QDialog {
    Q_OBJECT
public:
    HistoryWindow(HistorySettings settings, Operator& op, QWidget* owner);

    // The folder the file dialogs open in and remember the chosen one in
    // (the settings' [Interface] LastFolder); without it they open in the
    // working folder.
    void setLastFolder(QString* lastFolder) { lastFolder_ = lastFolder; }

    // Reads the list again with the filters as they are.
    void refresh();
    // The runs listed now, in their order.
    const QList<RunRecord>& runs() const { return runs_; }

    // The file to save to, empty when cancelled: the file dialog by default;
    // tests replace them.
    std::function<QString(const QString& suggested)> chooseCertificateFile;
    std::function<QString(const QString& suggested)> chooseExportFile;

    QLineEdit* edSerial;
    QComboBox* cbKind;
    QComboBox* cbProcedure;
    QComboBox* cbOutcome;
    QCheckBox* chbSince;
    QDateEdit* dtSince;
    QCheckBox* chbUntil;
    QDateEdit* dtUntil;
    QPushButton* btnRefresh;
    QTableWidget* lvRuns;
    QPlainTextEdit* memRunDetails;
    QTableWidget* sgPoints;
    QTableWidget* sgCoefficients;
    QPushButton* btnCertificate;
    QPushButton* btnExport;
    QPushButton* btnPush;

private:
    HistoryFilter filter() const;
    void showRun(int row);
    void saveShownCertificate();
    void exportRuns();
    void pushRuns();
    // Asks choose for a file, suggesting name in the last folder, and
    // remembers the folder of the file chosen.
    QString chooseFile(const std::function<QString(const QString&)>& choose, const QString& name);

    HistorySettings settings_;
    Operator& op_;
    QList<RunRecord> runs_;
    std::optional<RunRecord> shown_;
    QString* lastFolder_ = nullptr;
};

} // namespace velt
