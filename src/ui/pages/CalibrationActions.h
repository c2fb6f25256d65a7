#pragma once

#include "ui/services/PageServices.h"

#include <QObject>
#include <functional>

class QAbstractButton;

namespace velt {

class CalibrationPage;
struct MemoryPages;
class Procedure;

// The commands of the "Градуировка" tab: the ADC, DAC and all-channel
// calibrations run on the framing's worker; the Cancel buttons only set
// the flags the running procedure polls; the page guard of PageControl2;
// the channel and mode buttons' small rules.
class CalibrationActions : public QObject {
    Q_OBJECT
public:
    CalibrationActions(PageServices& services, CalibrationPage& page);

    void btnCalibrACPClick();
    void btnCalibrCAPClick();
    void btnCalibrAllClick();
    // btnCancelKalibrACPClick (also the all-channel page's), btnCancelKalibrCAPClick.
    void cancelClick();
    // PageControl2Changing: false (after its message) while a run must
    // restore the device or a search runs.
    bool PageControl2Changing();
    // The channel buttons a device allows, after a connection or a run.
    void limitChannelButtons();

Q_SIGNALS:
    // A procedure's whole-memory read (its reconnect) filled these pages.
    void memoryPagesRead(const velt::MemoryPages& pages);

private:
    // The checked channel of a page (4 when none of 1..3 is).
    int checkedChannel(const QString& stem) const;
    void startRun(QAbstractButton* button, std::function<bool(Procedure&)> run);
    void modeClicked(bool fiveChecked);

    PageServices& services_;
    CalibrationPage& page_;
};

} // namespace velt
