#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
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
    QLineEdit* edFd;               // poll period, seconds
    QLineEdit* edTpart;            // device temperature
    QLineEdit* edErr;              // device error state
    QLineEdit* edTpartADC;         // temperature sensor code
    QWidget* pnShowExchangeStatus; // teal while a cycle's exchange runs
    QPushButton* btnFormGraph;     // "Графики": shows the charts window while down

private:
    QWidget* buildChannelGroup(int channel);
    QWidget* buildDeviceGroup();
};

} // namespace velt
