/*
 * Turns a run record into a PDF certificate. certificateHtml writes the record as an HTML document
 * of tables, passing each record text through esc. certificatePdf lays that document out into A4
 * pages on a QPdfWriter over an in-memory buffer. Before drawing, keepClosingTogether may push the
 * conclusion onto a new page. Each page is then painted with its number, and saveCertificate
 * writes the resulting bytes through writeWholeFile.
 */
#include "records/Certificate.h"

#include "records/HistoryFormats.h"
#include "procedures/ClassText.h"
#include "shell/FileWrite.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

namespace velt {

namespace {

// The heading the closing part of a certificate begins with.
const QString kConclusionHeading = QStringLiteral("Заключение");

// Record texts go through this so a '<' or '&' in a serial, name or message shows as text instead
// of becoming markup.
QString esc(const QString& text)
{
    return text.toHtmlEscaped();
}

// The style attribute appears only when a style is given; the text is escaped but the style is
// not. Both placeholders are filled in one arg call, so a "%2" inside the text is never
// substituted; for example, cell("5", "color:red") gives <td style="color:red">5</td>.
QString cell(const QString& text, const QString& style = QString())
{
    return QStringLiteral("<td%1>%2</td>").arg(style.isEmpty() ? QString() : QStringLiteral(" style=\"") + style + QLatin1Char('"'), esc(text));
}

// A missing value shows as a dash rather than an empty cell.
QString number(const std::optional<double>& value)
{
    return value ? recordNumber(*value) : QStringLiteral("—");
}

// No verdict leaves the cell empty; a pass is green, a failure red and bold.
QString verdictCell(const std::optional<bool>& passed)
{
    if (!passed) {
        return cell(QString());
    }
    return *passed ? cell(QStringLiteral("годен"), QStringLiteral("color:#006400"))
                   : cell(QStringLiteral("не годен"), QStringLiteral("color:#b00000; font-weight:bold"));
}

QString row(const QString& name, const QString& value)
{
    return QStringLiteral("<tr><td width=\"45%\">") + esc(name) + QStringLiteral("</td><td>") + esc(value) +
           QStringLiteral("</td></tr>");
}

// Verification and acceptance word a pass or failure as the device's verdict; other kinds speak of
// the procedure. Cancelled, interrupted and error give no verdict for any kind. The empty return
// covers a value outside the enumeration.
QString conclusionText(const RunRecord& run)
{
    const bool verification = run.kind == RunKind::Verification || run.kind == RunKind::Acceptance;
    switch (run.result) {
    case RunResult::Passed:
        return verification ? QStringLiteral("Прибор прошёл поверку и признан годным.")
                            : QStringLiteral("Процедура выполнена успешно.");
    case RunResult::Failed:
        return verification ? QStringLiteral("Прибор не прошёл поверку и признан негодным.")
                            : QStringLiteral("Процедура не пройдена.");
    case RunResult::Cancelled:
        return QStringLiteral("Процедура отменена оператором; заключение не выносится.");
    case RunResult::Interrupted:
        return QStringLiteral("Процедура прервана и не завершена; заключение не выносится.");
    case RunResult::Error:
        return QStringLiteral("Процедура завершена с ошибкой; заключение не выносится.");
    }
    return {};
}

QString certificateHtml(const RunRecord& run)
{
    QString h;
    h += QStringLiteral("<html><body style=\"font-family:'DejaVu Sans'; font-size:9pt\">");
    h += QStringLiteral("<h2 align=\"center\">") + esc(certificateTitle(run.kind)) + QStringLiteral("</h2>");
    h += QStringLiteral("<p align=\"center\">№ ") + esc(run.id) + QStringLiteral("</p>");

    h += QStringLiteral("<table width=\"100%\" cellspacing=\"0\" cellpadding=\"2\">");
    h += row(QStringLiteral("Процедура"), runKindTitle(run.kind));
    h += row(QStringLiteral("Прибор"), run.deviceType);
    h += row(QStringLiteral("Серийный номер"), run.serial);
    h += row(QStringLiteral("Версия ПО прибора"), run.firmware);
    // Each field put in once, never through a chain of substitutions that
    // would read a "%2" in one as a place for the next.
    h += row(QStringLiteral("Связь с прибором"), run.port + QStringLiteral(", адрес ") + QString::number(run.address) +
                                                     QStringLiteral(", ") + QString::number(run.baud) +
                                                     QStringLiteral(" бод"));
    // A factory-settings run has no calibrator or channels, so these rows, like the settling
    // times, are left out.
    if (run.kind != RunKind::FactorySettings) {
        h += row(QStringLiteral("Эталон (калибратор)"),
                 run.calibratorModel + QStringLiteral(", адрес ") + QString::number(run.calibratorAddress));
        h += row(QStringLiteral("Каналы"), QStringLiteral("вход ") + QString::number(run.inputChannel) +
                                               QStringLiteral(", выход ") + QString::number(run.outputChannel));
    }
    // The accuracy class and admissible error appear only when the record has a class text.
    if (!run.classText.isEmpty()) {
        h += row(QStringLiteral("Класс точности"),
                 classTextInLocale(run.classText) + (run.coef07 ? QStringLiteral(", ") + coefficient07Text() : QString()));
        h += row(QStringLiteral("Допускаемая приведённая погрешность"), recordNumber(run.admissibleError) +
                                                                          QStringLiteral(" %"));
    }
    if (run.temperature) {
        // The temperature the run's temperature correction was made for, not
        // the room's.
        h += row(QStringLiteral("Температура термокоррекции"),
                 recordNumber(*run.temperature) + QStringLiteral(" °C"));
    }
    if (run.kind != RunKind::FactorySettings) {
        h += row(QStringLiteral("Выдержки"), QString::number(run.settlingAdc) + QStringLiteral(" мс (вход), ") +
                                                 QString::number(run.settlingDac) + QStringLiteral(" мс (выход), ") +
                                                 QString::number(run.measurementSamples) +
                                                 QStringLiteral(" измер. в точке"));
    }
    h += row(QStringLiteral("Дата"), localTimeText(run.started));
    h += row(QStringLiteral("Оператор"), run.operatorName);
    h += row(QStringLiteral("Рабочее место"), run.computer + QStringLiteral(", программа ") + run.programVersion);
    h += QStringLiteral("</table>");

    // Each results table appears only when its list is non-empty.
    if (!run.points.isEmpty()) {
        // The header row repeats on every page the table runs onto.
        h += QStringLiteral("<h3>Результаты измерений</h3>");
        // Header texts small enough for their columns: words are never broken.
        h += QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\" "
                            "style=\"font-size:8pt\"><thead><tr style=\"font-size:7pt\">"
                            "<th width=\"20%\">Путь</th><th width=\"8%\">Канал</th>"
                            "<th width=\"9%\">Вход, мА</th><th width=\"10%\">КАЛМ, мА</th>"
                            "<th width=\"11%\">Прибор</th><th width=\"17%\">Погрешность, %</th>"
                            "<th width=\"11%\">Допуск, %</th><th width=\"14%\">Суждение</th></tr></thead>");
        for (const RunPoint& p : run.points) {
            h += QStringLiteral("<tr>") + cell(p.path) + cell(QString::number(p.channel)) +
                 cell(currentText(p.nominal)) + cell(currentText(p.calibratorValue)) + cell(readingText(p.deviceValue)) +
                 cell(errorText(p.error)) + cell(number(p.admissible)) + verdictCell(p.passed) + QStringLiteral("</tr>");
        }
        h += QStringLiteral("</table>");
    }
    if (!run.paths.isEmpty()) {
        h += QStringLiteral("<h3>Приведённые погрешности</h3>");
        h += QStringLiteral("<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
                            "<thead><tr><th>Путь</th><th>Канал</th><th>Погрешность</th><th>Допускаемая</th>"
                            "<th>Суждение</th></tr></thead>");
        for (const RunPathResult& p : run.paths) {
            h += QStringLiteral("<tr>") + cell(p.path) + cell(QString::number(p.channel)) + cell(p.errorText) +
                 cell(recordNumber(p.admissible) + QLatin1Char('%')) + verdictCell(p.passed) + QStringLiteral("</tr>");
        }
        h += QStringLiteral("</table>");
    }
    if (!run.coefficients.isEmpty()) {
        h += QStringLiteral("<h3>Градуировочные коэффициенты</h3>");
        h += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\">"
                            "<thead><tr><th>Коэффициент</th><th>До</th><th>После</th></tr></thead>");
        for (const RunCoefficient& c : run.coefficients) {
            h += QStringLiteral("<tr>") + cell(c.name) + cell(number(c.before)) + cell(number(c.after)) +
                 QStringLiteral("</tr>");
        }
        h += QStringLiteral("</table>");
    }

