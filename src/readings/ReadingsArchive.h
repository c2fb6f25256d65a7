#pragma once

#include "readings/ArchiveName.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>

class QThread;
#include <atomic>
#include <memory>

namespace velt {

class Operator;

// One row of the text archive: the items in order, each but the last
// followed by 3 - min(length / 8, 3) tabs (columns of three 8-character tab
// stops), ended by CR LF, in Windows-1251.
QByteArray archiveTextRow(const QStringList& items);

// The two header lines of the text archive: the date and time, then "Time"
// and a column title for each input channel and for the device temperature.
QByteArray archiveTextHeader(const QString& dateTime, int channelCount);

// The readings archive: a tab-aligned text file, or a workbook when the name
// ends in ".xls" or ".xlsx". Opened when readings start, one row per
// displayed cycle, closed when they stop. Failures are reported through the
// operator with the questions of the readings page.
//
// A workbook is written in parts of at most workbookPartRows rows, well
// below what a sheet holds: the chosen file is the first part, the next
// ones are "<name>_2.xlsx", "<name>_3.xlsx"… beside it, each with the
// header rows. Only the current part is kept in memory and saved: it is
// rewritten whole, in one step, at most every workbookSaveIntervalMs, and a
// finished part is saved a last time (in the background, so a row never
// waits for a save); every row also goes at once to the part's journal
// ("<part>.journal", tab-separated UTF-8), removed after the part's last
// save. A crash thus loses at most the last interval of rows in the
// workbook, none in the journal, and never leaves half a workbook.
class ReadingsArchive {
public:
    explicit ReadingsArchive(Operator& op);
    ~ReadingsArchive();
    ReadingsArchive(const ReadingsArchive&) = delete;
    ReadingsArchive& operator=(const ReadingsArchive&) = delete;

    // PrepareReadingsFile: picks the file (see archiveTarget), asks before
    // replacing one, and writes the header. False when readings must not
    // start (after saying why).
    bool open(const QString& typedPath, bool addDate, int channelCount, const QDateTime& now,
              const QLocale& locale = QLocale());

    // One cycle's row. False when a write failed and the person chose to
    // stop the readings.
    bool writeRow(const QStringList& items);

    // Saves the workbook a last time and removes its journal once that save
    // worked. Safe on any thread while no row is being written: the readings
    // worker runs it before it ends, so a long workbook never holds up the
    // window. Does nothing for a text archive or when already done.
    void finishWorkbook();

    // Closes the text file, or finishes the workbook (when not yet done) and
    // says when its last save failed.
    void close();

    bool isOpen() const { return open_; }
    const ArchiveTarget& target() const { return target_; }

    static constexpr int kWorkbookSaveIntervalMs = 60000;
    void setWorkbookSaveInterval(int ms) { workbookSaveIntervalMs_ = ms; }
    // About 2.8 hours of readings at 0.1 s; a sheet holds 1,048,576 rows.
    static constexpr int kWorkbookPartRows = 100000;
    void setWorkbookPartRows(int rows) { workbookPartRows_ = rows; }
    // The parts written so far, the current one last (the chosen file alone
    // for a text archive).
    QStringList partPaths() const;
    // Rows of the current workbook part held in memory, the header rows included.
    qsizetype heldRows() const;
    // How long the saves of the workbook took, ms, oldest first (taken
    // away by the call): the interval saves and a part's last save.
    QList<double> takeSaveTimes();
    // Waits for a workbook save in the background to end.
    void waitForWorkbookSave();
    // The thread the last finishing save of a workbook ran on (nothing before one).
    QThread* finishThread() const { return finishThread_.load(); }

private:
    bool openText(int channelCount, const QString& dateTime);
    bool openWorkbook(const QString& dateTime, const QLocale& locale);
    bool writeWorkbookRow(const QStringList& items);
    // Starts the part at path: its header saved as a workbook, its journal opened.
    bool startPart(const QString& path);
    // Ends the current part (its last save in the background) and starts the next.
    bool nextPart();

    Operator& op_;
    ArchiveTarget target_{};
    bool open_ = false;
    QFile file_;
    struct Workbook;
    std::unique_ptr<Workbook> workbook_;
    int workbookSaveIntervalMs_ = kWorkbookSaveIntervalMs;
    int workbookPartRows_ = kWorkbookPartRows;
    std::atomic<QThread*> finishThread_{nullptr};
    struct SaveTimes;
    std::shared_ptr<SaveTimes> saveTimes_;
};

} // namespace velt
