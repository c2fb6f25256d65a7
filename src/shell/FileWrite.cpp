#include "shell/FileWrite.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/stat.h>
#include <unistd.h>

namespace velt {

namespace {

bool writeReplacing(const QString& path, const QByteArray& bytes)
{
    // QSaveFile follows a symbolic link and replaces the file it ends at.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writeInPlace(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    const bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

} // namespace

WriteWay chooseWriteWay(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        return WriteWay::Replace;
    }
    // The folder that would hold the temporary file is the one of the file
    // a link ends at.
    const QFileInfo target(info.canonicalFilePath());
    if (!QFileInfo(target.absolutePath()).isWritable()) {
        return WriteWay::InPlace;
    }
    struct stat status {};
    if (::stat(QFile::encodeName(target.absoluteFilePath()).constData(), &status) != 0) {
        return WriteWay::Replace;
    }
    if (status.st_uid != ::geteuid() || status.st_nlink > 1) {
        return WriteWay::InPlace;
    }
    return WriteWay::Replace;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes)
{
    return chooseWriteWay(path) == WriteWay::InPlace ? writeInPlace(path, bytes) : writeReplacing(path, bytes);
}

} // namespace velt
