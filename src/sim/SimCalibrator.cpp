/*
 * Implements the simulated calibrator station: parseCalibratorOption turns an option text into a
 * config, and answer dispatches each request by its command number while holding the calibrator's
 * mutex. Identify (0) and reading (1) requests are answered directly. Key requests (11) go through
 * keyRequest, which matches whole argument lists for the setup and follow-up requests and passes
 * key presses on to pressKey. Both share the keyboard state (entry_, lastDigit_, keyTaken_,
 * awaitingFunction_, currentMode_), which changes only under the lock. The output current is
 * atomic, so outputCurrent reads it without locking.
 */
#include "sim/SimCalibrator.h"

#include "shell/LineSpeeds.h"

#include <QMutexLocker>
#include <QStringList>

#include <array>

namespace velt::sim {

namespace {

// Digit of each key code; -1 for a key that is no digit.
int digitOfKey(int code)
{
    // A code's position in this table is the digit returned for it; a code not listed gives -1.
    constexpr std::array<int, 10> kDigitKeys{51, 52, 68, 84, 53, 69, 85, 54, 70, 86};
    for (std::size_t digit = 0; digit < kDigitKeys.size(); ++digit) {
        if (kDigitKeys[digit] == code) {
            return static_cast<int>(digit);
        }
    }
    return -1;
}

constexpr int kEnterKey = 64;
const QByteArray kNoError = QByteArrayLiteral("$0");
const QByteArray kUnknownRequest = QByteArrayLiteral("$2");

} // namespace

std::optional<SimCalibratorConfig> parseCalibratorOption(const QString& text)
{
    // Two or three colon-separated parts: "1:9600" and "1:9600:50" pass, while "1" or "1:2:3:4"
    // give nothing.
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2 && parts.size() != 3) {
        return std::nullopt;
    }
    bool addressOk = false;
    bool modelOk = true;
    SimCalibratorConfig config;
    config.address = parts[0].toInt(&addressOk);
    // The speed is checked as text against the calibrator speed list, so only listed speeds get
    // through, and the later toInt needs no check.
    if (!addressOk || config.address < 0 || config.address > 255 || !calibratorSpeedList().contains(parts[1])) {
        return std::nullopt;
    }
    config.baud = parts[1].toInt();
    if (parts.size() == 3) {
        // A trailing empty part, as in "1:9600:", fails this conversion. A left-out part keeps the
        // default model code.
        config.modelCode = parts[2].toInt(&modelOk);
        if (!modelOk || config.modelCode < 0 || config.modelCode > 255) {
            return std::nullopt;
        }
    }
    return config;
}

SimCalibrator::SimCalibrator(const SimCalibratorConfig& config) : config_(config) {}

int SimCalibrator::address() const
{
    QMutexLocker lock(&mutex_);
    return config_.address;
}

qint32 SimCalibrator::baud() const
{
    QMutexLocker lock(&mutex_);
    return config_.baud;
}

void SimCalibrator::setModelCode(int code)
{
    QMutexLocker lock(&mutex_);
    config_.modelCode = code;
}

bool SimCalibrator::inCurrentMode() const
{
    QMutexLocker lock(&mutex_);
    return currentMode_;
}

QList<int> SimCalibrator::keysPressed() const
{
    QMutexLocker lock(&mutex_);
    return keys_;
}

void SimCalibrator::setMeasureSource(std::function<double()> source)
{
    QMutexLocker lock(&mutex_);
    measureSource_ = std::move(source);
}

std::optional<QByteArray> SimCalibrator::answer(const SimRequest& request)
{
    QMutexLocker lock(&mutex_);
    // Captured while locked, because the reading branch releases the lock before it builds its
    // reply.
    const int replyAddress = config_.address;
    switch (request.command) {
    case 0:
        return buildReply(replyAddress, {QByteArray::number(config_.modelCode)});
    case 1: {
        // Only the reading request whose first argument is "1" is known; any other argument, or
        // none at all, answers the unknown-request status.
        if (request.args.value(0) != "1") {
            return buildReply(replyAddress, {kUnknownRequest});
        }
        // The source may ask a simulated device: it runs without this lock.
        const std::function<double()> source = measureSource_;
        // The function was copied first, so a concurrent setMeasureSource cannot replace it while
        // it runs. An unset source reads 0.
        lock.unlock();
        const double measured = source ? source() : 0.0;
        // A source giving 4.0 answers "4.0000".
        return buildReply(replyAddress, {QByteArray::number(measured, 'f', 4)});
    }
    case 11:
        return buildReply(replyAddress, {keyRequest(request.args)});
    default:
        return buildReply(replyAddress, {kUnknownRequest});
    }
}

QByteArray SimCalibrator::keyRequest(const QList<QByteArray>& args)
{
    // The setup requests are matched as whole joined fields: "11;328;1;3;0;" arrives as the
    // arguments 328, 1, 3 and 0 and only matches with exactly these.
    const QByteArray fields = args.join(';');
    if (fields == "328;1;3;0") {
        // Remote operation: the keyboard starts afresh.
        entry_.clear();
        lastDigit_ = 0;
        keyTaken_ = true;
        return kNoError;
    }
    if (fields == "469;1;1;2") {
        awaitingFunction_ = true;
        return kNoError;
    }
    if (fields == "469;1;1;1") {
        // The first follow-up after a key press only acknowledges it. Each further follow-up, with
        // no key in between, appends the last digit again: 4, follow-up, 0, follow-up, follow-up,
        // follow-up gives "4000".
        if (!keyTaken_) {
            keyTaken_ = true;
        } else if (lastDigit_ != 0) {
            entry_ += lastDigit_;
        }
        return kNoError;
    }
    // A key press is "11;37;0;1;CODE;". A code that is not a number falls through to the
    // unknown-request status.
    if (args.size() == 4 && args[0] == "37" && args[1] == "0" && args[2] == "1") {
        bool ok = false;
        const int code = args[3].toInt(&ok);
        if (ok) {
            pressKey(code);
            return kNoError;
        }
    }
    return kUnknownRequest;
}

void SimCalibrator::pressKey(int code)
{
    // Every code is recorded, digit or not, and clears keyTaken_ so that the next follow-up only
    // acknowledges this press.
    keys_.append(code);
    keyTaken_ = false;
    if (const int digit = digitOfKey(code); digit >= 0) {
        lastDigit_ = static_cast<char>('0' + digit);
        entry_ += lastDigit_;
        return;
    }
    if (code != kEnterKey) {
        return;
    }
    // Enter while waiting for a function key selects the current mode and discards typed digits.
    // Otherwise, in the current mode, the entry is read as thousandths of a mA: "4000" gives 4.0
    // and "12500" gives 12.5. In every case the entry is cleared.
    if (awaitingFunction_) {
        awaitingFunction_ = false;
        currentMode_ = true;
    } else if (currentMode_ && !entry_.isEmpty()) {
        output_ = entry_.toLongLong() / 1000.0;
    }
    entry_.clear();
    lastDigit_ = 0;
}

} // namespace velt::sim
