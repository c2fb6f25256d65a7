#include "shell/FileRead.h"

#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velt {

namespace {

using Outcome = FileContents::Outcome;

FileContents failed(Outcome outcome, int code)
{
    return {outcome, {}, qt_error_string(code)};
}

FileContents tooLarge(qint64 limit)
{
    return {Outcome::TooLarge, {}, QStringLiteral("Файл больше %1 байт").arg(limit)};
}

// Reads from the start of an open descriptor, looking first at what it is.
// The limit holds while reading too: a file can grow meanwhile.
FileContents readDescriptor(int fd, qint64 limit)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return failed(Outcome::Unopened, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        return {Outcome::NotAFile, {}, QStringLiteral("Это не обычный файл")};
    }
    if (status.st_size > limit) {
        return tooLarge(limit);
    }
    // Room for one byte more than the file claims: a file that grows, or one
    // of the system's that claims no size at all, shows itself by filling it.
    QByteArray bytes(status.st_size + 1, Qt::Uninitialized);
    qint64 total = 0;
    while (true) {
        if (total == bytes.size()) {
            if (total > limit) {
                return tooLarge(limit);
            }
            bytes.resize(std::min(total * 2, limit + 1));
        }
        const ssize_t got =
            ::pread(fd, bytes.data() + total, static_cast<size_t>(bytes.size() - total), static_cast<off_t>(total));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return failed(Outcome::Failed, errno);
        }
        if (got == 0) {
            break;
        }
        total += got;
    }
    if (total > limit) {
        return tooLarge(limit);
    }
    bytes.resize(total);
    return {Outcome::Read, bytes, {}};
}

} // namespace

FileContents readWholeFile(const QString& path, qint64 limit)
{
    // Not blocking: opening a pipe for reading would otherwise wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return failed(errno == ENOENT ? Outcome::Missing : Outcome::Unopened, errno);
    }
    FileContents contents = readDescriptor(fd, limit);
    ::close(fd);
    return contents;
}

FileContents readWholeFile(QFile& file, qint64 limit)
{
    return readDescriptor(file.handle(), limit);
}

} // namespace velt
