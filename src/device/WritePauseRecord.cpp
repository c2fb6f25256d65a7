#include "device/WritePauseRecord.h"

#include "device/MemoryAccess.h"
#include "shell/AppPaths.h"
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

const QString kRecordPrefix = QStringLiteral("velt-orn-pause-");

// What is left at nowMs of the pause a record holds. A clock set back or a
// damaged file never holds a command longer than the pause.
qint64 pauseLeft(const QString& file, qint64 nowMs)
{
    const FileContents record = readWholeFile(file, kWritePauseRecordLimit);
    bool ok = false;
    const qint64 endsAt = record.bytes.trimmed().toLongLong(&ok);
    return ok ? std::clamp<qint64>(endsAt - nowMs, 0, kWritePauseMs) : 0;
}

} // namespace

QString writePauseFile(const QString& port)
{
    const QString folder = privateRuntimeFolder();
    if (folder.isEmpty() || port.isEmpty()) {
        return QString();
    }
    // Every character a file name cannot hold ("/" above all) is encoded.
    const QString name = QString::fromLatin1(QUrl::toPercentEncoding(port));
    return QDir(folder).filePath(kRecordPrefix + name);
}

void removeEndedWritePauses(qint64 nowMs)
{
    const QString folder = privateRuntimeFolder();
    if (folder.isEmpty()) {
        return;
    }
    const QDir dir(folder);
    for (const QString& name : dir.entryList({kRecordPrefix + u'*'}, QDir::Files | QDir::Hidden)) {
        const QString file = dir.filePath(name);
        if (pauseLeft(file, nowMs) == 0) {
            QFile::remove(file);
        }
    }
}

void keepWritePause(const QString& port, const DeviceSession& session)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    removeEndedWritePauses(now);
    const qint64 endsAt = session.writePauseEndsAtMs.load();
    const QString path = writePauseFile(port);
    if (path.isEmpty() || endsAt <= now) {
        return;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray::number(endsAt));
        file.commit();
    }
}

qint64 keptWritePauseLeft(const QString& port, qint64 nowMs)
{
    const QString path = writePauseFile(port);
    return path.isEmpty() ? 0 : pauseLeft(path, nowMs);
}

void waitOutKeptWritePause(const QString& port)
{
    const qint64 left = keptWritePauseLeft(port, QDateTime::currentMSecsSinceEpoch());
    if (left > 0) {
        QThread::msleep(static_cast<unsigned long>(left));
    }
    // The pause waited out is over: its record and every other ended one go.
    removeEndedWritePauses(QDateTime::currentMSecsSinceEpoch());
}

} // namespace velt
