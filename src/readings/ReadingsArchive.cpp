#include "readings/ReadingsArchive.h"

#include "shell/Operator.h"
#include "shell/TextCodec.h"

#include <QFileInfo>

#include <algorithm>
#include <xlsxwriter.h>

namespace velt {

namespace {

const QString kCreateCaption = QStringLiteral("Создание файла");
const QString kWorkbookCaption = QStringLiteral("Установка связи с Microsoft Excel");
constexpr int kTabStopsPerColumn = 3;
constexpr int kTabWidth = 8;

} // namespace

// The workbook stays in memory until the archive is closed; the library
// writes the file then.
struct ReadingsArchive::Workbook {
    lxw_workbook* book = nullptr;
    lxw_worksheet* sheet = nullptr;
    lxw_row_t nextRow = 0; // the row to fill next: the two header rows, then one a cycle
    bool failureReported = false;
};

QByteArray archiveTextRow(const QStringList& items)
{
    QString row;
    for (qsizetype i = 0; i < items.size(); ++i) {
        row += items[i];
        if (i + 1 < items.size()) {
            const qsizetype stops = std::min<qsizetype>(items[i].size() / kTabWidth, kTabStopsPerColumn);
            row += QString(kTabStopsPerColumn - stops, QLatin1Char('\t'));
        }
    }
    return toCp1251(row + QStringLiteral("\r\n"));
}

QByteArray archiveTextHeader(const QString& dateTime, int channelCount)
{
    QString titles = QStringLiteral("Time");
    for (int channel = 1; channel <= channelCount; ++channel) {
        titles += QStringLiteral("\t\t\tКанал ") + QString::number(channel);
    }
    titles += QStringLiteral("\t\t\tTdevice");
    return toCp1251(dateTime + QStringLiteral("\r\n") + titles + QStringLiteral("\r\n"));
}

ReadingsArchive::ReadingsArchive(Operator& op) : op_(op) {}

ReadingsArchive::~ReadingsArchive()
{
    close();
}

bool ReadingsArchive::open(const QString& typedPath, bool addDate, int channelCount, const QDateTime& now,
                           const QLocale& locale)
{
    close();
    const auto target =
        archiveTarget(typedPath, addDate, now, locale, [](const QString& path) { return QFileInfo::exists(path); });
    if (!target) {
        op_.showMessage(QStringLiteral("Все имена файла архива заняты."), kCreateCaption, MessageIcon::Error);
        return false;
    }
    target_ = *target;
    if (QFileInfo::exists(target_.path) &&
        !op_.askYesNo(QStringLiteral("Указанный файл существует. Заменить?"), kCreateCaption, MessageIcon::Question)) {
        return false;
    }
    const QString dateTime = localDateTimeText(now, locale);
    open_ = target_.spreadsheet ? openWorkbook(dateTime) : openText(channelCount, dateTime);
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
    if (file_.write(header) != header.size() || !file_.flush()) {
        op_.showMessage(file_.errorString(), QStringLiteral("Запись заголовка в файл"), MessageIcon::Error);
        file_.close();
        return false;
    }
    return true;
}

bool ReadingsArchive::openWorkbook(const QString& dateTime)
{
    QFile existing(target_.path);
    if (existing.exists() && !existing.remove()) {
        op_.showMessage(existing.errorString(), QStringLiteral("Замена файла"), MessageIcon::Error);
        return false;
    }
    // The library writes the file only when the archive closes: find out now
    // whether it can be written, not after hours of readings.
    QFile probe(target_.path);
    if (!probe.open(QIODevice::WriteOnly)) {
        op_.showMessage(QStringLiteral("Не удалось открыть книгу"), kWorkbookCaption, MessageIcon::Error);
        return false;
    }
    probe.close();
    auto workbook = std::make_unique<Workbook>();
    workbook->book = workbook_new(QFile::encodeName(target_.path).constData());
    if (workbook->book == nullptr) {
        op_.showMessage(QStringLiteral("Не удалось открыть книгу"), kWorkbookCaption, MessageIcon::Error);
        return false;
    }
    workbook->sheet = workbook_add_worksheet(workbook->book, nullptr);
    if (workbook->sheet == nullptr) {
        workbook_close(workbook->book);
        op_.showMessage(QStringLiteral("Не удалось открыть лист"), kWorkbookCaption, MessageIcon::Error);
        return false;
    }
    workbook_ = std::move(workbook);
    const QStringList titles{QStringLiteral("Date: ") + dateTime};
    if (!writeWorkbookRow(titles) ||
        !writeWorkbookRow({QStringLiteral("Time"), QStringLiteral("I"), QStringLiteral("Tdevice")})) {
        // The header's cells failed and the person chose to stop.
        close();
        return false;
    }
    return true;
}

bool ReadingsArchive::writeWorkbookRow(const QStringList& items)
{
    Workbook& book = *workbook_;
    const lxw_row_t row = book.nextRow++;
    for (qsizetype column = 0; column < items.size(); ++column) {
        const lxw_error error = worksheet_write_string(book.sheet, row, static_cast<lxw_col_t>(column),
                                                       items[column].toUtf8().constData(), nullptr);
        if (error != LXW_NO_ERROR) {
            book.failureReported = true;
            // The rest of the row is skipped whatever the answer.
            return !op_.askYesNo(QStringLiteral("Не удалось сохранить данные в файл Excel.\r\nПрекратить запись?"),
                                 kWorkbookCaption, MessageIcon::Question);
        }
    }
    return true;
}

bool ReadingsArchive::writeRow(const QStringList& items)
{
    if (!open_) {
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

void ReadingsArchive::close()
{
    if (file_.isOpen()) {
        file_.close();
    }
    if (workbook_) {
        const bool reported = workbook_->failureReported;
        if (workbook_close(workbook_->book) != LXW_NO_ERROR && !reported) {
            op_.showMessage(QStringLiteral("Ошибка закрытия Excel"), kWorkbookCaption, MessageIcon::Error);
        }
        workbook_.reset();
    }
    open_ = false;
}

} // namespace velt
