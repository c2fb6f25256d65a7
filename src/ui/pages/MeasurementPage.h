#pragma once

#include "shell/DeviceKind.h"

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

    // The page's shape for a device: one channel group per input channel
    // (1 and 2 for the two-channel converter, 1 to 4 for the four-channel
    // one, 1 for the others), the error and temperature code fields for
    // every kind but the four-channel converter, and the manual correction
    // for the one-channel kinds. The family selects no variant here.
    void applyKind(DeviceKind kind, const QString& family);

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
