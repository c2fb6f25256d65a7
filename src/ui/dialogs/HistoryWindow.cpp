/*
 * Builds the journal dialog: a filter row, a run table above a splitter holding a details text, a
 * points table and a coefficients table, and the action buttons. refresh opens the configured
 * history store, lists the runs matching filter(), fills lvRuns and shows the first one. A change
 * of current cell calls showRun, which opens the store again, loads the whole run into shown_ and
 * fills the detail widgets from it. Certificate and export go through chooseFile, which reads and
 * updates the remembered folder; the certificate works on shown_, the export on runs_. A completed
 * push is reported and refreshes the list.
 */
#include "ui/dialogs/HistoryWindow.h"

#include "records/Certificate.h"
#include "records/HistoryAccess.h"
#include "records/HistoryFormats.h"
#include "shell/DeviceDescription.h"
#include "shell/FileWrite.h"
#include "shell/Operator.h"
#include "ui/services/DialogFolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

namespace velt {

namespace {

const QString kCaption = QStringLiteral("Журнал");
const QColor kPassedColour(0, 110, 0);
const QColor kFailedColour(190, 0, 0);

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression.
template <class T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Every table built here is read-only and selects one whole row at a time; it has no row header,
// and its last column takes the remaining width.
QTableWidget* table(const char* name, const QStringList& columns, QWidget* parent)
{
    auto* t = named(new QTableWidget(0, static_cast<int>(columns.size()), parent), name);
    t->setHorizontalHeaderLabels(columns);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->verticalHeader()->hide();
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

// The table owns each new item. Callers set the row count first, so that row already exists.
void setRow(QTableWidget* t, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c) {
        t->setItem(row, c, new QTableWidgetItem(cells.at(c)));
    }
}

// An absent value gives an empty cell rather than a number.
QString optionalText(const std::optional<double>& value)
{
    return value ? recordNumber(*value) : QString();
}

// Columns fitted to their contents, none wider than a third of what the
// table shows, so that one long text does not push the others out of view.
void fitColumns(QTableWidget* t)
{
    t->resizeColumnsToContents();
    // At least 120 px, otherwise a third of the visible width: a 900 px viewport caps columns at
    // 300 px, a 300 px one at 120 px. The loop skips the last column because it stretches to fill
    // the rest.
    const int widest = std::max(120, t->viewport()->width() / 3);
    for (int c = 0; c + 1 < t->columnCount(); ++c) {
        t->setColumnWidth(c, std::min(t->columnWidth(c), widest));
    }
}

} // namespace

HistoryWindow::HistoryWindow(HistorySettings settings, Operator& op, QWidget* owner)
    : QDialog(owner), settings_(std::move(settings)), op_(op)
{
    setObjectName(QStringLiteral("TfrmHistory"));
    setWindowTitle(kCaption);
    resize(1100, 700);

    edSerial = named(new QLineEdit(this), "edSerial");
    edSerial->setPlaceholderText(QStringLiteral("Серийный номер"));
    cbKind = named(new QComboBox(this), "cbKind");
    // The data -1 stands for every kind; filter() sets no device kind for a negative value.
    cbKind->addItem(QStringLiteral("Все приборы"), -1);
    for (const PriborTypeEntry& entry : deviceKindEntries()) {
        // One entry per kind (the XX variant shares kind 1).
        const int kind = static_cast<int>(entry.kind);
        // An entry whose kind is already in the list is skipped.
        if (cbKind->findData(kind) < 0) {
            cbKind->addItem(QString::fromUtf8(entry.name), kind);
        }
    }
    cbProcedure = named(new QComboBox(this), "cbProcedure");
    // An empty name stands for every procedure; filter() passes it through runKindFromName, as it
    // does for the outcome below.
    cbProcedure->addItem(QStringLiteral("Все процедуры"), QString());
    for (const RunKind kind : kRunKinds) {
        cbProcedure->addItem(runKindTitle(kind), runKindName(kind));
    }
    cbOutcome = named(new QComboBox(this), "cbOutcome");
    cbOutcome->addItem(QStringLiteral("Любой итог"), QString());
    for (const RunResult result : kRunResults) {
        cbOutcome->addItem(runResultTitle(result), runResultName(result));
    }
    chbSince = named(new QCheckBox(QStringLiteral("с"), this), "chbSince");
    // The dates default to one month back and today; they filter only while their check boxes are
    // ticked.
    dtSince = named(new QDateEdit(QDate::currentDate().addMonths(-1), this), "dtSince");
    chbUntil = named(new QCheckBox(QStringLiteral("по"), this), "chbUntil");
    dtUntil = named(new QDateEdit(QDate::currentDate(), this), "dtUntil");
    for (QDateEdit* date : {dtSince, dtUntil}) {
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    btnRefresh = named(new QPushButton(QStringLiteral("Обновить"), this), "btnRefresh");

    lvRuns = table("lvRuns", historyColumns(), this);
    memRunDetails = named(new QPlainTextEdit(this), "memRunDetails");
    memRunDetails->setReadOnly(true);
    sgPoints = table("sgPoints",
                     {QStringLiteral("Путь"), QStringLiteral("Канал"), QStringLiteral("Вход, мА"), QStringLiteral("КАЛМ, мА"),
                      QStringLiteral("Прибор"), QStringLiteral("Погрешность, %"), QStringLiteral("Допуск, %"),
                      QStringLiteral("Суждение")},
                     this);
    sgCoefficients = table("sgCoefficients", {QStringLiteral("Коэффициент"), QStringLiteral("До"), QStringLiteral("После")},
                           this);
    btnCertificate = named(new QPushButton(QStringLiteral("Сертификат…"), this), "btnCertificate");
    btnExport = named(new QPushButton(QStringLiteral("Экспорт…"), this), "btnExport");
    btnPush = named(new QPushButton(QStringLiteral("Отправить на сервер"), this), "btnPush");
    // Stays disabled until showRun has loaded a run.
    btnCertificate->setEnabled(false);

    auto* filters = new QHBoxLayout;
    filters->addWidget(edSerial);
    for (QWidget* w : std::initializer_list<QWidget*>{cbKind, cbProcedure, cbOutcome, chbSince, dtSince, chbUntil, dtUntil,
                                                      btnRefresh}) {
        filters->addWidget(w);
    }
    auto* details = new QSplitter(Qt::Horizontal, this);
    details->addWidget(memRunDetails);
    details->addWidget(sgPoints);
    details->addWidget(sgCoefficients);
    // The points get most of the width; the details and the coefficients
    // a column each.
    details->setStretchFactor(0, 2);
    details->setStretchFactor(1, 5);
    details->setStretchFactor(2, 1);
    details->setSizes({300, 750, 180});
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(lvRuns);
    split->addWidget(details);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnCertificate);
    buttons->addWidget(btnExport);
    buttons->addStretch();
    buttons->addWidget(btnPush);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    chooseCertificateFile = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Сертификат"), suggested,
                                            QStringLiteral("Документы PDF (*.pdf)"));
    };
    chooseExportFile = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Экспорт журнала"), suggested,
                                            QStringLiteral("Таблицы CSV (*.csv)"));
    };
    connect(btnRefresh, &QPushButton::clicked, this, &HistoryWindow::refresh);
    // currentCellChanged passes the new row first, and the lambda takes only that; a row of -1,
    // when no cell is current, clears the details.
    connect(lvRuns, &QTableWidget::currentCellChanged, this, [this](int row) { showRun(row); });
    connect(btnCertificate, &QPushButton::clicked, this, &HistoryWindow::saveShownCertificate);
    connect(btnExport, &QPushButton::clicked, this, &HistoryWindow::exportRuns);
    connect(btnPush, &QPushButton::clicked, this, &HistoryWindow::pushRuns);
}

