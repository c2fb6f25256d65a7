#pragma once

#include "shell/MemoryLayout.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace velt {

class DeviceSession;
class Exchange;
class Operator;

// Memory spaces selected with command 40.
enum MemorySpace { SpaceParameters = 0, SpaceMeasurement = 1, SpaceNotes = 2, SpaceScratch = 3 };

// The request that closes a memory write.
enum class Closing {
    None,       // no closing request
    Close44,    // ";44;0;"
    Close11,    // ";11;0;"
    Close11One, // ";11;1;"
};

// Part of ProgressBar1 an operation moves through, in percent.
struct ProgressRange {
    double start = 0;
    double end = 100;
};

// What a notes read gave: nothing read, or the text for memNotes.
struct NotesRead {
    bool read = false;
    QString text;
};

// Pause after a closed memory write before the next memory request.
constexpr int kWritePauseMs = 700;

// The memory access of the connected device: blocks of bytes moved between
// the device's memory spaces and the session's memory image, split by the
// device's block size, with two attempts, progress and the checksum rules
// (a segment enters the image only when its checksum matches; a segment is
// sealed before it is written). Exchanges run at the connection speed.
// Every request first waits out the post-write pause.
class MemoryAccess {
public:
    explicit MemoryAccess(Exchange& exchange);

    // Reads count bytes of a space from an address; nothing on failure (reported).
    std::optional<QByteArray> readMemoryBlock(int address, int count, bool selectSpace, bool showMessages,
                                              ProgressRange progress, int space);
    // The same read at once, without waiting out the post-write pause: the
    // measurement block read during the settling wait, which shares its timer.
    std::optional<QByteArray> readMemoryBlockNow(int address, int count, bool selectSpace, bool showMessages,
                                                 ProgressRange progress, int space);
    // Writes bytes into a space from an address, then the closing request.
    bool writeMemoryBlock(const QByteArray& bytes, int address, ProgressRange progress, Closing closing, int space);

    // The whole parameter memory of the layout into the image, all segments
    // checked first: a failed read changes nothing in the image. With a
    // keepDamaged question a checksum mismatch asks it, and Yes takes the
    // memory as read (an operation that exists to mend a damaged device).
    struct KeepDamaged {
        QString question;
        QString caption;
    };
    bool readSegments(const MemoryLayout& layout, ProgressRange progress, const KeepDamaged& keepDamaged = {});
    // One segment [position, position + length) of space 0 into the image.
    bool readSegment(int position, int length, ProgressRange progress);
    // Seals the segment in the image and writes it at its own address.
    bool writeSegment(int position, int length, ProgressRange progress, Closing closing, int space = SpaceParameters);

    // The notes memory as the text of memNotes (a checksum mismatch asks
    // whether to show it anyway; No gives an empty text).
    NotesRead readNotes(ProgressRange progress);
    // The text into a zero-filled notes block sealed with its checksum;
    // false without sending anything when the text does not fit.
    bool writeNotes(const QString& text, ProgressRange progress);

    DeviceSession& session() { return session_; }
    Operator& op() { return op_; }
    Exchange& exchange() { return exchange_; }

private:
    bool waitOutPause();
    void progress(double percent);
    QByteArray prefix() const;
    int blockSize() const;

    Exchange& exchange_;
    DeviceSession& session_;
    Operator& op_;
};

// Characters a notes text may hold on a device (notes size - checksum width).
int notesLimit(DeviceKind kind, const QString& family);

} // namespace velt
