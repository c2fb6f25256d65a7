#include "device/WritePauseRecord.h"

#include "device/MemoryAccess.h"
#include "shell/DeviceSession.h"
#include "shell/FileRead.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QThread>
#include <QUrl>
#include <algorithm>

namespace velt {

namespace {

// The runtime folder of the session's user; the temporary folder without one.
QString runtimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return runtime.isEmpty() || !QDir(runtime).exists() ? QDir::tempPath() : runtime;
}

} // namespace

QString writePauseFile(const QString& port)
{
    // Every character a file name cannot hold ("/" above all) is encoded.
    const QString name = QString::fromLatin1(QUrl::toPercentEncoding(port));
    return QDir(runtimeFolder()).filePath(QStringLiteral("velt-orn-pause-") + name);
}

void keepWritePause(const QString& port, const DeviceSession& session)
{
    const qint64 endsAt = session.writePauseEndsAtMs.load();
    if (port.isEmpty() || endsAt <= QDateTime::currentMSecsSinceEpoch()) {
        return;
    }
    QSaveFile file(writePauseFile(port));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::number(endsAt));
        file.commit();
    }
}

qint64 keptWritePauseLeft(const QString& port, qint64 nowMs)
{
    const FileContents record = readWholeFile(writePauseFile(port), kWritePauseRecordLimit);
    bool ok = false;
    const qint64 endsAt = record.bytes.trimmed().toLongLong(&ok);
    // A clock set back or a damaged file never holds a command longer than the pause.
    return ok ? std::clamp<qint64>(endsAt - nowMs, 0, kWritePauseMs) : 0;
}

void waitOutKeptWritePause(const QString& port)
{
    const qint64 left = keptWritePauseLeft(port, QDateTime::currentMSecsSinceEpoch());
    if (left > 0) {
        QThread::msleep(static_cast<unsigned long>(left));
    }
}

} // namespace velt
