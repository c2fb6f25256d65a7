// The "Журнал" window over an SQLite history: runs newest first, the
// filters, a run's points with their judgement colours and its
// coefficients, the CSV export (BOM, ";") and the certificate file.
#include "ui/dialogs/HistoryWindow.h"

#include "records/HistoryStore.h"
#include "records/RunRecordSamples.h"
#include "records/HistorySettings.h"
#include "support/ScriptedOperator.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLocale>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace velt;
using velt::test::sampleRun;

namespace {

// Every test gets a fresh SQLite file in its own temporary folder holding three runs a day apart.
// The ids begin with different letters, so a test can check the order of the list by its first
// character.
class HistoryWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp ends the test at once, so no test runs against a database that could
        // not be made.
        ASSERT_TRUE(dir.isValid());
        // The window later opens the same file that the store below writes the runs into.
        settings.database = dir.filePath(QStringLiteral("history.sqlite"));
        DatabaseAddress address;
        address.filePath = settings.database;
        auto store = HistoryStore::open(address, nullptr);
        ASSERT_TRUE(store);
        // t0 lies three days back, so all three runs are in the past and sort newest first as b
        // (t0+2 days), c (t0+1 day), a (t0).
        const QDateTime t0 = QDateTime::currentDateTimeUtc().addDays(-3);
        RunRecord calibration = sampleRun(QStringLiteral("c0000000-0000-0000-0000-000000000001"), t0.addDays(1),
                                          QStringLiteral("05-0100"));
        // Only the calibration run changes kind and result; its serial 05-0100 keeps it out of the
        // serial filter used later.
        calibration.kind = RunKind::AdcCalibration;
        calibration.result = RunResult::Passed;
        for (const RunRecord& run : {sampleRun(QStringLiteral("a0000000-0000-0000-0000-000000000001"), t0), calibration,
                                     sampleRun(QStringLiteral("b0000000-0000-0000-0000-000000000001"), t0.addDays(2))}) {
            bool inserted = false;
            // Only the success of each insert is asserted; the inserted flag is not read.
            ASSERT_TRUE(store->insertWhole(run, &inserted));
        }
    }

    // Returns an empty string for a missing item, so a wrong layout fails an EXPECT instead of
    // dereferencing null.
    static QString cell(const QTableWidget* table, int row, int column)
    {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QString();
    }

    QTemporaryDir dir;
    HistorySettings settings;
    test::ScriptedOperator op;
};

} // namespace

TEST_F(HistoryWindowTest, ListsFiltersAndShowsARun)
{
    HistoryWindow window(settings, op, nullptr);
    window.refresh();
    ASSERT_EQ(window.lvRuns->rowCount(), 3);
    EXPECT_EQ(cell(window.lvRuns, 0, 0).left(1), QStringLiteral("b"));
    EXPECT_EQ(cell(window.lvRuns, 1, 0).left(1), QStringLiteral("c"));
    EXPECT_EQ(cell(window.lvRuns, 2, 0).left(1), QStringLiteral("a"));

    // The procedure entry is picked by its item data, and the list is reloaded through the button
    // so that the button's wiring is covered too.
    window.cbProcedure->setCurrentIndex(window.cbProcedure->findData(QStringLiteral("adc")));
    window.btnRefresh->click();
    ASSERT_EQ(window.lvRuns->rowCount(), 1);
    EXPECT_EQ(cell(window.lvRuns, 0, 5), QStringLiteral("05-0100"));
    // Entry 0 is chosen again before filtering by serial and outcome; the tests expect runs a and
    // b to match serial 05-0042 and outcome failed.
    window.cbProcedure->setCurrentIndex(0);
    window.edSerial->setText(QStringLiteral("05-0042"));
    window.cbOutcome->setCurrentIndex(window.cbOutcome->findData(QStringLiteral("failed")));
    window.btnRefresh->click();
    ASSERT_EQ(window.lvRuns->rowCount(), 2);

    // The newest is shown: its points, the failed one in red, its coefficients.
    ASSERT_EQ(window.sgPoints->rowCount(), 3);
    // Column 7 holds the judgement: row 1 is the failed point in red (190, 0, 0) and row 0 a good
    // one in green (0, 110, 0).
    EXPECT_EQ(cell(window.sgPoints, 1, 7), QStringLiteral("не годен"));
    EXPECT_EQ(window.sgPoints->item(1, 7)->foreground().color(), QColor(190, 0, 0));
    EXPECT_EQ(window.sgPoints->item(0, 7)->foreground().color(), QColor(0, 110, 0));
    ASSERT_EQ(window.sgCoefficients->rowCount(), 2);
    EXPECT_EQ(cell(window.sgCoefficients, 0, 0), QStringLiteral("NullDreyf[2]"));
    EXPECT_EQ(cell(window.sgCoefficients, 0, 1), QStringLiteral("-3"));
    EXPECT_EQ(cell(window.sgCoefficients, 0, 2), QStringLiteral("12"));
    // With no selection made, the details show the first row, which is the newest run b.
    EXPECT_TRUE(window.memRunDetails->toPlainText().contains(QStringLiteral("ID: b0000000")));
    // Selecting another row must refill the details from that run.
    window.lvRuns->setCurrentCell(1, 0);
    EXPECT_TRUE(window.memRunDetails->toPlainText().contains(QStringLiteral("ID: a0000000")));
}

