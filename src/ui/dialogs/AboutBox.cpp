/*
 * Builds the About dialog in code and handles its user-guide link. The constructor gives each
 * widget an object name, draws the picture with paintProductPicture and sets the link through
 * setUserGuide. setUserGuide keeps guideUrl_ and guidePath_ and styles lbYa either as a link or as
 * plain text. A click on lbYa reaches openMakerSite, which calls openGuide and then colours the
 * link as visited; openGuide reaches the desktop and the user only through the replaceable openUrl
 * and showNote members.
 */
#include "ui/dialogs/AboutBox.h"

#include "shell/AppPaths.h"
#include "shell/AppVersion.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace velt {

namespace {

// The link's colours: blue until it is clicked, purple after openMakerSite.
const QColor kLinkBlue(0, 0, 255);
const QColor kVisitedPurple(128, 0, 128);

// A label that reports a left click.
class ClickableLabel : public QLabel {
public:
    ClickableLabel(const QString& text, QWidget* parent, std::function<void()> onClick)
        : QLabel(text, parent), onClick_(std::move(onClick))
    {
    }

protected:
    // A click counts only when the left button is released inside the label, so pressing and
    // dragging off it does nothing; the base handler runs either way.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            onClick_();
        }
        QLabel::mouseReleaseEvent(event);
    }

private:
    std::function<void()> onClick_;
};

// Changes only WindowText, the role the label draws its text with, in the label's own palette.
void setTextColour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

QPixmap paintProductPicture(int size)
{
    // The picture is drawn on a 100 by 100 grid scaled to size: at size 96 the factor is 0.96, so
    // the housing at x 22..78 lands at about 21..75 pixels.
    QPixmap picture(size, size);
    // Filled with transparency first, because a new QPixmap's contents are undefined and the
    // drawing leaves much of the square uncovered.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 100.0, size / 100.0);

    // DIN rail behind the housing.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(150, 150, 160));
    p.drawRect(QRectF(2, 44, 96, 12));
    // Housing with a darker front.
    p.setPen(QPen(QColor(60, 60, 70), 1.5));
    p.setBrush(QColor(225, 228, 232));
    p.drawRoundedRect(QRectF(22, 6, 56, 88), 5, 5);
    p.setBrush(QColor(40, 70, 120));
    p.drawRoundedRect(QRectF(27, 20, 46, 56), 3, 3);
    // Terminal blocks top and bottom.
    p.setBrush(QColor(70, 140, 70));
    // Four terminals at each end, 12 units apart at x 27, 39, 51 and 63, each 9 wide.
    for (int i = 0; i < 4; ++i) {
        p.drawRect(QRectF(27 + i * 12, 8, 9, 9));
        p.drawRect(QRectF(27 + i * 12, 82, 9, 9));
    }
    // Display with a reading.
    p.setBrush(QColor(20, 30, 20));
    p.drawRect(QRectF(31, 26, 38, 16));
    QFont digits(QStringLiteral("Monospace"));
    digits.setStyleHint(QFont::Monospace);
    // The pixel size is in the scaled grid, so at size 96 the digits are about 11.5 real pixels
    // high.
    digits.setPixelSize(12);
    digits.setBold(true);
    p.setFont(digits);
    p.setPen(QColor(255, 60, 40));
    p.drawText(QRectF(31, 26, 38, 16), Qt::AlignCenter, QStringLiteral("4.20"));
    // Signal trace and status lamps.
    QPainterPath trace;
    trace.moveTo(31, 64);
    trace.cubicTo(40, 48, 48, 72, 56, 56);
    trace.lineTo(69, 52);
    p.setPen(QPen(QColor(250, 210, 60), 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(trace);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 220, 80));
    p.drawEllipse(QPointF(35, 71), 2.5, 2.5);
    p.setBrush(QColor(230, 80, 60));
    p.drawEllipse(QPointF(43, 71), 2.5, 2.5);
    return picture;
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    // Default handlers; both are public members and can be replaced after construction.
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    showNote = [this](const QString& text) {
        // The note is parented to the About box's own parent when it has one, otherwise to the
        // box.
        QMessageBox::information(parentWidget() != nullptr ? parentWidget() : this,
                                 QString::fromUtf8(kGuideText), text);
    };

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(paintProductPicture(96));
    Image1->setFixedSize(96, 96);

    edVersion = new QLineEdit(QStringLiteral("Версия ") + applicationVersion(), this);
    edVersion->setObjectName(QStringLiteral("edVersion"));
    edVersion->setReadOnly(true);
    edVersion->setFrame(false);
    edVersion->setStyleSheet(QStringLiteral("background: transparent"));

    lbInfo = new QLabel(
        QStringLiteral("Программа настройки, градуировки и поверки\nпреобразователей ВЕЛТ 5160 и индикаторов ОРН 310"),
        this);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    QFont bold = lbInfo->font();
    bold.setBold(true);
    lbInfo->setFont(bold);
    setTextColour(lbInfo, QColor(0, 0, 128));

    // setUserGuide has to follow the creation of lbYa, because it sets lbYa's text, font, cursor
    // and colour.
    lbYa = new ClickableLabel(QString(), this, [this] { openMakerSite(); });
    lbYa->setObjectName(QStringLiteral("lbYa"));
    setUserGuide(userGuidePath());

    lbYa2 = new QLabel(QString(), this);
    lbYa2->setObjectName(QStringLiteral("lbYa2"));

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    texts->addWidget(edVersion);
    texts->addWidget(lbInfo);
    texts->addWidget(lbYa);
    texts->addWidget(lbYa2);
    auto* top = new QHBoxLayout;
    top->addWidget(Image1, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addLayout(buttons);
    // layout() is the column just installed on the dialog; SetFixedSize holds the dialog at its
    // layout's size hint, so it cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize); // fixed border
}

void AboutBox::setUserGuide(const QString& path)
{
    // An empty path gives an empty QUrl, which openGuide and openMakerSite read as having no
    // guide.
    guideUrl_ = path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
    guidePath_ = path;
    const bool link = !path.isEmpty();
    lbYa->setText(QString::fromUtf8(link ? kGuideText : kNoGuideText));
    lbYa->setToolTip(path);
    QFont font = lbYa->font();
    font.setUnderline(link);
    lbYa->setFont(font);
    lbYa->setCursor(link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Without a link the label goes back to the dialog's normal text colour, undoing an earlier
    // blue or purple.
    setTextColour(lbYa, link ? kLinkBlue : palette().color(QPalette::WindowText));
}

bool AboutBox::openGuide()
{
    if (guideUrl_.isEmpty()) {
        showNote(QStringLiteral("Руководство пользователя не установлено: файл guide.html не найден ни рядом с "
                                "программой, ни в папке документации (/usr/share/doc/velt-orn)."));
        return false;
    }
    // openUrl returns false when nothing opened the file; the note then shows the path so it can
    // be opened by hand.
    if (openUrl(guideUrl_)) {
        return true;
    }
    showNote(QStringLiteral("Не нашлось программы, чтобы открыть руководство пользователя. Откройте файл в "
                            "браузере:\n%1")
                 .arg(guidePath_));
    return false;
}

void AboutBox::openMakerSite()
{
    // Without a guide a click does nothing and shows no note, unlike openGuide.
    if (guideUrl_.isEmpty()) {
        return;
    }
    openGuide();
    // The link is marked visited even when openGuide failed and showed its note.
    setTextColour(lbYa, kVisitedPurple);
}

} // namespace velt