HistoryFilter HistoryWindow::filter() const
{
    HistoryFilter f;
    f.serial = edSerial->text().trimmed();
    // The "all devices" entry, whose data is negative, leaves deviceKind unset.
    if (const int kind = cbKind->currentData().toInt(); kind >= 0) {
        f.deviceKind = kind;
    }
    f.procedure = runKindFromName(cbProcedure->currentData().toString());
    f.outcome = runResultFromName(cbOutcome->currentData().toString());
    if (chbSince->isChecked()) {
        f.since = dtSince->date();
    }
    if (chbUntil->isChecked()) {
        f.until = dtUntil->date();
    }
    return f;
}

void HistoryWindow::refresh()
{
    // Cleared first so that a store which cannot be opened leaves an empty list, not the previous
    // rows.
    runs_.clear();
    QString unreadable;
    if (auto store = openConfiguredHistory(settings_, op_)) {
        runs_ = store->list(filter());
        // The error is read even after a successful list; it is shown only after the table has
        // been filled.
        unreadable = store->lastError();
    }
    // Dropping to zero rows first discards every old item before the new rows are made.
    lvRuns->setRowCount(0);
    lvRuns->setRowCount(static_cast<int>(runs_.size()));
    for (int row = 0; row < runs_.size(); ++row) {
        // The id as the command line's table shows it (a unique beginning);
        // the whole id in its tip.
        QStringList cells = historyRow(runs_.at(row));
        // Only the first 8 characters of the id are shown; the whole id is in the cell's tooltip.
        cells[0] = cells.at(0).left(8);
        setRow(lvRuns, row, cells);
        lvRuns->item(row, 0)->setToolTip(runs_.at(row).id);
    }
    fitColumns(lvRuns);
    // The details are set directly, for the first run or, with -1, cleared, instead of waiting for
    // the selection to change.
    showRun(runs_.isEmpty() ? -1 : 0);
    if (!runs_.isEmpty()) {
        lvRuns->selectRow(0);
    }
    if (!unreadable.isEmpty()) {
        op_.showMessage(unreadable, kCaption, MessageIcon::Error);
    }
}