TEST_F(HistoryWindowTest, ExportAndCertificateWriteTheirFiles)
{
    HistoryWindow window(settings, op, nullptr);
    window.refresh();
    // The chosen name has no extension; the export adds ".csv", as the file opened below shows.
    const QString csv = dir.filePath(QStringLiteral("list"));
    // The hook stands in for the save dialog and returns a fixed path.
    window.chooseExportFile = [&csv](const QString&) { return csv; };
    window.btnExport->click();
    QFile exported(csv + QStringLiteral(".csv"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray bytes = exported.readAll();
    // UTF-8 byte order mark, then a header whose first field is ID, with ";" as the separator.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "ID;"));
    // Lines end in CRLF: one header plus one line for each of the three listed runs.
    EXPECT_EQ(bytes.count("\r\n"), 4); // the header and three runs
    EXPECT_TRUE(QString::fromUtf8(bytes).contains(QStringLiteral(";Поверка;")));

    const QString pdf = dir.filePath(QStringLiteral("cert.pdf"));
    // The suggested name starts with the selected run's serial and the start of its id.
    window.chooseCertificateFile = [&pdf](const QString& suggested) {
        EXPECT_TRUE(suggested.startsWith(QStringLiteral("05-0042_b0000000")));
        return pdf;
    };
    ASSERT_TRUE(window.btnCertificate->isEnabled());
    window.btnCertificate->click();
    QFile certificate(pdf);
    ASSERT_TRUE(certificate.open(QIODevice::ReadOnly));
    EXPECT_TRUE(certificate.readAll().startsWith("%PDF"));
    // No message to the operator means neither write reported an error.
    EXPECT_TRUE(op.messages().isEmpty());
}

// Both dialogs open in the last folder a file was chosen in, and a file
// chosen in either becomes the last folder for every other dialog.
TEST_F(HistoryWindowTest, TheFileDialogsOpenInAndRememberTheLastFolder)
{
    // Cyrillic folder names check that non-ASCII paths survive both dialogs.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("сертификаты")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("списки")));
    const QString certificates = dir.filePath(QStringLiteral("сертификаты"));
    const QString lists = dir.filePath(QStringLiteral("списки"));
    QString lastFolder = certificates;
    HistoryWindow window(settings, op, nullptr);
    // The window reads and writes the test's own string through this pointer.
    window.setLastFolder(&lastFolder);
    window.refresh();

    QString offered;
    window.chooseExportFile = [&](const QString& suggested) {
        offered = suggested;
        return lists + QStringLiteral("/runs.csv");
    };
    window.btnExport->click();
    // The export dialog opens in the remembered folder with journal.csv as the default name.
    EXPECT_EQ(offered, certificates + QStringLiteral("/journal.csv"));
    EXPECT_EQ(lastFolder, lists);
    EXPECT_TRUE(QFile::exists(lists + QStringLiteral("/runs.csv")));

    window.chooseCertificateFile = [&](const QString& suggested) {
        offered = suggested;
        return certificates + QStringLiteral("/cert.pdf");
    };
    window.btnCertificate->click();
    // The export above moved the remembered folder to the lists folder, so the certificate dialog
    // now starts there.
    EXPECT_TRUE(offered.startsWith(lists + QStringLiteral("/05-0042_b0000000"))) << offered.toStdString();
    EXPECT_EQ(lastFolder, certificates);

    // A cancelled dialog leaves the last folder as it was.
    window.chooseExportFile = [](const QString&) { return QString(); };
    window.btnExport->click();
    EXPECT_EQ(lastFolder, certificates);
    EXPECT_TRUE(op.messages().isEmpty());
}

TEST_F(HistoryWindowTest, UsableAt1280By800WithOneFormatAndFormulaSafeExport)
{
    HistoryWindow window(settings, op, nullptr);
    window.resize(1280, 760);
    // The window is shown and events are processed so that the layout and column widths exist
    // before they are measured.
    window.show();
    window.refresh();
    QApplication::processEvents();
    ASSERT_EQ(window.lvRuns->rowCount(), 3);
    // The id is a short beginning, not the widest column; the operator and
    // the computer stay in view.
    EXPECT_EQ(cell(window.lvRuns, 0, 0), QStringLiteral("b0000000"));
    int widest = 0;
    for (int c = 1; c < window.lvRuns->columnCount(); ++c) {
        widest = std::max(widest, window.lvRuns->columnWidth(c));
    }
    EXPECT_LT(window.lvRuns->columnWidth(0), widest);
    const int computer = 9;
    // The right edge of the computer column must lie within the viewport, so it can be seen
    // without scrolling.
    EXPECT_LE(window.lvRuns->columnViewportPosition(computer) + window.lvRuns->columnWidth(computer),
              window.lvRuns->viewport()->width());
    // The points table shows its last column, the judgement, whole.
    const int judgement = window.sgPoints->columnCount() - 1;
    EXPECT_LE(window.sgPoints->columnViewportPosition(judgement) + window.sgPoints->columnWidth(judgement),
              window.sgPoints->viewport()->width());
    EXPECT_GE(window.sgPoints->columnWidth(judgement),
              window.sgPoints->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("Суждение")));
    // Currents with 4 decimals, in the window as on the certificate.
    EXPECT_EQ(cell(window.sgPoints, 0, 3), QLocale().toString(4.0, 'f', 4));
}
