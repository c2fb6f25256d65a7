#pragma once

#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/Settings.h"
#include "sim/SimBus.h"
#include "sim/SimDevice.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class QCoreApplication;

namespace velt::fuzz {

// The Qt application a target runs in, made once before the first input: a
// QCoreApplication, unless the target defines this itself (a target that
// draws needs a QGuiApplication for its fonts).
QCoreApplication* makeApplication(int& argc, char** argv);

// The fuzzer's bytes as a byte array (deep copy: the fuzzer owns its buffer).
QByteArray bytesOf(const std::uint8_t* data, std::size_t size);

// Stops the run as a finding: prints what failed and aborts, which the fuzzer
// reports as a crash with the input that caused it.
void require(bool holds, const char* what, const QString& detail = QString());

// A file path in the run's own temporary folder.
QString scratchPath(const QString& name);

// Writes the bytes to a path, replacing what was there.
void writeBytes(const QString& path, const QByteArray& bytes);
QByteArray readBytes(const QString& path);

// Says nothing to anyone and answers every question with answer (No unless
// set); counts the messages.
class QuietOperator : public Operator {
public:
    void showMessage(const QString& text, const QString& caption, MessageIcon icon) override;
    bool askYesNo(const QString& text, const QString& caption, MessageIcon icon) override;
    int messages = 0;
    bool answer = false;
};

// A serial line whose every request is answered by the same reception, as
// far as the line keeps it (kReceptionLimit bytes); no wait takes any time.
class ScriptedLine : public SerialLine {
public:
    explicit ScriptedLine(QByteArray reception) : reception_(std::move(reception)) {}
    OpenStep open(const QString&, qint32, QString*) override { return OpenStep::None; }
    bool purge(QString*) override { return true; }
    IoStatus write(const QByteArray& frame, int, qint64* written) override;
    IoStatus waitForCr(int) override;
    IoStatus readQueued(int, QByteArray* data) override;
    void close() override {}

private:
    QByteArray reception_;
    QByteArray queued_;
};

// An exchange over scripted lines (device and calibrator) that all answer with the reception.
struct ScriptedExchange {
    explicit ScriptedExchange(const QByteArray& reception);

    Settings settings;
    DeviceSession session;
    QuietOperator op;
    std::unique_ptr<Exchange> exchange;
};

// The simulated device models: 0-4 are the kinds, 41 the four-channel "41" variant.
inline constexpr std::array<int, 6> kModels{0, 1, 41, 2, 3, 4};

// One simulated device of a model on its own line at 9600 Bd, connected and
// identified as a connection leaves it, with every wait and delay at zero.
struct SimDeviceBench {
    explicit SimDeviceBench(int model, int blockSize = 40, int address = 1);

    std::shared_ptr<sim::SimBus> bus = std::make_shared<sim::SimBus>();
    Settings settings;
    DeviceSession session;
    QuietOperator op;
    std::unique_ptr<Exchange> exchange;
    std::shared_ptr<sim::SimDevice> device;
};

} // namespace velt::fuzz
