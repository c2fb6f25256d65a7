/*
 * Keeps the shared device state behind one mutex: the identity, one memory image per device kind
 * with two byte-wise marks beside it (held from the device, broken by an interrupted write), the
 * exchange log, the current cancel token and the settling deadline. Accessors copy values in and
 * out under the lock. Waits hold no lock while they sleep; they sleep in steps of at most
 * kWaitStepMs, look at the token between steps, and scale every interval by waitScale.
 */
#include "shell/DeviceSession.h"

#include "shell/MemoryLayout.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace velt {

namespace {
// Longest sleep between two looks at the cancel request.
constexpr qint64 kWaitStepMs = 10;
} // namespace

DeviceSession::DeviceSession()
{
    // The images and marks must be sized before any accessor runs: the accessors index the arrays
    // with at(), and takeFromDevice writes only inside the image's current size.
    forgetImages();
}

DeviceIdentity DeviceSession::identity() const
{
    QMutexLocker lock(&mutex_);
    return identity_;
}

void DeviceSession::setIdentity(const DeviceIdentity& identity)
{
    QMutexLocker lock(&mutex_);
    identity_ = identity;
}

// change runs with mutex_ held, so it must not call members of this session that lock it; QMutex
// is not recursive and such a call would block forever.
void DeviceSession::updateIdentity(const std::function<void(DeviceIdentity&)>& change)
{
    QMutexLocker lock(&mutex_);
    change(identity_);
}

QByteArray DeviceSession::image(DeviceKind kind) const
{
    QMutexLocker lock(&mutex_);
    return images_.at(static_cast<std::size_t>(toInt(kind)));
}

void DeviceSession::setImage(DeviceKind kind, const QByteArray& bytes)
{
    QMutexLocker lock(&mutex_);
    images_.at(static_cast<std::size_t>(toInt(kind))) = bytes;
}

void DeviceSession::takeFromDevice(DeviceKind kind, int position, const QByteArray& bytes)
{
    QMutexLocker lock(&mutex_);
    const auto at = static_cast<std::size_t>(toInt(kind));
    QByteArray& image = images_.at(at);
    QBitArray& held = held_.at(at);
    // Bytes past the image's end are dropped. With a 100-byte image, position 96 and 8 bytes, end
    // is 100, so only bytes 96-99 are stored and marked held.
    const auto end = std::min<qsizetype>(image.size(), position + bytes.size());
    for (qsizetype i = position; i < end; ++i) {
        image[i] = bytes.at(i - position);
        held.setBit(i);
    }
}

namespace {

// Sets the bits of a byte range of an image's marks, clipped to the image.
void fillRange(QBitArray& bits, int position, int length, bool value)
{
    // QBitArray::fill takes an exclusive end. A negative position, or a range that starts at or
    // past the end, changes nothing.
    const auto end = std::min<qsizetype>(bits.size(), position + length);
    if (position >= 0 && position < end) {
        bits.fill(value, position, end);
    }
}

// True when every byte of the range is marked; a range outside the image is not.
bool wholeRangeSet(const QBitArray& bits, int position, int length)
{
    // An empty range counts as not set, so holds(kind, p, 0) is false.
    if (position < 0 || length <= 0 || position + length > bits.size()) {
        return false;
    }
    for (int i = position; i < position + length; ++i) {
        if (!bits.testBit(i)) {
            return false;
        }
    }
    return true;
}

} // namespace

void DeviceSession::markHeld(DeviceKind kind, int position, int length, bool held)
{
    QMutexLocker lock(&mutex_);
    fillRange(held_.at(static_cast<std::size_t>(toInt(kind))), position, length, held);
}

bool DeviceSession::holds(DeviceKind kind, int position, int length) const
{
    QMutexLocker lock(&mutex_);
    return wholeRangeSet(held_.at(static_cast<std::size_t>(toInt(kind))), position, length);
}

void DeviceSession::markWriteBroken(DeviceKind kind, int position, int length, bool broken)
{
    QMutexLocker lock(&mutex_);
    fillRange(broken_.at(static_cast<std::size_t>(toInt(kind))), position, length, broken);
}

