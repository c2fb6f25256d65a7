/*
 * Draws a five-panel status bar itself rather than through added status widgets. paintEvent frames
 * each panel at panelRect and draws texts_ for panels 0 to 3, and it builds panel 4 from the
 * measuring flag and the channel configuration. Panel widths grow to fit their widest expected
 * text, and every panel's left edge is the sum of the widths before it. The progress bars and pnOK
 * are child widgets that placeOverlays lays over that geometry, once in the constructor and again
 * on each resize.
 */
#include "ui/widgets/StatusPanels.h"

#include "readings/ReadingsCycle.h"
#include "shell/DateTimeLocale.h"
#include "shell/DeviceDescription.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTime>
#include <QTimer>

#include <algorithm>

namespace velt {

namespace {

constexpr int kBarHeight = 24;

} // namespace

StatusPanels::StatusPanels(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    setSizeGripEnabled(false);
    setFixedHeight(kBarHeight);
    // setPanelText indexes texts_ directly, so all five entries must exist before showTime runs
    // below.
    for (int i = 0; i < kPanelCount; ++i) {
        texts_.append(QString());
    }

    // pnOK lies under the progress bars and shows when both are hidden.
    pnOK = new QLabel(QStringLiteral("ОК, прочитано!"), this);
    pnOK->setObjectName(QStringLiteral("pnOK"));
    // Later siblings are stacked above earlier ones, so ProgressBar1 lies over ProgressBarKalibr,
    // and both lie over pnOK.
    ProgressBarKalibr = new QProgressBar(this);
    ProgressBarKalibr->setObjectName(QStringLiteral("ProgressBarKalibr"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    for (QProgressBar* bar : {ProgressBar1, ProgressBarKalibr}) {
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
    }

    timeTimer = new QTimer(this);
    timeTimer->setObjectName(QStringLiteral("timeTimer"));
    timeTimer->setInterval(1000);
    connect(timeTimer, &QTimer::timeout, this, &StatusPanels::showTime);
    timeTimer->start();
    // This fills the clock at once instead of leaving it empty until the first timeout.
    showTime();
    // Panel positions depend only on the panel widths and the fixed height, so this placement is
    // already correct before the first resize.
    placeOverlays();
}

void StatusPanels::showStep(const QString& text)
{
    step_ = text;
    pnOK->setText(text);
    for (QProgressBar* bar : {ProgressBar1, ProgressBarKalibr}) {
        bar->setFormat(text);
        bar->setTextVisible(true);
    }
}

void StatusPanels::endStep()
{
    // This does nothing when no step is shown, so pnOK's text and the bar texts are left as they
    // are.
    if (step_.isEmpty()) {
        return;
    }
    step_.clear();
    pnOK->setText(QStringLiteral("ОК, прочитано!"));
    for (QProgressBar* bar : {ProgressBar1, ProgressBarKalibr}) {
        bar->setTextVisible(false);
    }
}

void StatusPanels::showTime()
{
    setPanelText(0, timeOfDayText(QTime::currentTime(), dateTimeLocale()));
}

void StatusPanels::setPanelText(int panel, const QString& text)
{
    // Out-of-range panels are ignored, and an unchanged text skips the repaint.
    if (panel < 0 || panel >= kPanelCount || texts_[panel] == text) {
        return;
    }
    texts_[panel] = text;
    // Only the changed panel is repainted, which limits the once-a-second clock update to panel 0.
    update(panelRect(panel));
}

QString StatusPanels::panelText(int panel) const
{
    return panel >= 0 && panel < kPanelCount ? texts_[panel] : QString();
}

QRect StatusPanels::panelRect(int panel) const
{
    // For example, at the default widths panel 3 starts at 55 + 50 + 60 = 165.
    int left = 0;
    for (int i = 0; i < panel; ++i) {
        left += panelWidth(i);
    }
    return QRect(left, 0, panelWidth(panel), height());
}

int StatusPanels::panelWidth(int panel) const
{
    // The widest text each panel shows: the time, a temperature, a firmware
    // version, and the measuring mode in its 12-point font.
    if (panel == 4) {
        QFont font = this->font();
        font.setPointSize(kPanel4PointSize);
        const int text = QFontMetrics(font).horizontalAdvance(QStringLiteral("Режим измерения"));
        // The margin counts kTextMargin plus the 1-pixel frame on each side, which is 10 pixels in
        // all. The panel never becomes narrower than its kPanelWidths entry.
        return std::max(kPanelWidths[panel], text + 2 * (kTextMargin + 1));
    }
    QString widest;
    switch (panel) {
    case 0:
        widest = timeOfDayText(QTime(23, 59, 58), dateTimeLocale());
        break;
    case 1:
        widest = QStringLiteral("-188 °C");
        break;
    case 2:
        widest = QStringLiteral("V51641.1");
        break;
    // Panel 3 keeps its fixed width of 340.
    default:
        return kPanelWidths[panel];
    }
    return std::max(kPanelWidths[panel], fontMetrics().horizontalAdvance(widest) + 2 * (kTextMargin + 1));
}

void StatusPanels::setMeasuring(bool measuring)
{
    measuring_ = measuring;
    update(panelRect(4));
}

void StatusPanels::setChannelConfig(const QString& familyCode, ChannelConfig config)
{
    familyCode_ = familyCode;
    config_ = config;
    update(panelRect(4));
}

QString StatusPanels::panel4Text() const
{
    if (measuring_) {
        return QStringLiteral("Режим измерения");
    }
    // When not measuring, devices that isXxFamily rejects show nothing in panel 4.
    if (!isXxFamily(familyCode_)) {
        return QString();
    }
    switch (config_) {
    case ChannelConfig::FourFour:
        return QStringLiteral("Режим 4-4");
    case ChannelConfig::OneFour:
        return QStringLiteral("Режим 1-4");
    case ChannelConfig::TwoFour:
        return QStringLiteral("Режим 2-4");
    case ChannelConfig::Unknown:
        break;
    }
    return QString();
}

QColor StatusPanels::panel4Colour() const
{
    if (measuring_) {
        return Qt::cyan;
    }
    // Cyan is drawn on the black measuring background. Otherwise 4-4 is shown dark green and the
    // other configurations red.
    return config_ == ChannelConfig::FourFour ? QColor(Qt::darkGreen) : QColor(Qt::red);
}

void StatusPanels::placeOverlays()
{
    // The bars fill panel 3, except for 2 pixels at the top and bottom.
    const QRect bars = panelRect(3).adjusted(0, 2, 0, -2);
    ProgressBar1->setGeometry(bars);
    ProgressBarKalibr->setGeometry(bars);
    // pnOK runs from 80 pixels past panel 2 up to panel 4. At the default widths this is x 245 to
    // 504, a width of 260.
    const int okLeft = panelRect(2).right() + 1 + kOkPanelOffset;
    pnOK->setGeometry(okLeft, bars.top(), panelRect(4).left() - okLeft, bars.height());
}

void StatusPanels::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    placeOverlays();
}

void StatusPanels::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    for (int i = 0; i < kPanelCount; ++i) {
        // The frame is drawn 1 pixel inside the panel, so neighbouring frames do not touch.
        const QRect box = panelRect(i).adjusted(1, 1, -1, -1);
        QStyleOptionFrame frame;
        frame.initFrom(this);
        frame.rect = box;
        frame.lineWidth = 1;
        frame.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter, this);
        if (i == 4) {
            const QString text = panel4Text();
            // The fill stays inside the frame line, which keeps the sunken border visible.
            painter.fillRect(box.adjusted(1, 1, -1, -1), measuring_ ? QColor(Qt::black) : palette().button().color());
            if (!text.isEmpty()) {
                QFont font = painter.font();
                font.setPointSize(kPanel4PointSize);
                // The save and restore keep the 12-point font and the mode colour from carrying
                // over to the painter's later drawing.
                painter.save();
                painter.setFont(font);
                painter.setPen(panel4Colour());
                painter.drawText(box, Qt::AlignCenter, text);
                painter.restore();
            }
        } else if (i < 3) {
            painter.drawText(box.adjusted(kTextMargin, 0, -kTextMargin, 0), Qt::AlignCenter, texts_[i]);
        } else {
            // Panel 3 is left-aligned and keeps a margin only on its left side.
            painter.drawText(box.adjusted(kTextMargin, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, texts_[i]);
        }
    }
}

} // namespace velt
