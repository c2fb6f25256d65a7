#pragma once

#include "link/SerialLine.h"
#include "sim/SimBus.h"

#include <QMap>
#include <chrono>
#include <memory>
#include <vector>

namespace velt::sim {

// Port names of the simulator in the port list: the device line, and the
// calibrator's line (served once the calibrator joins the simulator).
inline const QString kSimDevicePort = QStringLiteral("SIM1");
inline const QString kSimCalibratorPort = QStringLiteral("SIM2");

// An in-process serial line onto a simulated bus. A written frame reaches the
// bus at once; its reply then arrives byte by byte as the wire would deliver
// it at the line's speed (10 bits per byte, after the request itself).
// Used by one thread at a time, as every line is.
class SimLine : public SerialLine {
public:
    // The most a line holds unread, far beyond any reply: what a client
    // never reads is dropped there, as a driver's full input queue does.
    static constexpr qsizetype kInputQueueBytes = 64 * 1024;

    explicit SimLine(std::shared_ptr<SimBus> bus);
    ~SimLine() override;

    OpenStep open(const QString& name, qint32 baud, QString* errorText) override;
    bool purge(QString* errorText) override;
    IoStatus write(const QByteArray& frame, int timeoutMs, qint64* written) override;
    IoStatus waitForCr(int timeoutMs) override;
    IoStatus readQueued(int timeoutMs, QByteArray* data) override;
    void close() override;

private:
    using Clock = std::chrono::steady_clock;

    bool usable() const;

    std::shared_ptr<SimBus> bus_;
    bool open_ = false;
    qint32 baud_ = 0;
    // Bytes on their way in, each with the moment it has arrived.
    QByteArray incoming_;
    std::vector<Clock::time_point> arrival_;
    Clock::time_point lineFreeAt_{};
};

// A LineMaker that gives simulated lines for the named buses (for example
// kSimDevicePort) and the system's serial lines for every other name.
LineMaker simLineMaker(QMap<QString, std::shared_ptr<SimBus>> buses);

// The same for the device bus alone, under kSimDevicePort.
LineMaker simLineMaker(std::shared_ptr<SimBus> deviceBus);

} // namespace velt::sim
