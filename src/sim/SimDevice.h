#pragma once

#include "shell/DeviceKind.h"
#include "sim/SimModel.h"
#include "sim/SimStation.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <array>
#include <functional>

namespace velt::sim {

// What one simulated device is: its kind and family (kind 1 with family "41"
// or "42" is the XX variant), where it listens and how it identifies itself.
struct SimDeviceConfig {
    DeviceKind kind = DeviceKind::TwoChannel;
    QString family = QStringLiteral("1");
    int address = 1;
    qint32 baud = 9600;
    int typeCode = 49;
    QByteArray version = "V5161.3";
    double temperature = 23.6;
};

// The configuration of a model (0-4 or kModelXX) with its own family and
// version text; nothing for an unknown model code.
std::optional<SimDeviceConfig> configForModel(int modelCode, int address, qint32 baud, int typeCode);

// The memory spaces a device answers in (command 40).
enum SimSpace { SpaceParameters = 0, SpaceMeasurement = 1, SpaceNotes = 2, SpaceScratch = 3 };
constexpr int kSpaceCount = 4;

// Error codes of the status field ("$n"): 1 a refused request (bad argument,
// out of the space), 2 a command the device does not know.
constexpr int kStatusRefused = 1;
constexpr int kStatusUnknownCommand = 2;

// One simulated device. It keeps its memory spaces as plain bytes, answers
// the identification, value and memory commands, and adopts the network
// address and speed written into its parameter memory once a write is
// closed. Every member is safe to call from any thread.
class SimDevice : public SimStation {
public:
    explicit SimDevice(const SimDeviceConfig& config);

    int address() const override;
    qint32 baud() const override;
    std::optional<QByteArray> answer(const SimRequest& request) override;

    const SimModel& model() const { return model_; }
    DeviceKind kind() const { return model_.kind; }
    SimDeviceConfig config() const;

    // A copy of a whole memory space (empty for an unknown space).
    QByteArray memory(int space) const;
    // Overwrites bytes of a space from an offset; false when they do not fit.
    bool writeMemory(int space, int offset, const QByteArray& bytes);

    // Moves the device to another address and line speed.
    void setLine(int address, qint32 baud);
    void setTemperature(double celsius);
    // Sets the measured value of a channel (1-based) in the measurement block;
    // false for a channel the device does not have. The calibrator coupling
    // drives the readings through this.
    bool setMeasuredValue(int channel, float value);

    // The bench's hold on the device: called under the device's lock before
    // every answer with its parameter memory and its measurement block,
    // which it rewrites. It must not call back into the device.
    using InputHook = std::function<void(const QByteArray& parameters, QByteArray& measurement)>;
    void setInputHook(InputHook hook);

    // The n-th block write (command 43) from now, n >= 1, is refused: the
    // device answers its refusal status and keeps its memory and pointer.
    // A later call replaces an earlier one; 0 refuses nothing.
    void refuseBlockWrite(int n);

private:
    using Fields = QList<QByteArray>;
    using Handler = Fields (SimDevice::*)(const Fields& args);
    struct CommandEntry {
        int command;
        Handler handler;
    };
    static const CommandEntry kCommands[];

    Fields typeCode(const Fields& args);
    Fields version(const Fields& args);
    Fields value(const Fields& args);
    Fields selectSpace(const Fields& args);
    Fields setPointer(const Fields& args);
    Fields readBytes(const Fields& args);
    Fields writeBytes(const Fields& args);
    Fields closeWrite(const Fields& args);

    static Fields status(int code);

    const SimModel& model_;
    mutable QMutex mutex_;
    SimDeviceConfig config_;
    std::array<QByteArray, kSpaceCount> spaces_;
    int space_ = SpaceParameters;
    int pointer_ = 0;
    bool connectionBytesWritten_ = false;
    int writesUntilRefusal_ = 0; // 0: no refusal waiting
    InputHook inputHook_;
};

} // namespace velt::sim
