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
// A workbook is rewritten whole, in one step, at most every
// workbookSaveIntervalMs and when the archive closes (in the background, so
// a row never waits for it); every row also goes at once to a journal beside
// it ("<name>.journal", tab-separated UTF-8), removed after the last save.
// A crash thus loses at most the last interval of rows in the workbook, none
// in the journal, and never leaves half a workbook at the chosen path.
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
    // Waits for a workbook save in the background to end.
    void waitForWorkbookSave();
    // The thread the last finishing save of a workbook ran on (nothing before one).
    QThread* finishThread() const { return finishThread_.load(); }

private:
    bool openText(int channelCount, const QString& dateTime);
    bool openWorkbook(const QString& dateTime, const QLocale& locale);
    bool writeWorkbookRow(const QStringList& items);

    Operator& op_;
    ArchiveTarget target_{};
    bool open_ = false;
    QFile file_;
    struct Workbook;
    std::unique_ptr<Workbook> workbook_;
    int workbookSaveIntervalMs_ = kWorkbookSaveIntervalMs;
    std::atomic<QThread*> finishThread_{nullptr};
};

} // namespace velt
