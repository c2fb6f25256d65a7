/*
 * Builds and runs one simulated device: the constructor fills its four memory spaces from the
 * model, and answer looks up the request's command in kCommands and calls the matching handler,
 * whose fields buildReply wraps under the address the request found. The memory commands share a
 * cursor: selectSpace (40) picks space_ and resets pointer_, setPointer (41) moves it, and
 * readBytes (42) and writeBytes (43) advance it by the bytes they move. A block write that touches
 * the address or speed bytes of the parameter space sets connectionBytesWritten_, and closeWrite
 * (44 or 11) then moves the device to the written address and speed. Handlers run inside answer,
 * under mutex_.
 */
#include "sim/SimDevice.h"

#include "link/Frame.h"
#include "shell/LineSpeeds.h"
#include "sim/SimMemory.h"

#include <QMutexLocker>
#include <algorithm>
#include <cmath>

namespace velt::sim {

namespace {

// Byte offsets in the parameter space of the network address and the speed index; writeBytes
// watches them and closeWrite reads them back.
constexpr int kNetAddressOffset = 9;
constexpr int kSpeedOffset = 10;

const SimModel& modelFor(const SimDeviceConfig& config)
{
    // Four-channel devices of family "41" or "42" take the kModelXX table; every other config
    // looks up its model by the number of its kind.
    const bool xx = config.kind == DeviceKind::FourChannel &&
                    (config.family == QLatin1String("41") || config.family == QLatin1String("42"));
    const SimModel* model = findModel(xx ? kModelXX : toInt(config.kind));
    Q_ASSERT(model);
    return *model;
}

// Gives nothing for a missing, non-numeric or negative argument, so handlers only see values from
// 0 up.
std::optional<int> argument(const QList<QByteArray>& args, int index)
{
    bool ok = false;
    const int value = args.value(index).toInt(&ok);
    return ok && value >= 0 ? std::optional<int>(value) : std::nullopt;
}

// "Имитатор " in Windows-1251, the code page of the notes text.
const QByteArray kNotesPrefix = QByteArrayLiteral("\xC8\xEC\xE8\xF2\xE0\xF2\xEE\xF0 ");

} // namespace

std::optional<SimDeviceConfig> configForModel(int modelCode, int address, qint32 baud, int typeCode)
{
    // The model fixes kind, family and version. Address, speed and type code come from the caller,
    // and the temperature keeps its default.
    const SimModel* model = findModel(modelCode);
    if (!model) {
        return std::nullopt;
    }
    SimDeviceConfig config;
    config.kind = model->kind;
    config.family = QString::fromLatin1(model->family);
    config.address = address;
    config.baud = baud;
    config.typeCode = typeCode;
    config.version = model->version;
    return config;
}

const SimDevice::CommandEntry SimDevice::kCommands[] = {
    {0, &SimDevice::typeCode},     {254, &SimDevice::version},   {1, &SimDevice::value},
    {40, &SimDevice::selectSpace}, {41, &SimDevice::setPointer}, {42, &SimDevice::readBytes},
    {43, &SimDevice::writeBytes},  {44, &SimDevice::closeWrite}, {11, &SimDevice::closeWrite},
};

SimDevice::SimDevice(const SimDeviceConfig& config) : model_(modelFor(config)), config_(config)
{
    // The parameter memory is built from the address and the speed index of the configured baud,
    // the notes from the prefix followed by the version text. The scratch space starts all zero.
    spaces_[SpaceParameters] = initialParameterMemory(model_, config.address, speedIndexOfBaud(config.baud));
    spaces_[SpaceMeasurement] = initialMeasurementBlock(model_, config.temperature);
    spaces_[SpaceNotes] = initialNotesMemory(model_, kNotesPrefix + config.version);
    spaces_[SpaceScratch] = QByteArray(kScratchSpaceSize, '\0');
}

int SimDevice::address() const
{
    QMutexLocker lock(&mutex_);
    return config_.address;
}

qint32 SimDevice::baud() const
{
    QMutexLocker lock(&mutex_);
    return config_.baud;
}

SimDeviceConfig SimDevice::config() const
{
    QMutexLocker lock(&mutex_);
    return config_;
}

std::optional<QByteArray> SimDevice::answer(const SimRequest& request)
{
    QMutexLocker lock(&mutex_);
    // The readings are refreshed before every request except the block
    // reads (42) that follow a pointer: a block read over several requests
    // sees one snapshot, as the device's own measurement cycle gives it, and
    // no value is torn between two refreshes.
    constexpr int kReadBlockCommand = 42;
    // The hook gets references into spaces_, so whatever it writes into the measurement block is
    // what the following reads return.
    if (inputHook_ && request.command != kReadBlockCommand) {
        inputHook_(spaces_[SpaceParameters], spaces_[SpaceMeasurement]);
    }
    // The reply goes out under the address the request found, even when the
    // request moves the device to another one.
    const int replyAddress = config_.address;
    // Linear search of the table; commands 44 and 11 share closeWrite. A command not in the table
    // answers status 2.
    for (const CommandEntry& entry : kCommands) {
        if (entry.command == request.command) {
            return buildReply(replyAddress, (this->*entry.handler)(request.args));
        }
    }
    return buildReply(replyAddress, status(kStatusUnknownCommand));
}

QByteArray SimDevice::memory(int space) const
{
    QMutexLocker lock(&mutex_);
    return space >= 0 && space < kSpaceCount ? spaces_[space] : QByteArray();
}

bool SimDevice::writeMemory(int space, int offset, const QByteArray& bytes)
{
    QMutexLocker lock(&mutex_);
    // A write that would run past the end of a space is rejected, so a space never changes size.
    if (space < 0 || space >= kSpaceCount || offset < 0 || offset + bytes.size() > spaces_[space].size()) {
        return false;
    }
    spaces_[space].replace(offset, bytes.size(), bytes);
    return true;
}

void SimDevice::setLine(int address, qint32 baud)
{
    QMutexLocker lock(&mutex_);
    config_.address = address;
    config_.baud = baud;
}

void SimDevice::setTemperature(double celsius)
{
    QMutexLocker lock(&mutex_);
    config_.temperature = celsius;
    // The measurement block stores the temperature rounded to a signed byte, so 23.6 is stored as
    // 24. Command 1 answers the unrounded config value "23.6".
    putField(spaces_[SpaceMeasurement], model_.measurementTemperatureOffset, FieldType::I8, std::round(celsius));
}

bool SimDevice::setMeasuredValue(int channel, float value)
{
    QMutexLocker lock(&mutex_);
    // Channels are numbered from 1 up to the number of value offsets the model lists.
    if (channel < 1 || channel > static_cast<int>(model_.measuredValueOffsets.size())) {
        return false;
    }
    putField(spaces_[SpaceMeasurement], model_.measuredValueOffsets[channel - 1], FieldType::F32, value);
    return true;
}

void SimDevice::setInputHook(InputHook hook)
{
    QMutexLocker lock(&mutex_);
    inputHook_ = std::move(hook);
}

void SimDevice::refuseBlockWrite(int n)
{
    QMutexLocker lock(&mutex_);
    // A negative count is clamped to 0, which cancels any waiting refusal.
    writesUntilRefusal_ = std::max(0, n);
}

SimDevice::Fields SimDevice::status(int code)
{
    return {'$' + QByteArray::number(code)};
}

SimDevice::Fields SimDevice::typeCode(const Fields&)
{
    return {QByteArray::number(config_.typeCode)};
}

SimDevice::Fields SimDevice::version(const Fields&)
{
    return {config_.version};
}

// Every value number reads the device temperature; the program asks only for it.
SimDevice::Fields SimDevice::value(const Fields& args)
{
    // The value number must be a non-negative integer; which number it is does not change the
    // answer.
    if (!argument(args, 0)) {
        return status(kStatusRefused);
    }
    return {QByteArray::number(config_.temperature, 'f', 1)};
}

SimDevice::Fields SimDevice::selectSpace(const Fields& args)
{
    const auto space = argument(args, 0);
    // Selecting a space rewinds the pointer to 0, even when the current space is selected again.
    if (!space || *space >= kSpaceCount) {
        return status(kStatusRefused);
    }
    space_ = *space;
    pointer_ = 0;
    return status(0);
}

SimDevice::Fields SimDevice::setPointer(const Fields& args)
{
    const auto pointer = argument(args, 0);
    // The pointer may equal the space size; a read or write from there is then refused.
    if (!pointer || *pointer > spaces_[space_].size()) {
        return status(kStatusRefused);
    }
    pointer_ = *pointer;
    return status(0);
}

SimDevice::Fields SimDevice::readBytes(const Fields& args)
{
    const auto count = argument(args, 0);
    // Compared as a remainder so that a huge count cannot overflow the sum.
    if (!count || *count <= 0 || *count > spaces_[space_].size() - pointer_) {
        return status(kStatusRefused);
    }
    // A read of 3 bytes at pointer 10 returns bytes 10 to 12 as hex text and leaves the pointer at
    // 13, so consecutive reads walk through the space.
    const QByteArray bytes = spaces_[space_].mid(pointer_, *count);
    pointer_ += *count;
    return {bytesToHexText(bytes)};
}

SimDevice::Fields SimDevice::writeBytes(const Fields& args)
{
    // Only block writes spend the countdown. With refuseBlockWrite(2), the first write proceeds
    // and the second is refused before memory or pointer change; the counter is then 0, and
    // nothing more is refused.
    if (writesUntilRefusal_ > 0 && --writesUntilRefusal_ == 0) {
        return status(kStatusRefused);
    }
    const auto bytes = hexTextToBytes(args.value(0));
    // Bad hex, an empty payload or one running past the end of the space is refused without
    // writing anything.
    if (!bytes || bytes->isEmpty() || bytes->size() > spaces_[space_].size() - pointer_) {
        return status(kStatusRefused);
    }
    spaces_[space_].replace(pointer_, bytes->size(), *bytes);
    // Any write overlapping byte 9 or byte 10 counts: pointer 8 with 2 bytes touches byte 9, while
    // pointer 11 touches neither.
    if (space_ == SpaceParameters && pointer_ <= kSpeedOffset && pointer_ + bytes->size() > kNetAddressOffset) {
        connectionBytesWritten_ = true;
    }
    pointer_ += static_cast<int>(bytes->size());
    return status(0);
}

// Closing a write: the device answers at its old address and speed, then
// takes up the ones written into its parameter memory.
SimDevice::Fields SimDevice::closeWrite(const Fields&)
{
    // Built before the line changes; answer has already captured the old address for the reply.
    const Fields reply = status(0);
    if (connectionBytesWritten_) {
        connectionBytesWritten_ = false;
        const QByteArray& parameters = spaces_[SpaceParameters];
        // The speed byte is masked with the model's mask before the lookup. An index with no known
        // speed (baud 0) keeps the old speed, but the address byte is always taken.
        const int speedIndex = static_cast<std::uint8_t>(parameters.at(kSpeedOffset)) & model_.speedIndexMask;
        if (const qint32 newBaud = baudOfSpeedIndex(speedIndex); newBaud != 0) {
            config_.baud = newBaud;
        }
        config_.address = static_cast<std::uint8_t>(parameters.at(kNetAddressOffset));
    }
    return reply;
}

} // namespace velt::sim
