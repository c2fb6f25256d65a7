#pragma once

#include "link/SerialLine.h"
#include "readings/ReadingsArchive.h"
#include "readings/ReadingsCycle.h"
#include "ui/services/PageServices.h"

#include <QObject>
#include <QStringList>
#include <QTime>
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QTimer;

namespace velt {

class Exchange;
class MeasurementPage;
class MemoryAccess;
class ReadingsPoller;
class StatusPanels;

// The live readings of the "Измерение" page: start (settling wait, the
// parameter pre-read, the period check, the archive), the show-cycle and the
// finish call on the window thread, stop, and the digits per channel. The
// polling runs on the poller's own threads with an exchange of its own over
// the session; the busy guard keeps every other operation off the port
// meanwhile, so the window thread never waits for the device.
class ReadingsActions : public QObject {
    Q_OBJECT
public:
    struct Context {
        QTimer* settleTimer = nullptr;        // tmrDelay4sec
        QAction* errorDiag = nullptr;         // mnuErrorDiagEnable
        LineMaker lineMaker;                  // opens the device port for the poller's exchange
        std::function<QString()> archivePath; // the archive settings dialog's path
    };

    ReadingsActions(PageServices& services, MeasurementPage& page, StatusPanels& status, Context context);
    ~ReadingsActions() override;

    void btnReadingsStartClick();
    void btnReadingsStopClick();

    // The parameters the readings need are read again after a new connection.
    void forgetPreRead() { preReadDone_ = false; }

    bool running() const;

    // Manual-correction transfers queued while readings run: the next cycle
    // serves them on the measurement thread with the readings' own memory
    // access. queue* is false when no readings run.
    using QueuedTransfer = std::function<void(MemoryAccess&)>;
    void setManualTransfers(QueuedTransfer read, QueuedTransfer write);
    bool queueManualRead();
    bool queueManualWrite();
    // The last row shown (the archive row: time of day first).
    QStringList lastRow() const { return lastRow_; }
    const ReadingsArchive& archive() const { return archive_; }

Q_SIGNALS:
    // Readings began polling, or refused to start (false: nothing runs).
    void startFinished(bool started);
    // A cycle was shown: the charts' call site. The slots hold what the
    // kind plots (NaN where nothing); firstPoint on the first cycle, when
    // the charts fit their vertical axis around the values.
    void cycleShown(const QTime& timeOfDay, const velt::ChartSlots& slotValues, bool firstPoint);
    // The readings have ended (failed: a read failed or the block was garbled).
    void readingsFinished(bool failed);

private:
    void startWhenSettled();
    void startPolling(DeviceKind kind);
    void refuseStart();
    void showCycleOnWindow(const Measurement& measurement, int cycle);
    void finishOnWindow(bool failed);
    void showExchange(bool active);
    // The link commands of the "Связь" page that would talk on the line
    // ("Записать в прибор", "Поиск") are disabled while readings run and
    // given back as they were.
    void holdLinkCommands();
    void releaseLinkCommands();
    std::array<int, 4> digits() const;
    void wireDigits();

    PageServices& services_;
    MeasurementPage& page_;
    StatusPanels& status_;
    Context context_;
    bool starting_ = false;
    bool preReadDone_ = false;
    bool archiving_ = false;
    std::optional<std::array<bool, 2>> linkCommandsBefore_; // their enabled state when readings started
    DeviceKind kind_ = DeviceKind::TwoChannel;
    QString family_;
    QStringList lastRow_;
    ReadingsArchive archive_;
    std::unique_ptr<Exchange> exchange_;
    std::unique_ptr<MemoryAccess> memory_;
    std::unique_ptr<ReadingsPoller> poller_;
    QueuedTransfer manualRead_;
    QueuedTransfer manualWrite_;
};

} // namespace velt

Q_DECLARE_METATYPE(velt::ChartSlots)
