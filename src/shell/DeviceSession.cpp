#include "shell/DeviceSession.h"

#include "shell/MemoryLayout.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace velt {

namespace {
// Longest sleep between two looks at the cancel request.
constexpr qint64 kWaitStepMs = 10;
} // namespace

DeviceSession::DeviceSession()
{
    for (int kind = 0; kind < kDeviceKindCount; ++kind) {
        const int size = imageSize(static_cast<DeviceKind>(kind));
        images_.at(static_cast<std::size_t>(kind)) = QByteArray(size, '\0');
    }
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
    const double scaled = std::max(0.0, ms * waitScale.load());
    const QDeadlineTimer deadline(static_cast<qint64>(std::llround(scaled)), Qt::PreciseTimer);
    while (!token.cancelled() && !deadline.hasExpired()) {
        QThread::msleep(static_cast<unsigned long>(std::min(kWaitStepMs, deadline.remainingTime())));
    }
    return !token.cancelled();
}

namespace {
qint64 steadyNowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

void DeviceSession::startWritePause(int ms)
{
    writePauseEndMs_ = steadyNowMs() + ms;
}

bool DeviceSession::writePauseRunning() const
{
    return writePauseEndMs_.load() > steadyNowMs();
}

bool DeviceSession::waitOutWritePause() const
{
    const qint64 remaining = writePauseEndMs_.load() - steadyNowMs();
    return remaining > 0 ? wait(static_cast<int>(remaining)) : !operationToken().cancelled();
}

QString DeviceSession::currentPort() const
{
    const int index = selectedPortIndex;
    return (index >= 0 && index < portList.size()) ? portList.at(index) : QString();
}

} // namespace velt