void HistoryWindow::showRun(int row)
{
    // Reset first, so a failed load shows nothing left over from the run shown before.
    shown_.reset();
    QString refused;
    if (row >= 0 && row < runs_.size()) {
        // The store is opened on each call. A run that was listed can still fail to load, and then
        // refused holds the store's error.
        if (auto store = openConfiguredHistory(settings_, op_)) {
            shown_ = store->load(runs_.at(row).id);
            refused = shown_ ? QString() : store->lastError();
        }
    }
    btnCertificate->setEnabled(shown_.has_value());
    // A run that cannot be read whole shows why, and nothing of it.
    memRunDetails->setPlainText(shown_ ? runDetailsText(*shown_).section(QStringLiteral("\nТочки"), 0, 0) : refused);
    sgPoints->setRowCount(0);
    sgCoefficients->setRowCount(0);
    if (!shown_) {
        return;
    }
    sgPoints->setRowCount(static_cast<int>(shown_->points.size()));
    for (int r = 0; r < shown_->points.size(); ++r) {
        const RunPoint& p = shown_->points.at(r);
        setRow(sgPoints, r,
               {p.path, QString::number(p.channel), currentText(p.nominal), currentText(p.calibratorValue),
                readingText(p.deviceValue), errorText(p.error), optionalText(p.admissible), verdictText(p.passed)});
        // Points with no verdict keep the default colour. For the others, the columns from index 5
        // on (error, tolerance and verdict) get green or red.
        if (p.passed) {
            const QColor colour = *p.passed ? kPassedColour : kFailedColour;
            for (int c = 5; c < sgPoints->columnCount(); ++c) {
                sgPoints->item(r, c)->setForeground(colour);
            }
        }
    }
    sgPoints->resizeColumnsToContents();
    // The coefficients table is hidden when the run has none.
    sgCoefficients->setVisible(!shown_->coefficients.isEmpty());
    sgCoefficients->setRowCount(static_cast<int>(shown_->coefficients.size()));
    for (int r = 0; r < shown_->coefficients.size(); ++r) {
        const RunCoefficient& c = shown_->coefficients.at(r);
        setRow(sgCoefficients, r, {c.name, optionalText(c.before), optionalText(c.after)});
    }
    sgCoefficients->resizeColumnsToContents();
}

QString HistoryWindow::chooseFile(const std::function<QString(const QString&)>& choose, const QString& name)
{
    // Without a remembered folder the chooser gets the bare name, so it opens in the working
    // folder.
    if (lastFolder_ == nullptr) {
        return choose(name);
    }
    // The empty fallback means an unset remembered folder also leads to the bare name.
    const QString folder = dialogFolder(*lastFolder_, QString());
    const QString chosen = choose(folder.isEmpty() ? name : QDir(folder).filePath(name));
    // The folder of whatever the chooser returned is recorded.
    rememberDialogFolder(*lastFolder_, chosen);
    return chosen;
}

void HistoryWindow::saveShownCertificate()
{
    if (!shown_) {
        return;
    }
    // The suggested name is the serial number, an underscore and the first 8 characters of the id:
    // serial "A123" with id "0f3c9b2e77…" gives "A123_0f3c9b2e.pdf".
    QString path =
        chooseFile(chooseCertificateFile, shown_->serial + QLatin1Char('_') + shown_->id.left(8) + QStringLiteral(".pdf"));
    if (path.isEmpty()) {
        return;
    }
    // The check ignores case, so "cert.PDF" is kept and "cert" becomes "cert.pdf".
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".pdf");
    }
    if (!saveCertificate(*shown_, path)) {
        op_.showMessage(QStringLiteral("Не удалось записать файл ") + path, QStringLiteral("Сертификат"),
                        MessageIcon::Error);
    }
}

void HistoryWindow::exportRuns()
{
    QString path = chooseFile(chooseExportFile, QStringLiteral("journal.csv"));
    if (path.isEmpty()) {
        return;
    }
    if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        path += QStringLiteral(".csv");
    }
    // This writes runs_, the list as of the last refresh, not one read again with the filters as
    // they stand now.
    if (!writeWholeFile(path, historyCsv(runs_, true))) {
        op_.showMessage(QStringLiteral("Не удалось записать файл ") + path, kCaption, MessageIcon::Error);
    }
}

void HistoryWindow::pushRuns()
{
    // Only a completed push reports its counts and re-reads the list; otherwise nothing more
    // happens here.
    const PushOutcome outcome = pushLocalRuns(settings_, op_);
    if (outcome.done) {
        op_.showMessage(QStringLiteral("Отправлено записей: %1 (уже были на сервере: %2).").arg(outcome.sent).arg(outcome.present),
                        kCaption, MessageIcon::Information);
        refresh();
    }
}

} // namespace velt