    // The heading must stay exactly kConclusionHeading and come before the message and signatures,
    // because keepClosingTogether finds the block by that text.
    h += QStringLiteral("<h3>") + kConclusionHeading + QStringLiteral("</h3><p><b>") + esc(conclusionText(run)) + QStringLiteral("</b></p>");
    // CR is removed and escaping happens before the LF replacement, so the inserted <br> survives
    // as markup; for example, "a\r\nb" becomes "a<br>b".
    if (!run.message.isEmpty()) {
        QString message = run.message;
        message.remove(QLatin1Char('\r'));
        h += QStringLiteral("<p>") + esc(message).replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
             QStringLiteral("</p>");
    }
    h += QStringLiteral("<p><br><br>Выполнил: ______________________ / ") + esc(run.operatorName) +
         QStringLiteral(" /</p><p><br>Проверил: ______________________ / ______________ /</p>"
                        "<p><br>Дата: ____________________</p>");
    h += QStringLiteral("</body></html>");
    return h;
}

// The conclusion, the run's message and the signature lines stay on one
// page: when the pages break inside them, they begin on the next page
// (unless together they would not fit on one page anyway). The document is
// laid out into pages already.
void keepClosingTogether(QTextDocument& document, qreal margin)
{
    // The search runs back from the last block, so the heading found is the last block with that
    // exact text.
    QTextBlock heading = document.lastBlock();
    while (heading.isValid() && heading.text() != kConclusionHeading) {
        heading = heading.previous();
    }
    // Without the heading the layout is left as it is.
    if (!heading.isValid()) {
        return;
    }
    // Where the lines are: a block's bounding rectangle does not follow a
    // line the pages pushed on to the next page.
    const auto lineTop = [](const QTextBlock& block) {
        // The block layout's position plus its first line's offset gives where the line actually
        // lies after the pages moved it.
        const QTextLayout* lines = block.layout();
        return lines->position().y() + (lines->lineCount() > 0 ? lines->lineAt(0).y() : 0);
    };
    const auto lineBottom = [](const QTextBlock& block) {
        const QTextLayout* lines = block.layout();
        const int last = lines->lineCount() - 1;
        return lines->position().y() + (last >= 0 ? lines->lineAt(last).rect().bottom() : 0);
    };
    // Asking for the last block's rectangle forces layout to the end, so every position read below
    // is final.
    document.documentLayout()->blockBoundingRect(document.lastBlock()); // laid out to the end
    const qreal pageHeight = document.pageSize().height();
    const qreal top = lineTop(heading);
    const qreal bottom = lineBottom(document.lastBlock());
    // The page index of the heading's top is compared with that of the bottom minus 1, so a bottom
    // exactly on a page edge does not count as the next page. For example, with a page height of
    // 3508, top 3300 and bottom 3700 fall on pages 0 and 1.
    const bool split = int(top / pageHeight) != int((bottom - 1) / pageHeight);
    // A block taller than a page's inner height would split anyway, so it is moved only when it
    // fits; in the example, 400 fits.
    if (split && bottom - top <= pageHeight - 2 * margin) {
        QTextBlockFormat format;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        // Merging keeps the heading's own format and only adds the break before it.
        QTextCursor(heading).mergeBlockFormat(format);
    }
}

} // namespace

