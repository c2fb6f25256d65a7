#pragma once

#include <QStatusBar>
#include <QStringList>

class QLabel;
class QProgressBar;
class QTimer;

namespace velt {

// The window's status bar "StatusBar" with five fixed panels: 0 the time of
// day (rewritten every second by timeTimer), 1 the device temperature, 2 the
// firmware version, 3 the place of the progress bars and of pnOK, 4 the
// measuring mode or the channel configuration, drawn here.
class StatusPanels : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusPanels(QWidget* parent);

    static constexpr int kPanelCount = 5;
    static constexpr int kPanelWidths[kPanelCount] = {55, 50, 60, 340, 145};
    // Space kept between a panel's frame and its text.
    static constexpr int kTextMargin = 4;
    // Panel 4 draws its text in this size.
    static constexpr int kPanel4PointSize = 12;
    // pnOK starts this far after the right edge of panel 2.
    static constexpr int kOkPanelOffset = 80;

    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
    QRect panelRect(int panel) const;

    // Channel configuration of family "41"/"42" devices shown in panel 4.
    enum class ChannelConfig { Unknown, OneFour, TwoFour, FourFour };
    void setMeasuring(bool measuring);
    void setChannelConfig(const QString& familyCode, ChannelConfig config);
    // Text and colour that panel 4 shows now (empty text: nothing).
    QString panel4Text() const;

    // A running procedure's step: shown by pnOK and written over the
    // progress bars that lie on it, until endStep() when the operation ends
    // (pnOK then reads "ОК, прочитано!" again).
    void showStep(const QString& text);
    void endStep();
    QString stepText() const { return step_; }

    QProgressBar* ProgressBar1;
    QProgressBar* ProgressBarKalibr;
    QLabel* pnOK;
    QTimer* timeTimer;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTime();
    void placeOverlays();
    // The panel's width: the clock, temperature, version and mode panels
    // grow to hold their widest text with its margins.
    int panelWidth(int panel) const;
    QColor panel4Colour() const;

    QStringList texts_;
    bool measuring_ = false;
    QString familyCode_;
    ChannelConfig config_ = ChannelConfig::Unknown;
    QString step_;
};

} // namespace velt
