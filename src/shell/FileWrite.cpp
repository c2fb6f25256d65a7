#include "shell/FileWrite.h"

#include "shell/FileRead.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace velt {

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

WholeFileSave::WholeFileSave(const QString& path) : path_(path) {}

// A QSaveFile destroyed without commit() removes its temporary file.
WholeFileSave::~WholeFileSave() = default;

bool WholeFileSave::open()
{
    way_ = chooseWriteWay(path_);
    if (way_ == WriteWay::Replace) {
        // QSaveFile follows a symbolic link, replaces the file it ends at and
        // gives the new file the old one's permissions.
        replacing_ = std::make_unique<QSaveFile>(path_);
        if (!replacing_->open(QIODevice::WriteOnly)) {
            error_ = replacing_->errorString();
            replacing_.reset();
            return false;
        }
        return true;
    }
    // Read and write without truncating: the old contents are kept in memory
    // until the new ones are in place. Unbuffered, so that bytes a failed
    // write could not place are not written later.
    inPlace_ = std::make_unique<QFile>(path_);
    if (!inPlace_->open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        error_ = inPlace_->errorString();
        inPlace_.reset();
        return false;
    }
    FileContents old = readWholeFile(*inPlace_, kReplacedFileLimit);
    if (!old.read()) {
        error_ = old.error;
        inPlace_.reset();
        return false;
    }
    oldContents_ = std::move(old.bytes);
    return true;
}

bool WholeFileSave::commit(const QByteArray& bytes)
{
    if (replacing_) {
        // Flushed here: commit() closes the file without looking at whether
        // the bytes still buffered could be written, and would rename a
        // truncated file over the old one.
        const bool saved =
            replacing_->write(bytes) == bytes.size() && replacing_->flush() && replacing_->commit();
        if (!saved) {
            error_ = replacing_->errorString();
            replacing_->cancelWriting();
        }
        replacing_.reset();
        return saved;
    }
    if (inPlace_) {
        const bool saved = commitInPlace(bytes);
        inPlace_.reset();
        return saved;
    }
    return false;
}

bool WholeFileSave::commitInPlace(const QByteArray& bytes)
{
    QFile& file = *inPlace_;
    const auto writeAll = [&file](const QByteArray& contents) {
        return file.seek(0) && file.resize(0) && file.write(contents) == contents.size() && file.flush() &&
               ::fsync(file.handle()) == 0;
    };
    if (writeAll(bytes)) {
        return true;
    }
    error_ = file.errorString();
    // The old contents took this room a moment ago.
    file.unsetError();
    writeAll(oldContents_);
    return false;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* errorText)
{
    WholeFileSave save(path);
    const bool saved = save.open() && save.commit(bytes);
    if (!saved && errorText != nullptr) {
        *errorText = save.errorString();
    }
    return saved;
}

bool writeWholeFileThrough(const QString& path, const std::function<bool(const QString& scratchPath)>& writeTo,
                           QString* errorText)
{
    QString error;
    const auto save = [&] {
        WholeFileSave whole(path);
        if (!whole.open()) {
            error = whole.errorString();
            return false;
        }
        const QTemporaryDir scratchFolder;
        if (!scratchFolder.isValid()) {
            error = scratchFolder.errorString();
            return false;
        }
        const QString scratch = scratchFolder.filePath(QFileInfo(path).fileName());
        if (!writeTo(scratch)) {
            return false; // the writer has its own account of the failure
        }
        QFile written(scratch);
        if (!written.open(QIODevice::ReadOnly)) {
            error = written.errorString();
            return false;
        }
        if (!whole.commit(written.readAll())) {
            error = whole.errorString();
            return false;
        }
        return true;
    };
    const bool saved = save();
    if (!saved && errorText != nullptr) {
        *errorText = error;
    }
    return saved;
}

} // namespace velt