// Factory settings, and any value outside the enumeration, take the last title.
QString certificateTitle(RunKind kind)
{
    switch (kind) {
    case RunKind::Verification:
        return QStringLiteral("Протокол поверки");
    case RunKind::Acceptance:
        return QStringLiteral("Протокол приёмо-сдаточных испытаний");
    case RunKind::AdcCalibration:
    case RunKind::DacCalibration:
    case RunKind::AllChannelCalibration:
        return QStringLiteral("Протокол градуировки");
    case RunKind::FactorySettings:
        break;
    }
    return QStringLiteral("Протокол записи заводских установок");
}

QByteArray certificatePdf(const RunRecord& run)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setTitle(certificateTitle(run.kind) + QLatin1Char(' ') + run.id);
        writer.setCreator(QStringLiteral("velt-orn ") + run.programVersion);
        QTextDocument document;
        document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 9));
        document.setHtml(certificateHtml(run));
        // The writer's metrics drive the layout, so line heights and breaks match what is drawn.
        document.documentLayout()->setPaintDevice(&writer);
        // Laid out into pages here rather than by print(), so that where the
        // pages break is known before anything is drawn, as print() would
        // lay it out: 2 cm margins inside the page's own (given at the
        // screen's resolution: the layout scales them to the writer's), a
        // page number at the foot of each page.
        const QScreen* screen = QGuiApplication::primaryScreen();
        // Without a screen, 96 dpi is assumed; the value is rounded like print()'s.
        const qreal sourceDpi = screen ? qRound(screen->logicalDotsPerInchY()) : 96;
        const int dpi = writer.logicalDpiY();
        // The 2 cm margin is counted in screen pixels and truncated. At 96 dpi, 2/2.54·96 = 75.6
        // becomes 75, which at 300 dpi is 75·300/96 = 234.4 writer pixels.
        const qreal margin = int((2 / 2.54) * sourceDpi);
        const qreal deviceMargin = margin * dpi / sourceDpi;
        QTextFrameFormat frame = document.rootFrame()->frameFormat();
        frame.setMargin(margin);
        document.rootFrame()->setFrameFormat(frame);
        // The page is the writer's paintable area in its own pixels, so each page of the layout
        // maps to one PDF page.
        const QSizeF page(writer.width(), writer.height());
        document.setPageSize(page);
        // This must run after the page size is set, so pages exist, and before drawing and
        // pageCount, which both see the moved heading.
        keepClosingTogether(document, deviceMargin);

        QPainter painter(&writer);
        // The number's right edge sits at the inner margin, and its baseline sits below the bottom
        // margin line by the font's ascent plus 5 points (about 21 pixels at 300 dpi).
        const QPointF numberAt(page.width() - deviceMargin,
                               page.height() - deviceMargin + QFontMetrics(document.defaultFont(), &writer).ascent() +
                                   5 * dpi / 72.0);
        // pageCount is read after keepClosingTogether, so an added page break is counted.
        for (int i = 0; i < document.pageCount(); ++i) {
            if (i > 0) {
                writer.newPage();
            }
            // The document is one tall strip, and page i is its slice from i·height. Translating
            // up and clipping draws only that slice at the top of the PDF page.
            const QRectF view(0, i * page.height(), page.width(), page.height());
            painter.save();
            painter.translate(0, -view.top());
            painter.setClipRect(view);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = view;
            document.documentLayout()->draw(&painter, context);
            painter.restore();
            // The font is set again after restore, and the advance of the number text is
            // subtracted so the number ends at the right margin.
            painter.setFont(document.defaultFont());
            const QString number = QString::number(i + 1);
            painter.drawText(qRound(numberAt.x() - painter.fontMetrics().horizontalAdvance(number)),
                             qRound(numberAt.y()), number);
        }
    }
    buffer.close();
    return bytes;
}

bool saveCertificate(const RunRecord& run, const QString& path)
{
    const QByteArray pdf = certificatePdf(run);
    // An empty PDF counts as failure and nothing is written; otherwise the file is replaced whole.
    return !pdf.isEmpty() && writeWholeFile(path, pdf);
}

} // namespace velt
