#pragma once

#include <QByteArray>
#include <QString>

namespace velt {

// How a file's contents are replaced.
enum class WriteWay {
    // A temporary file beside it renamed over it: a failed write leaves the
    // old contents whole.
    Replace,
    // The existing file truncated and written through its own path.
    InPlace,
};

// Replace, unless the rename would lose something the file has: a folder that
// cannot take the temporary file (a writable file in a read-only install
// folder), an owner other than this user (the new file would be ours), or
// further hard links (they would keep the old contents). Symbolic links are
// followed: what counts is the file they end at and its folder.
WriteWay chooseWriteWay(const QString& path);

// Makes bytes the whole contents of the file at path, creating it if needed,
// the way chooseWriteWay picks. False when it cannot be written.
bool writeWholeFile(const QString& path, const QByteArray& bytes);

} // namespace velt
