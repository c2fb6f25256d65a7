#pragma once

#include <QByteArray>
#include <QString>

class QFile;

namespace velt {

// The most a file of each kind brought from outside may hold: far above any
// real one, so only something that is no such file (a device, a stray image)
// is refused before it fills the memory.
inline constexpr qint64 kSettingsFileLimit = qint64(1) << 20;
inline constexpr qint64 kMemoryFileLimit = qint64(4) << 20;
inline constexpr qint64 kWritePauseRecordLimit = qint64(4) << 10;
// The old contents of a file replaced in place, kept until the new ones are written.
inline constexpr qint64 kReplacedFileLimit = qint64(256) << 20;

// The whole contents of a file, or why there are none.
struct FileContents {
    enum class Outcome {
        Read,     // bytes hold the whole file
        Missing,  // nothing exists at the path
        NotAFile, // a folder, a device, a pipe or a socket: never read
        TooLarge, // more than the limit: not read
        Unopened, // the system refused to open it
        Failed,   // reading it failed
    };
    Outcome outcome = Outcome::Failed;
    QByteArray bytes;
    QString error; // for the person: the system's text, or why the file was not read (no path, no full stop)

    bool read() const { return outcome == Outcome::Read; }
};

// Reads a regular file of at most limit bytes. Anything else is refused
// without reading a byte of it, and without waiting: a pipe with no writer
// does not stop the reader.
FileContents readWholeFile(const QString& path, qint64 limit);

// The same for a file already open for reading, read from its start.
FileContents readWholeFile(QFile& file, qint64 limit);

} // namespace velt