bool DeviceSession::writeBroken(DeviceKind kind, int position, int length) const
{
    QMutexLocker lock(&mutex_);
    return wholeRangeSet(broken_.at(static_cast<std::size_t>(toInt(kind))), position, length);
}

void DeviceSession::forgetImages()
{
    QMutexLocker lock(&mutex_);
    for (int kind = 0; kind < kDeviceKindCount; ++kind) {
        const int size = imageSize(static_cast<DeviceKind>(kind));
        images_.at(static_cast<std::size_t>(kind)) = QByteArray(size, '\0');
        held_.at(static_cast<std::size_t>(kind)) = QBitArray(size, false);
        broken_.at(static_cast<std::size_t>(kind)) = QBitArray(size, false);
    }
}

void DeviceSession::appendExchangeLog(const QString& line)
{
    QMutexLocker lock(&mutex_);
    exchangeLog_.append(line);
}

QStringList DeviceSession::exchangeLog() const
{
    QMutexLocker lock(&mutex_);
    return exchangeLog_;
}

void DeviceSession::clearExchangeLog()
{
    QMutexLocker lock(&mutex_);
    exchangeLog_.clear();
}

CancelToken DeviceSession::beginOperation()
{
    // The write journal is cleared and the stored token is replaced by a fresh one. Later calls to
    // operationToken(), wait(ms) and waitOutSettling() see the new token.
    writeJournal.clear();
    QMutexLocker lock(&mutex_);
    operation_ = CancelToken{};
    return operation_;
}

void DeviceSession::cancelOperation()
{
    operationToken().cancel();
}

CancelToken DeviceSession::operationToken() const
{
    QMutexLocker lock(&mutex_);
    return operation_;
}

bool DeviceSession::wait(int ms) const
{
    return wait(ms, operationToken());
}

bool DeviceSession::wait(int ms, const CancelToken& token) const
{
    return wait(ms, token, {});
}

bool DeviceSession::wait(int ms, const CancelToken& token, const std::function<bool()>& stopWhen) const
{
    // Negative results become 0. wait(500) with waitScale 0.1 gives a 50 ms deadline, slept as
    // five steps of 10 ms.
    const double scaled = std::max(0.0, ms * waitScale.load());
    const QDeadlineTimer deadline(static_cast<qint64>(std::llround(scaled)), Qt::PreciseTimer);
    // A token cancelled before the call skips the loop. Expiry and stopWhen both end the wait with
    // true; only cancellation gives false.
    while (!token.cancelled() && !deadline.hasExpired() && !(stopWhen && stopWhen())) {
        QThread::msleep(static_cast<unsigned long>(std::min(kWaitStepMs, deadline.remainingTime())));
    }
    return !token.cancelled();
}

void DeviceSession::startSettling(int ms)
{
    const double scaled = std::max(0.0, ms * waitScale.load());
    QMutexLocker lock(&mutex_);
    // The new deadline replaces any running one, so calling startSettling again restarts the
    // interval from now.
    settlingUntil_ = QDeadlineTimer(static_cast<qint64>(std::llround(scaled)), Qt::PreciseTimer);
}

void DeviceSession::stopSettling()
{
    QMutexLocker lock(&mutex_);
    settlingUntil_.reset();
}

bool DeviceSession::settling() const
{
    QMutexLocker lock(&mutex_);
    return settlingUntil_ && !settlingUntil_->hasExpired();
}

qint64 DeviceSession::settlingRemainingMs() const
{
    QMutexLocker lock(&mutex_);
    return settlingUntil_ ? std::max<qint64>(settlingUntil_->remainingTime(), 0) : 0;
}

bool DeviceSession::waitOutSettling() const
{
    // The token is taken once at the call. An operation begun meanwhile does not end this wait;
    // only a cancel of this token does. With no timer running it returns true at once.
    const CancelToken token = operationToken();
    while (settling() && !token.cancelled()) {
        QThread::msleep(static_cast<unsigned long>(kWaitStepMs));
    }
    return !token.cancelled();
}

QString DeviceSession::currentPort() const
{
    // The index is read once, so the range check and the lookup use the same value. An index
    // outside portList gives an empty string.
    const int index = selectedPortIndex;
    return (index >= 0 && index < portList.size()) ? portList.at(index) : QString();
}

} // namespace velt
