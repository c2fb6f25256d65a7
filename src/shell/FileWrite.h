#pragma once

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <functional>
#include <memory>

namespace velt {

// How a file's contents are replaced.
enum class WriteWay {
    // A temporary file beside it renamed over it: a failed write leaves the
    // old contents whole.
    Replace,
    // The existing file truncated and written through its own path; its old
    // contents are written back when the new ones cannot be.
    InPlace,
};

// Replace, unless the rename would lose something the file has: a folder that
// cannot take the temporary file (a writable file in a read-only install
// folder), an owner other than this user (the new file would be ours), or
// further hard links (they would keep the old contents). Symbolic links are
// followed: what counts is the file they end at and its folder.
WriteWay chooseWriteWay(const QString& path);

// One save of a whole file: opened first (so that a file that cannot be made
// is found before any work is done for it), then committed with the complete
// contents. The file at path keeps what it held until the commit succeeds;
// a save dropped without a commit leaves it as it was.
class WholeFileSave {
public:
    explicit WholeFileSave(const QString& path);
    ~WholeFileSave();
    WholeFileSave(const WholeFileSave&) = delete;
    WholeFileSave& operator=(const WholeFileSave&) = delete;

    // Prepares the file the way chooseWriteWay picks; false when it cannot be
    // written (errorString() says why).
    bool open();
    // Makes bytes the whole contents of the file; false with the old
    // contents kept.
    bool commit(const QByteArray& bytes);
    // The system's text for the last failure.
    QString errorString() const { return error_; }

private:
    bool commitInPlace(const QByteArray& bytes);

    QString path_;
    WriteWay way_ = WriteWay::Replace;
    std::unique_ptr<QSaveFile> replacing_;
    std::unique_ptr<QFile> inPlace_;
    QByteArray oldContents_;
    QString error_;
};

// Makes bytes the whole contents of the file at path, creating it if needed.
// False, with errorText set and the old contents kept, when it cannot.
bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* errorText = nullptr);

// The same for a writer that can only write to a named file (a library that
// opens its output by name): writeTo writes into a scratch file in the
// system's temporary folder, whose contents then become the file at path.
// Nothing at path changes when writeTo fails.
bool writeWholeFileThrough(const QString& path, const std::function<bool(const QString& scratchPath)>& writeTo,
                           QString* errorText = nullptr);

} // namespace velt
