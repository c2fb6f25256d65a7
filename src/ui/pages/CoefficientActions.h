#pragma once

#include "procedures/CoefficientPages.h"
#include "ui/pages/CoefficientPanels.h"
#include "ui/services/PageServices.h"

#include <QObject>

class QAbstractButton;
class QLabel;
class QTimer;
class QTreeWidget;
class QWidget;

namespace velt {

class MeasurementPage;
class ParametersPage;
class ReadingsActions;

// The read and write buttons of the coefficient panels (btnGradACPRead/Write,
// btnGradCapRead1-4/Write1-4, btnTGradRead/Write) and of the manual
// correction (btnManualCalibrationRead/Write). Each runs in the common
// framing with the core's coefficient page model on the worker; success
// clears the unsaved-change mark of the panel's tree node, which an edit of
// the panel sets while its write button is enabled. While readings run, the
// manual-correction buttons queue their transfer for the next readings cycle.
class CoefficientActions : public QObject {
    Q_OBJECT
public:
    struct Context {
        QWidget* root = nullptr;        // the window holding both pages
        QTimer* settleTimer = nullptr;  // tmrDelay4sec
        QTimer* captionTimer = nullptr; // Timer1
        const QLabel* pnOK = nullptr;   // its text is the manual read's caption
        QTreeWidget* tree = nullptr;    // TreeView1
    };

    CoefficientActions(PageServices& services, ParametersPage& parameters, MeasurementPage& measurement,
                       ReadingsActions& readings, Context context);

    void readPage(CoefficientPage page, int channel = 1);
    void writePage(CoefficientPage page, int channel = 1);

    // Which channels and groups the panels show for a device kind.
    CoefficientPanels& panels() { return panels_; }

    // The edits of a page as the widgets hold them, and states into them.
    ControlState collect(CoefficientPage page, int channel) const;
    void show(CoefficientPage page, const ControlState& state) const;

    // The whole memory was read: no coefficient panel holds unsaved changes.
    void clearMarks();

    bool manualReadPending() const { return pendingRead_; }
    bool manualWritePending() const { return pendingWrite_; }

Q_SIGNALS:
    // A manual-correction transfer queued during readings was served.
    void queuedManualServed(bool write, bool success);

private:
    QWidget* host(CoefficientPage page) const;
    QAbstractButton* readButton(CoefficientPage page, int channel) const;
    QAbstractButton* writeButton(CoefficientPage page, int channel) const;
    void wireButtons(CoefficientPage page, int channel);
    void wireChangeMarks();
    void clearMark(CoefficientPage page);
    void focusRefused(CoefficientPage page, int channel, const ControlState& state) const;

    void queueManualRead();
    void queueManualWrite();
    void serveManualRead(MemoryAccess& memory);
    void serveManualWrite(MemoryAccess& memory);
    void finishQueuedRead(bool success, const ControlState& state);
    void finishQueuedWrite(bool success);
    void showWrittenWhenSettled();
    void forgetQueued();

    PageServices& services_;
    ParametersPage& parameters_;
    MeasurementPage& measurement_;
    ReadingsActions& readings_;
    Context context_;
    CoefficientPanels panels_;
    bool pendingRead_ = false;
    bool pendingWrite_ = false;
    // The manual correction values a queued write stores (checked at the click).
    ControlState queuedManual_;
};

} // namespace velt
