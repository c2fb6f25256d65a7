/*
 * Writes the readings archive either as a text file, one tab-padded row per cycle, or as a
 * workbook split into parts. For a workbook, each part's rows, header included, stay in memory;
 * every row is also appended to a journal file beside the part, and the whole part is rewritten in
 * the background once the save interval has passed. When a part holds workbookPartRows_ data rows,
 * its last save runs on another thread while a new numbered part starts. close waits for every
 * save, writes the current part once more and removes its journal when that worked.
 */
#include "readings/ReadingsArchive.h"

#include "readings/WorkbookFile.h"

#include "shell/DateTimeLocale.h"
#include "shell/Operator.h"
#include "shell/TextCodec.h"

#include <QDir>
#include <QFileInfo>

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <future>
#include <mutex>
#include <utility>
#include <optional>

namespace velt {

namespace {

const QString kCreateCaption = QStringLiteral("Создание файла");
const QString kWorkbookCaption = QStringLiteral("Установка связи с Microsoft Excel");
// A column takes at most three tab stops of eight characters each.
constexpr int kTabStopsPerColumn = 3;
constexpr int kTabWidth = 8;

} // namespace

// The current part's rows stay in memory and are written out whole; its
// journal holds every row the moment it is written.
struct ReadingsArchive::Workbook {
    // The two header rows, copied to the start of every part.
    QList<QStringList> header;
    QList<QStringList> rows; // the current part's, header included
    QLocale locale;
    QString partPath;
    // Every part path in order, the first being the target path itself.
    QStringList parts;
    QFile journal;
    QElapsedTimer sinceSave;
    std::future<QString> saving; // the error of a save in the background, empty when it worked
    // The last save of the part before, which removes its journal once it worked.
    std::future<QString> finishing;
    bool failureReported = false;
    // Empty until finishWorkbook runs; true only when the last part and the part before it were
    // both saved.
    std::optional<bool> finallySaved; // set by the last save
};

// Held through a shared pointer so save tasks still running can add their times after the archive
// has moved on.
struct ReadingsArchive::SaveTimes {
    std::mutex mutex;
    QList<double> ms;
    void add(const QElapsedTimer& clock)
    {
        const std::lock_guard lock(mutex);
        ms.append(double(clock.nsecsElapsed()) / 1e6);
    }
};

namespace {

// "<folder>/<name>_<n>.<suffix>" for part n of the workbook at path.
QString partPath(const QString& path, int n)
{
    const QFileInfo info(path);
    // Example: "/data/log.xlsx" with n = 2 gives "/data/log_2.xlsx".
    return info.dir().filePath(info.completeBaseName() + QLatin1Char('_') + QString::number(n) + QLatin1Char('.') +
                               info.suffix());
}

QByteArray journalLine(const QStringList& row)
{
    // Journal rows are tab-joined UTF-8 lines, unlike the text archive's padded rows.
    return (row.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8();
}

// A part's last save; its journal goes once the workbook holds every row.
QString finishPart(const QString& path, const QList<QStringList>& rows, const QLocale& locale)
{
    QString error;
    if (writeWorkbookFile(path, rows, locale, &error)) {
        // The journal stays when the save failed, so the rows survive in it.
        QFile::remove(path + QStringLiteral(".journal"));
    }
    return error;
}

} // namespace

QByteArray archiveTextRow(const QStringList& items)
{
    QString row;
    for (qsizetype i = 0; i < items.size(); ++i) {
        row += items[i];
        if (i + 1 < items.size()) {
            // The padding keeps columns aligned: an item of 4 characters gets 3 tabs, one of 17
            // gets 1, one of 24 or more gets none; the last item gets none and the row ends in
            // CRLF.
            const qsizetype stops = std::min<qsizetype>(items[i].size() / kTabWidth, kTabStopsPerColumn);
            row += QString(kTabStopsPerColumn - stops, QLatin1Char('\t'));
        }
    }
    return toCp1251(row + QStringLiteral("\r\n"));
}

QByteArray archiveTextHeader(const QString& dateTime, int channelCount)
{
    // Each title after Time follows three tabs, the padding a short item gets in archiveTextRow.
    QString titles = QStringLiteral("Time");
    for (int channel = 1; channel <= channelCount; ++channel) {
        titles += QStringLiteral("\t\t\tКанал ") + QString::number(channel);
    }
    titles += QStringLiteral("\t\t\tTdevice");
    return toCp1251(dateTime + QStringLiteral("\r\n") + titles + QStringLiteral("\r\n"));
}

ReadingsArchive::ReadingsArchive(Operator& op) : op_(op), saveTimes_(std::make_shared<SaveTimes>()) {}

QList<double> ReadingsArchive::takeSaveTimes()
{
    const std::lock_guard lock(saveTimes_->mutex);
    // The list is swapped for an empty one under the lock, so each time is returned once.
    return std::exchange(saveTimes_->ms, {});
}

ReadingsArchive::~ReadingsArchive()
{
    close();
}

bool ReadingsArchive::open(const QString& typedPath, bool addDate, int channelCount, const QDateTime& now,
                           const QLocale& locale)
{
    // A file or workbook still open from before is closed first.
    close();
    // The file name and header date use dateTimeLocale(); the locale argument goes only to the
    // workbook.
    const auto target =
        archiveTarget(typedPath, addDate, now, dateTimeLocale(), [](const QString& path) { return QFileInfo::exists(path); });
    if (!target) {
        op_.showMessage(QStringLiteral("Все имена файла архива заняты."), kCreateCaption, MessageIcon::Error);
        return false;
    }
    target_ = *target;
    // With addDate the chosen name did not exist when archiveTarget checked, so the question comes
    // up for a name used without the date.
    if (QFileInfo::exists(target_.path) &&
        !op_.askYesNo(QStringLiteral("Указанный файл существует. Заменить?"), kCreateCaption, MessageIcon::Question)) {
        return false;
    }
    const QString dateTime = localDateTimeText(now, dateTimeLocale());
    open_ = target_.spreadsheet ? openWorkbook(dateTime, locale) : openText(channelCount, dateTime);
    return open_;
}

bool ReadingsArchive::openText(int channelCount, const QString& dateTime)
{
    file_.setFileName(target_.path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        op_.showMessage(file_.errorString(), kCreateCaption, MessageIcon::Error);
        return false;
    }
    const QByteArray header = archiveTextHeader(dateTime, channelCount);
    // A short write or a failed flush closes the file, and the archive stays unopened.
    if (file_.write(header) != header.size() || !file_.flush()) {
        op_.showMessage(file_.errorString(), QStringLiteral("Запись заголовка в файл"), MessageIcon::Error);
        file_.close();
        return false;
    }
    return true;
}

bool ReadingsArchive::openWorkbook(const QString& dateTime, const QLocale& locale)
{
    QFile existing(target_.path);
    // The old workbook is removed first; if that fails, nothing is created.
    if (existing.exists() && !existing.remove()) {
        op_.showMessage(existing.errorString(), QStringLiteral("Замена файла"), MessageIcon::Error);
        return false;
    }
    auto workbook = std::make_unique<Workbook>();
    workbook->locale = locale;
    workbook->header = {{QStringLiteral("Date: ") + dateTime},
                        {QStringLiteral("Time"), QStringLiteral("I"), QStringLiteral("Tdevice")}};
    workbook_ = std::move(workbook);
    // On failure the workbook is dropped, so writeRow never uses a half-started one.
    if (!startPart(target_.path)) {
        workbook_.reset();
        op_.showMessage(QStringLiteral("Не удалось открыть книгу"), kWorkbookCaption, MessageIcon::Error);
        return false;
    }
    return true;
}

bool ReadingsArchive::startPart(const QString& path)
{
    Workbook& book = *workbook_;
    book.partPath = path;
    book.parts.append(path);
    book.rows = book.header;
    // The header is saved at once: the path holds a workbook from the start,
    // and a folder that cannot take one is found now, not at the end.
    QString error;
    book.journal.setFileName(path + QStringLiteral(".journal"));
    // The journal is opened only after the header was saved.
    if (!writeWorkbookFile(path, book.rows, book.locale, &error) ||
        !book.journal.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    for (const QStringList& row : book.rows) {
        book.journal.write(journalLine(row));
    }
    book.journal.flush();
    book.sinceSave.start();
    return true;
}

bool ReadingsArchive::nextPart()
{
    Workbook& book = *workbook_;
    // One save at a time: the earlier ones end before the part is handed over.
    if (book.saving.valid()) {
        // The periodic save's result is dropped here; only the final save of the part before
        // counts toward failure.
        book.saving.get();
    }
    bool failed = false;
    if (book.finishing.valid()) {
        failed = !book.finishing.get().isEmpty();
    }
    book.journal.close();
    // The task is kept until the next part ends: the rows it was given go
    // when its save ends, not with it.
    book.finishing = std::async(std::launch::async, [path = book.partPath, rows = std::move(book.rows),
                                                     locale = book.locale, times = saveTimes_]() mutable {
        const QList<QStringList> partRows = std::move(rows);
        QElapsedTimer clock;
        clock.start();
        QString error = finishPart(path, partRows, locale);
        times->add(clock);
        return error;
    });
    book.rows.clear();
    // A name already taken is not replaced: the next free one is used.
    int n = static_cast<int>(book.parts.size()) + 1;
    while (QFileInfo::exists(partPath(target_.path, n))) {
        ++n;
    }
    // A failed save of the part before still starts the new part, but makes the call report
    // failure.
    return startPart(partPath(target_.path, n)) && !failed;
}

QStringList ReadingsArchive::partPaths() const
{
    // A text archive has just its one path.
    return workbook_ ? workbook_->parts : QStringList{target_.path};
}

qsizetype ReadingsArchive::heldRows() const
{
    return workbook_ ? workbook_->rows.size() : 0;
}

bool ReadingsArchive::writeWorkbookRow(const QStringList& items)
{
    Workbook& book = *workbook_;
    bool failed = false;
    // Data rows are counted without the header: with workbookPartRows_ = 3 and two header rows,
    // the fourth row finds 5 - 2 = 3 and starts a new part first.
    if (book.rows.size() - book.header.size() >= workbookPartRows_) {
        failed = !nextPart();
    }
    book.rows.append(items);
    const QByteArray line = journalLine(items);
    // The journal is written and flushed on every row, so rows not yet in a saved workbook are
    // still on disk.
    failed = book.journal.write(line) != line.size() || !book.journal.flush() || failed;
    // A finished background save is collected without blocking; get leaves the future invalid, so
    // a new save may start.
    if (book.saving.valid() && book.saving.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
        failed = !book.saving.get().isEmpty() || failed;
    }
    if (!book.saving.valid() && book.sinceSave.elapsed() >= workbookSaveIntervalMs_) {
        book.sinceSave.restart();
        // The task gets a copy of the rows, since the part keeps growing while it saves.
        book.saving = std::async(std::launch::async, [path = book.partPath, rows = book.rows, locale = book.locale,
                                                      times = saveTimes_]() mutable {
            const QList<QStringList> partRows = std::move(rows);
            QElapsedTimer clock;
            clock.start();
            QString error;
            writeWorkbookFile(path, partRows, locale, &error);
            times->add(clock);
            return error;
        });
    }
    if (!failed) {
        return true;
    }
    // Once a failure was put to the operator, close shows no second message for the same archive.
    book.failureReported = true;
    // Returns false when the operator chooses to stop recording, true to go on.
    return !op_.askYesNo(QStringLiteral("Не удалось сохранить данные в файл Excel.\r\nПрекратить запись?"),
                         kWorkbookCaption, MessageIcon::Question);
}

void ReadingsArchive::waitForWorkbookSave()
{
    if (workbook_ && workbook_->saving.valid()) {
        workbook_->saving.wait();
    }
    if (workbook_ && workbook_->finishing.valid()) {
        workbook_->finishing.wait();
    }
}

bool ReadingsArchive::writeRow(const QStringList& items)
{
    if (!open_) {
        // Without an open archive nothing is written and the call returns true.
        return true;
    }
    if (workbook_) {
        return writeWorkbookRow(items);
    }
    const QByteArray row = archiveTextRow(items);
    if (file_.write(row) == row.size() && file_.flush()) {
        return true;
    }
    return !op_.askYesNo(file_.errorString() + QStringLiteral("\r\nЗавершить измерение?"),
                         QStringLiteral("Запись данных в файл"), MessageIcon::Question);
}

void ReadingsArchive::finishWorkbook()
{
    // A second call after the last save does nothing.
    if (!workbook_ || workbook_->finallySaved) {
        return;
    }
    Workbook& book = *workbook_;
    finishThread_ = QThread::currentThread();
    if (book.saving.valid()) {
        book.saving.get();
    }
    bool earlierSaved = true;
    if (book.finishing.valid()) {
        earlierSaved = book.finishing.get().isEmpty();
    }
    QString error;
    const bool saved = writeWorkbookFile(book.partPath, book.rows, book.locale, &error);
    book.journal.close();
    if (saved) {
        book.journal.remove();
    }
    // finallySaved is always set by the time this returns, so close may read its value.
    book.finallySaved = saved && earlierSaved;
}

void ReadingsArchive::close()
{
    if (file_.isOpen()) {
        file_.close();
    }
    if (workbook_) {
        finishWorkbook();
        // The closing error is shown only when the operator was not already asked about a failed
        // save.
        if (!*workbook_->finallySaved && !workbook_->failureReported) {
            op_.showMessage(QStringLiteral("Ошибка закрытия Excel"), kWorkbookCaption, MessageIcon::Error);
        }
        workbook_.reset();
    }
    open_ = false;
}

} // namespace velt
