// The certificate's pages as a reader gets them (pdftotext, page by page):
// wherever the table of points ends on a page, the conclusion, the run's
// message and the signature lines stay together on one page, and every
// point is printed once.
#include "records/Certificate.h"
#include "records/RunRecordSamples.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velt;

namespace {

// The text of each page of a PDF; empty when pdftotext fails.
QStringList pdfPages(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        return {};
    }
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    return pages;
}

int pageWith(const QStringList& pages, const QString& text)
{
    for (int i = 0; i < pages.size(); ++i) {
        if (pages.at(i).contains(text)) {
            return i;
        }
    }
    return -1;
}

TEST(CertificatePagesTest, TheConclusionAndSignaturesShareAPageWhereverTheTableEnds)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) << "poppler-utils";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("c.pdf"));
    RunRecord run = test::sampleRun(QStringLiteral("44444444-dddd"), QDateTime(QDate(2026, 12, 13), QTime(9, 0), Qt::UTC));
    run.message = QStringLiteral("Первая строка сообщения\nвторая строка");
    const RunPoint point = run.points.first();
    // Tables ending on every line of a page (a page holds some 40 rows), so
    // that some end just above a page's foot.
    int movedWhole = 0;
    for (int n = 1; n <= 45; ++n) {
        SCOPED_TRACE(n);
        run.points.clear();
        for (int i = 0; i < n; ++i) {
            RunPoint p = point;
            p.path = QStringLiteral("Т-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            run.points.append(p);
        }
        QFile file(pdf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(certificatePdf(run));
        file.close();
        const QStringList pages = pdfPages(pdf);
        ASSERT_FALSE(pages.isEmpty());
        const int conclusion = pageWith(pages, QStringLiteral("Заключение"));
        ASSERT_GE(conclusion, 0);
        EXPECT_EQ(pageWith(pages, QStringLiteral("вторая строка")), conclusion);
        EXPECT_EQ(pageWith(pages, QStringLiteral("Выполнил:")), conclusion);
        EXPECT_EQ(pageWith(pages, QStringLiteral("Проверил:")), conclusion);
        EXPECT_EQ(pageWith(pages, QStringLiteral("Дата: ____")), conclusion);
        const QString all = pages.join(QString());
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(all.count(QStringLiteral("Т-%1").arg(i + 1, 3, 10, QLatin1Char('0'))), 1) << i;
        }
        // The closing part begins a page of its own where the tables left
        // too little room: the case this is about did come up.
        if (conclusion > 0 && !pages.at(conclusion).contains(QStringLiteral("Коэффициент")) &&
            !pages.at(conclusion).contains(QStringLiteral("Т-"))) {
            ++movedWhole;
        }
    }
    EXPECT_GT(movedWhole, 0);
}

} // namespace
