#include "readings/WorkbookFile.h"

#include "shell/FileWrite.h"

#include <QFile>

#include <cmath>
#include <optional>
#include <xlsxwriter.h>

namespace velt {

namespace {

std::optional<double> numberIn(const QString& text, const QLocale& locale)
{
    bool ok = false;
    double value = text.toDouble(&ok);
    if (!ok) {
        value = locale.toDouble(text, &ok);
    }
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

bool writeWorkbookFile(const QString& path, const QList<QStringList>& rows, const QLocale& locale, QString* error)
{
    // The library opens its output by name: it writes a scratch file, which
    // replaces the old workbook only once it is complete.
    QString bookError;
    const auto writeBook = [&](const QString& scratch) {
        // Rows go to the file as they are written, strings inline: a save
        // holds one row of cells at a time, not a second copy of the part.
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook* book = workbook_new_opt(QFile::encodeName(scratch).constData(), &options);
        lxw_worksheet* sheet = book != nullptr ? workbook_add_worksheet(book, nullptr) : nullptr;
        if (sheet == nullptr) {
            bookError = QStringLiteral("Не удалось открыть книгу");
            if (book != nullptr) {
                workbook_close(book);
            }
            return false;
        }
        lxw_error written = LXW_NO_ERROR;
        for (qsizetype r = 0; r < rows.size() && written == LXW_NO_ERROR; ++r) {
            const QStringList& row = rows[r];
            for (qsizetype c = 0; c < row.size() && written == LXW_NO_ERROR; ++c) {
                const auto row_ = static_cast<lxw_row_t>(r);
                const auto column = static_cast<lxw_col_t>(c);
                if (const auto number = numberIn(row[c], locale)) {
                    written = worksheet_write_number(sheet, row_, column, *number, nullptr);
                } else {
                    written = worksheet_write_string(sheet, row_, column, row[c].toUtf8().constData(), nullptr);
                }
            }
        }
        const lxw_error closed = workbook_close(book);
        if (written != LXW_NO_ERROR || closed != LXW_NO_ERROR) {
            bookError = QString::fromUtf8(lxw_strerror(written != LXW_NO_ERROR ? written : closed));
            return false;
        }
        return true;
    };
    QString saveError;
    if (writeWholeFileThrough(path, writeBook, &saveError)) {
        return true;
    }
    *error = bookError.isEmpty() ? saveError : bookError;
    return false;
}

} // namespace velt
