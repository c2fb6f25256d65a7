#pragma once

#include "shell/MemoryLayout.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace velt {

class DeviceSession;
class Exchange;
class Operator;
enum class ExchangeResult;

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

// One segment of space 0: [position, position + length), checksum last.
struct MemorySegment {
    int position;
    int length;
};

// A change of the image before its segments are written: false refuses
// (having said why) and leaves the image as it was.
using ImageChange = std::function<bool(QByteArray& image)>;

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
    // checked first: a failed read changes nothing in the image.
    bool readSegments(const MemoryLayout& layout, ProgressRange progress);
    // What a read does with a segment that fails its checksum: refuse it
    // (question empty), or ask the question and on Yes take the bytes as
    // read (the factory settings exist for exactly such devices).
    struct KeepDamaged {
        QString question;
        QString caption;
    };
    // One segment [position, position + length) of space 0 into the image.
    bool readSegment(int position, int length, ProgressRange progress, const KeepDamaged& keepDamaged = {});
    // Seals the segment in the image and writes it at its own address. A
    // segment of space 0 is sent only when the image holds it from this
    // device since this connection (editSegments makes sure of that);
    // anything else is refused before a byte is sent.
    bool writeSegment(int position, int length, ProgressRange progress, Closing closing, int space = SpaceParameters);

    // Reads from the device every one of the segments the image does not
    // hold from it since this connection (progress stays at its start).
    bool holdSegments(const QList<MemorySegment>& segments, ProgressRange progress = {0, 0},
                      const KeepDamaged& keepDamaged = {});
    // The one way to change segments before writing them: the change is
    // tried on the image as it stands first, so a value it refuses sends
    // nothing, not even a read; then the segments not held are read from
    // the device and the change is applied to the image. False when refused
    // or a read failed (the image then holds no part of the change).
    bool editSegments(const QList<MemorySegment>& segments, const ImageChange& change,
                      const KeepDamaged& keepDamaged = {});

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
    // Where the device listens: its network address and line speed index.
    struct LinePlace {
        int address;
        int speedIndex;
        bool operator==(const LinePlace&) const = default;
    };
    // The place the connection bytes just written into the parameter memory
    // name; the device takes it up when the write is closed.
    std::optional<LinePlace> writtenPlace(const QByteArray& bytes, int address) const;
    // The closing request of a write that moves the device: a try whose reply
    // does not come is followed by a look at the new place before the next
    // try, since the device may well have acted and moved already.
    ExchangeResult closeMovingWrite(const QByteArray& closingBody, const LinePlace& to, QByteArray* reply);
    bool listensAt(const LinePlace& place);

    bool waitOutPause();
    void progress(double percent);
    QByteArray prefix() const;
    int blockSize() const;

    Exchange& exchange_;
    DeviceSession& session_;
    Operator& op_;
    // Set by a write of the connection bytes, taken by the next closing.
    std::optional<LinePlace> movesTo_;
    // A write went out without a closing request; a later one closes it.
    bool unclosed_ = false;
};

// Characters a notes text may hold on a device (notes size - checksum width).
int notesLimit(DeviceKind kind, const QString& family);

} // namespace velt
