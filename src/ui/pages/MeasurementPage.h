#pragma once

#include <QWidget>

class QCheckBox;
class QPushButton;

namespace velt {

class UpDown;

// The "Измерение" page: live readings per channel, their digits, the
// archive switch and the manual correction.
class MeasurementPage : public QWidget {
    Q_OBJECT
public:
    explicit MeasurementPage(QWidget* parent);

    QPushButton* btnReadingsStart;
    QPushButton* btnReadingsStop;
    QCheckBox* chbArchSost;
    QPushButton* btnShowFileSettings; // down while the archive settings dialog is open
    UpDown* updNumCharsIzmerenie[4];

private:
    QWidget* buildChannelGroup(int channel);
};

} // namespace velt
