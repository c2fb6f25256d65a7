#include "readings/WorkbookFile.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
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
    const QString partial = path + QStringLiteral(".part");
    // The library prints its own line on stderr when it cannot create the
    // file: a file that cannot be created is found here first, quietly.
    {
        QFile probe(partial);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error = probe.errorString();
            return false;
        }
    }
    lxw_workbook* book = workbook_new(QFile::encodeName(partial).constData());
    lxw_worksheet* sheet = book != nullptr ? workbook_add_worksheet(book, nullptr) : nullptr;
    if (sheet == nullptr) {
        *error = QStringLiteral("Не удалось открыть книгу");
        if (book != nullptr) {
            workbook_close(book);
        }
        QFile::remove(partial);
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
        *error = QString::fromUtf8(lxw_strerror(written != LXW_NO_ERROR ? written : closed));
        QFile::remove(partial);
        return false;
    }
    // rename() replaces the old workbook in one step.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(path).constData()) != 0) {
        *error = QStringLiteral("Не удалось заменить файл ") + path;
        QFile::remove(partial);
        return false;
    }
    return true;
}

} // namespace velt
