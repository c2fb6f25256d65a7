#pragma once

#include "device/ParamPage.h"
#include "procedures/CoefficientPages.h"
#include "ui/pages/CoefficientPanels.h"
#include "ui/services/PageServices.h"

#include <QObject>
#include <array>
#include <memory>

class QAbstractButton;
class QLabel;
class QTimer;
class QTreeWidget;
class QWidget;

namespace velt {

class MeasurementPage;
class PageController;
class ParametersPage;
class ReadingsActions;

// The coefficient panels (btnGradACPRead/Write, btnGradCapRead1-4/Write1-4,
// btnTGradRead/Write) and the manual correction (btnManualCalibrationRead/
// Write), each a page controller over the core's coefficient page: success
// clears the unsaved-change mark of the panel's tree node, which an edit of
// the panel sets while its write button is enabled; while a procedure runs
// nothing is reported. While readings run, the manual-correction buttons
// queue their transfer for the next readings cycle.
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
    ~CoefficientActions() override;

    // The controller of a page (the DAC's serves its four channels).
    PageController& page(CoefficientPage page) const;

    // Which channels and groups the panels show for a device kind.
    CoefficientPanels& panels() { return panels_; }
    // The panels were shaped for the connected device: every page binds anew.
    void rebind();

    // The whole memory was read: no coefficient panel holds unsaved changes.
    void clearMarks();

    bool manualReadPending() const { return pendingRead_; }
    bool manualWritePending() const { return pendingWrite_; }

Q_SIGNALS:
    // A manual-correction transfer queued during readings was served.
    void queuedManualServed(bool write, bool success);

private:
    std::unique_ptr<PageController> makePage(CoefficientPage page);
    void focusRefused(CoefficientPage page, const ParamTarget& target, const ControlState& state) const;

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
    std::array<std::unique_ptr<PageController>, 4> pages_; // by CoefficientPage
    bool pendingRead_ = false;
    bool pendingWrite_ = false;
    // The manual correction values a queued write stores (checked at the click).
    ControlState queuedManual_;
};

} // namespace velt
