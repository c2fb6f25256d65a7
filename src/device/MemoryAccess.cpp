/*
 * Moves bytes between the device's memories and the session's memory image over an Exchange. Each
 * block read or write selects a memory space (request 40) and sets the start address (41). It then
 * reads (42) or writes (43) in blocks of the identity's block size, with a second attempt after a
 * failure, and a write ends with a closing request. Segments are checked and sealed with a
 * checksum, and the session records which ranges the image holds from the device and which ones
 * this program's own write broke off. The fields unclosed_ and movesTo_ carry state between
 * writes: a write without a closing leaves its closing to the next one, and a write over the
 * address and speed bytes makes the closing follow the device to its new place.
 */
#include "device/MemoryAccess.h"

#include "device/Identify.h"
#include "device/MemoryImage.h"
#include "link/Exchange.h"
#include "link/Frame.h"
#include "shell/DeviceDescription.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/TextCodec.h"

#include <QDateTime>
#include <algorithm>
#include <utility>

namespace velt {

namespace {

// Message texts and captions shared by the read and write paths.
const QString kNoAnswer = QStringLiteral("Прибор не ответил");
const QString kLinkCheck = QStringLiteral("Проверка связи");
const QString kBadData = QStringLiteral("Формат ответа прибора неверный.");
const QString kBadChecksum = QStringLiteral("Контрольная сумма не верна");
const QString kChecksumCaption = QStringLiteral("Проверка контрольной суммы ППЗУ");
const QString kNotHeld = QStringLiteral("Данные для записи не прочитаны из подключенного прибора. Запись отменена.");
const QString kWriteCaption = QStringLiteral("Запись данных в ППЗУ");

// None gives an empty body.
QByteArray closingRequest(Closing closing)
{
    switch (closing) {
    case Closing::Close44:
        return ";44;0;";
    case Closing::Close11:
        return ";11;0;";
    case Closing::Close11One:
        return ";11;1;";
    case Closing::None:
        break;
    }
    return {};
}

// The status of a reply to a write or closing request: the character two
// places after its first ";".
char statusCharacter(const QByteArray& reply)
{
    // A reply with no ";" gives index 1, and so '\0', as does a reply that ends before that place.
    const qsizetype at = reply.indexOf(';') + 2;
    return at >= 2 && at < reply.size() ? reply.at(at) : '\0';
}

// The data of a block reply: exactly 2n hex digits between the first ";"
// and the next one, as bytes; nothing for anything else.
std::optional<QByteArray> blockData(const QByteArray& reply, int n)
{
    const qsizetype first = reply.indexOf(';');
    if (first < 0) {
        return std::nullopt;
    }
    const qsizetype next = reply.indexOf(';', first + 1);
    // With no second ";", next is -1 and the length test fails; for n = 2 the field must be
    // exactly four hex digits, as in ":1;0A1B;".
    if (next - first - 1 != 2 * n) {
        return std::nullopt;
    }
    return hexTextToBytes(reply.mid(first + 1, 2 * n));
}

int blockCount(int count, int size)
{
    // Rounds up: 20 bytes in blocks of 8 take 3 blocks.
    return (count + size - 1) / size;
}

} // namespace

int notesLimit(DeviceKind kind, const QString& family)
{
    const int size = notesSize(kind, family);
    // The checksum takes its width out of the notes block, so the text may use the rest; a kind
    // without notes allows 0.
    return size == 0 ? 0 : size - checksumWidth(kind);
}

MemoryAccess::MemoryAccess(Exchange& exchange) : exchange_(exchange), session_(exchange.session()), op_(exchange.op())
{
}

bool MemoryAccess::waitOutPause()
{
    // Waits out the pause that startSettling began after a closing; the caller sends nothing
    // unless this returns true.
    return session_.waitOutSettling();
}

void MemoryAccess::progress(double percent)
{
    op_.setProgress(static_cast<int>(percent));
}

QByteArray MemoryAccess::prefix() const
{
    // Built from the session's current address: address 12 gives ":12" at the head of every
    // request.
    return ':' + QByteArray::number(session_.address.load());
}

// A setting of 256 masks to 0, and the max then makes it 1.
int MemoryAccess::blockSize() const
{
    // Used as an 8-bit number; the settings keep it within 1-255.
    return std::max(1, session_.identity().blockSize & 0xFF);
}

std::optional<QByteArray> MemoryAccess::readMemoryBlock(int address, int count, bool selectSpace, bool showMessages,
                                                        ProgressRange range, int space)
{
    if (!waitOutPause()) {
        return std::nullopt;
    }
    return readMemoryBlockNow(address, count, selectSpace, showMessages, range, space);
}

std::optional<QByteArray> MemoryAccess::readMemoryBlockNow(int address, int count, bool selectSpace,
                                                           bool showMessages, ProgressRange range, int space)
{
    const int size = blockSize();
    const int blocks = blockCount(count, size);
    // The range is cut into blocks + 2 equal steps: one for the space select, one for the address
    // and one for each block; 3 blocks over 0-100 move in steps of 20.
    const double step = (range.end - range.start) / (blocks + 2);
    const int speed = session_.connectionSpeedIndex;
    const ExchangeOptions asked{.speedIndex = speed, .retry = true, .showMessages = showMessages};
    QByteArray reply;

    auto failed = [&](ExchangeResult result, bool report) {
        // Only a missing answer is reported here, and only when messages are asked for.
        if (result == ExchangeResult::NoAnswer && report) {
            op_.showMessage(kNoAnswer, kLinkCheck, MessageIcon::Error);
        }
        return std::nullopt;
    };

    // False only when the caller has already selected the space.
    if (selectSpace) {
        const ExchangeResult result =
            exchange_.transact(prefix() + ";40;" + QByteArray::number(space) + ';', &reply, asked);
        if (result != ExchangeResult::Success) {
            return failed(result, showMessages);
        }
    }
    double position = range.start + step;
    progress(position);

    // At address 0 the first attempt sends no address request and relies on the select; the second
    // attempt always sets the address, because a failed block leaves the device's pointer unknown.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // Cleared for each attempt, so a bad block in the first attempt does not outlast a good
        // second one.
        session_.errorFlag = false;
        if (address != 0 || attempt == 2) {
            const ExchangeResult result =
                exchange_.transact(prefix() + ";41;" + QByteArray::number(address) + ";0;", &reply, asked);
            if (result != ExchangeResult::Success) {
                return failed(result, showMessages);
            }
        }
        position += step;
        progress(position);

        QByteArray collected;
        bool blockFailed = false;
        const bool lastAttempt = attempt == 2;
        // Block failures in the first attempt stay quiet and break to the second; only the last
        // attempt shows messages and returns at once.
        const ExchangeOptions blockOptions{
            .speedIndex = speed, .retry = false, .showMessages = lastAttempt && showMessages};
        for (int i = 0; i < blocks; ++i) {
            // Every block has the full block size except the last: 20 bytes in blocks of 8 end
            // with a block of 4.
            const int n = i + 1 < blocks ? size : count - (blocks - 1) * size;
            const ExchangeResult result =
                exchange_.transact(prefix() + ";42;" + QByteArray::number(n) + ';', &reply, blockOptions);
            if (result != ExchangeResult::Success) {
                if (lastAttempt) {
                    return failed(result, showMessages);
                }
                blockFailed = true;
                break;
            }
            // A data field that is not exactly 2n hex digits fails the block
            // like a failed exchange: its bytes are never taken.
            const auto data = blockData(reply, n);
            if (!data) {
                session_.errorFlag = true;
                if (lastAttempt) {
                    if (showMessages) {
                        op_.showMessage(kBadData, kLinkCheck, MessageIcon::Error);
                    }
                    return std::nullopt;
                }
                blockFailed = true;
                break;
            }
            collected += *data;
            position += step;
            progress(position);
        }
        // Every block came back in order, so the bytes add up to the count asked for.
        if (!blockFailed) {
            return collected;
        }
    }
    return std::nullopt;
}

bool MemoryAccess::writeMemoryBlock(const QByteArray& bytes, int address, ProgressRange range, Closing closing,
                                    int space)
{
    if (!waitOutPause()) {
        return false;
    }
    const DeviceIdentity identity = session_.identity();
    // Whatever reaches the device's parameter memory this way is no longer
    // what the image holds; a sealed segment write marks it held again.
    if (space == SpaceParameters) {
        // Marked as not held before the first byte goes out, so a failure anywhere leaves the
        // range to be read again before it is written.
        session_.markHeld(identity.kind, address, static_cast<int>(bytes.size()), false);
        // A write over offsets 9-10 records where the device will answer after the closing.
        if (const auto place = writtenPlace(bytes, address)) {
            movesTo_ = place;
        }
    }
    const int size = blockSize();
    const auto count = static_cast<int>(bytes.size());
    const int blocks = blockCount(count, size);
    // The same steps as the read, plus one for the closing request when there is one.
    const double step = (range.end - range.start) / (blocks + (closing != Closing::None ? 3 : 2));
    const int speed = session_.connectionSpeedIndex;
    const ExchangeOptions loud{.speedIndex = speed};
    QByteArray reply;
    // The journal starts before the select, so reached() and closed() track the whole write.
    session_.writeJournal.start(space, address, count);

    auto failed = [&](ExchangeResult result) {
        if (result == ExchangeResult::NoAnswer) {
            op_.showMessage(kNoAnswer, kLinkCheck, MessageIcon::Error);
        }
        return false;
    };

    // Where a write stopped from outside may end: between the segments of
    // the parameter memory, or at the end of the write.
    const auto segmentEndAfter = [&](int offset) {
        if (space == SpaceParameters) {
            const MemoryLayout& layout = memoryLayout(identity.kind, identity.familyMajVer);
            for (int i = 0; i < layout.segmentCount(); ++i) {
                const int end = layout.segmentEnd(i) - address;
                if (end > offset && end < count) {
                    return end;
                }
            }
        }
        return count;
    };
    // A stop asked from outside a procedure (the command line's signal);
    // a procedure's own finish writes on to restore the device.
    const auto stopAsked = [this] { return session_.run.stopRequested() && !session_.run.procedureRunning(); };
    // A stop that was already asked for sends nothing, not even the select.
    if (stopAsked()) {
        return false;
    }

    QByteArray select = prefix() + ";40;";
    // The measurement space is selected by a bare ";40;".
    if (space != SpaceMeasurement) {
        select += QByteArray::number(space) + ';';
    }
    if (const ExchangeResult result = exchange_.transact(select, &reply, loud); result != ExchangeResult::Success) {
        return failed(result);
    }
    double position = range.start + step;
    progress(position);

    bool written = false;
    bool stopped = false;
    int reached = 0; // bytes the device has taken, from the address on
    for (int attempt = 1; attempt <= 2 && !written && !stopped; ++attempt) {
        session_.errorFlag = false;
        // A second attempt sets the address even at 0: the device's pointer
        // after a failed block is unknown.
        if (address != 0 || attempt == 2) {
            const ExchangeResult result =
                exchange_.transact(prefix() + ";41;" + QByteArray::number(address) + ";0;", &reply, loud);
            if (result != ExchangeResult::Success) {
                return failed(result);
            }
        }
        position += step;
        progress(position);

        const bool lastAttempt = attempt == 2;
        const ExchangeOptions blockOptions{.speedIndex = speed, .retry = false, .showMessages = lastAttempt};
        written = true;
        for (int offset = 0; offset < count;) {
            int n = std::min(size, count - offset);
            if (stopAsked()) {
                // The segment in flight is finished, then the write ends.
                const int end = offset == 0 ? 0 : segmentEndAfter(offset - 1);
                if (end == offset) {
                    stopped = true;
                    written = false;
                    break;
                }
                // The block is cut to end at the segment's end, so a stopped write leaves no
                // segment half-written.
                n = std::min(n, end - offset);
            }
            const QByteArray body = prefix() + ";43;" + bytesToHexText(bytes.mid(offset, n)) + ';';
            const ExchangeResult result = exchange_.transact(body, &reply, blockOptions);
            if (result != ExchangeResult::Success) {
                if (lastAttempt) {
                    return failed(result);
                }
                written = false;
                break;
            }
            position += step;
            progress(position);
            // A status of '1' in a block's reply ends the write with its message and no closing,
            // and the second attempt is not tried.
            if (statusCharacter(reply) == '1') {
                op_.showMessage(QStringLiteral("Ошибка записи данных"), QStringLiteral("Запись данных в ППЗУ"),
                                MessageIcon::Error);
                return false;
            }
            offset += n;
            // reached keeps the largest offset across attempts, so a second attempt that starts
            // over does not lower it.
            reached = std::max(reached, offset);
            session_.writeJournal.reached(offset);
        }
    }
    // Both attempts broke off without a stop.
    if (!written && !stopped) {
        return false;
    }
    // A stopped write closes what went out, its own bytes or the earlier
    // writes of its sequence that waited for a later closing.
    const Closing closeWith = stopped && closing == Closing::None ? Closing::Close44 : closing;
    // No closing goes out when none is asked for, or when a stop came before any byte with no
    // earlier write waiting to be closed.
    if (closeWith == Closing::None || (stopped && reached == 0 && !unclosed_)) {
        if (!stopped) {
            // The write succeeded without a closing: unclosed_ lets a later stop close these
            // bytes, and the journal takes the write as finished.
            unclosed_ = true;
            session_.writeJournal.closed();
        }
        return !stopped;
    }
    // A stopped write moves the device only when its connection bytes went out.
    constexpr int kLastConnectionByte = 10;
    // A write from address 0 stopped after 8 bytes never sent offsets 9-10, so the device stays
    // where it is.
    if (stopped && address + reached <= kLastConnectionByte) {
        movesTo_.reset();
    }
    const LinePlace here{session_.address, session_.connectionSpeedIndex};
    // movesTo_ is taken and cleared here, so it applies to one closing only.
    const std::optional<LinePlace> movesTo = std::exchange(movesTo_, std::nullopt);
    const bool moving = movesTo && *movesTo != here;
    // When the closing moves the device, closeMovingWrite looks for it at its new place if the
    // answer does not come back at the old one.
    const ExchangeResult closed = moving ? closeMovingWrite(prefix() + closingRequest(closeWith), *movesTo, &reply)
                                         : exchange_.transact(prefix() + closingRequest(closeWith), &reply, loud);
    // Cleared whatever the result of the closing.
    unclosed_ = false;
    if (closed != ExchangeResult::Success) {
        return failed(closed);
    }
    position += step;
    progress(position);
    // The pause starts before the status is checked, so the next read or write waits on it in
    // waitOutPause either way.
    session_.startSettling(kWritePauseMs);
    session_.writePauseEndsAtMs = QDateTime::currentMSecsSinceEpoch() + kWritePauseMs;
    // After closeMovingWrite has found the device at its new place, the reply is empty and the
    // status reads '\0', not '1'.
    if (statusCharacter(reply) == '1') {
        op_.showMessage(QStringLiteral("Ошибка закрытия файла после записи данных"), QStringLiteral("Закрытие файла"),
                        MessageIcon::Error);
        return false;
    }
    session_.writeJournal.closed();
    // A stopped write returns false even after a good closing.
    return !stopped;
}

std::optional<MemoryAccess::LinePlace> MemoryAccess::writtenPlace(const QByteArray& bytes, int address) const
{
    constexpr int kNetAddressOffset = 9;
    constexpr int kSpeedOffset = 10;
    // Only a write that covers offset 9 or 10 can change the address or speed: 9 bytes from 0 end
    // at offset 8 and give nothing, while a write starting at 9 or 10 gives a place.
    if (address > kSpeedOffset || address + bytes.size() <= kNetAddressOffset) {
        return std::nullopt;
    }
    const DeviceIdentity identity = session_.identity();
    QByteArray image = session_.image(identity.kind);
    // Bytes that reach beyond the image give no place.
    if (address + bytes.size() > image.size()) {
        return std::nullopt;
    }
    // The written bytes are laid over a copy of the image, so fields outside the write keep the
    // image's values.
    image.replace(address, bytes.size(), bytes);
    const auto netAddress = fieldValue(image, identity.kind, identity.familyMajVer, "NetAddress");
    const auto speedIndex = fieldValue(image, identity.kind, identity.familyMajVer, "SpeedIndex");
    if (!netAddress || !speedIndex) {
        return std::nullopt;
    }
    // A speed index the device does not know leaves it at its speed.
    const int index = static_cast<int>(*speedIndex);
    // A baudOfSpeedIndex of 0 marks an index with no known speed.
    return LinePlace{static_cast<int>(*netAddress),
                     baudOfSpeedIndex(index) != 0 ? index : session_.connectionSpeedIndex.load()};
}

bool MemoryAccess::listensAt(const LinePlace& place)
{
    QByteArray reply;
    const QByteArray addressText = QByteArray::number(place.address);
    // A quiet request 0, sent at the target place's address and speed.
    const ExchangeResult result =
        exchange_.transact(':' + addressText + ";0;", &reply, {.speedIndex = place.speedIndex, .showMessages = false});
    // The reply must name the target address between its first character and its first ";".
    if (result != ExchangeResult::Success || reply.mid(1, reply.indexOf(';') - 1) != addressText) {
        return false;
    }
    // Another device already at that place is not the one that moved: it
    // answers with its own type code.
    bool isNumber = false;
    const int typeCode = replyData(reply).toInt(&isNumber);
    const int connectedType = session_.identity().typeCode;
    // With no type code known (0), any number in the data passes.
    return isNumber && (connectedType == 0 || typeCodeOfReply(typeCode) == connectedType);
}

ExchangeResult MemoryAccess::closeMovingWrite(const QByteArray& closingBody, const LinePlace& to, QByteArray* reply)
{
    const int speed = session_.connectionSpeedIndex;
    ExchangeResult result = ExchangeResult::NoAnswer;
    // Both attempts go out at the current speed, the one at which the closing is sent.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        const bool lastAttempt = attempt == 2;
        result =
            exchange_.transact(closingBody, reply, {.speedIndex = speed, .retry = false, .showMessages = lastAttempt});
        if (result == ExchangeResult::Success) {
            break;
        }
        // The device that moved answers the question where it is now; the
        // closing it acted on has nothing more to say.
        if (result == ExchangeResult::NoAnswer || !lastAttempt) {
            if (listensAt(to)) {
                reply->clear();
                result = ExchangeResult::Success;
                break;
            }
        }
    }
    // On success the session follows the device: its address, speed and shown speed become the new
    // place, and errorFlag is cleared.
    if (result == ExchangeResult::Success) {
        session_.address = to.address;
        session_.connectionSpeedIndex = to.speedIndex;
        session_.shownSpeedIndex = to.speedIndex;
        session_.errorFlag = false;
    }
    return result;
}

bool MemoryAccess::readSegments(const MemoryLayout& layout, ProgressRange range)
{
    // One read of the whole memory from offset 0, with progress over the given range.
    const auto bytes = readMemoryBlock(0, layout.totalSize, true, true, range, SpaceParameters);
    if (!bytes) {
        return false;
    }
    // Segments this program's own write broke off are taken as they are
    // (the device's memory as it now stands); any other mismatch refuses.
    bool bad = false;
    // Stops at the first bad segment; a segment that fails its checksum passes only when the
    // session marks it as broken by this program's write.
    for (int i = 0; i < layout.segmentCount() && !bad; ++i) {
        const int start = layout.segmentStart(i);
        const int length = layout.segmentEnd(i) - start;
        bad = !segmentSealed(*bytes, start, layout.segmentEnd(i), layout.kind) &&
              !session_.writeBroken(layout.kind, start, length);
    }
    if (bad) {
        op_.showMessage(kBadChecksum, kChecksumCaption, MessageIcon::Error);
        session_.errorFlag = true;
        return false;
    }
    // The whole memory becomes held, and no range stays marked as broken.
    session_.takeFromDevice(layout.kind, 0, *bytes);
    session_.markWriteBroken(layout.kind, 0, layout.totalSize, false);
    return true;
}

bool MemoryAccess::readSegment(int position, int length, ProgressRange range, const KeepDamaged& keepDamaged)
{
    const DeviceKind kind = session_.identity().kind;
    const auto bytes = readMemoryBlock(position, length, true, true, range, SpaceParameters);
    if (!bytes) {
        return false;
    }
    // A segment this program's own write broke off is taken as it is: the
    // next write seals it again.
    if (!segmentSealed(*bytes, 0, length, kind) && !session_.writeBroken(kind, position, length)) {
        // The message shows first, then the caller's question if there is one; yes keeps the bytes
        // as read, while no or an empty question refuses.
        op_.showMessage(kBadChecksum, kChecksumCaption, MessageIcon::Error);
        if (keepDamaged.question.isEmpty() ||
            !op_.askYesNo(keepDamaged.question, keepDamaged.caption, MessageIcon::Question)) {
            return false;
        }
    }
    // The bytes are taken into the image and no longer marked as broken, whether they were sealed
    // or kept on the question.
    session_.takeFromDevice(kind, position, *bytes);
    session_.markWriteBroken(kind, position, length, false);
    return true;
}

bool MemoryAccess::writeSegment(int position, int length, ProgressRange range, Closing closing, int space)
{
    const DeviceKind kind = session_.identity().kind;
    const bool parameters = space == SpaceParameters;
    // Only the parameter space needs the image to hold the range from the device; other spaces
    // skip this test.
    if (parameters && !session_.holds(kind, position, length)) {
        op_.showMessage(kNotHeld, kWriteCaption, MessageIcon::Error);
        session_.errorFlag = true;
        return false;
    }
    QByteArray image = session_.image(kind);
    // The checksum is sealed into the session image as well, so image and device agree after a
    // good write.
    sealSegment(image, position, length, kind);
    session_.setImage(kind, image);
    const bool written = writeMemoryBlock(image.mid(position, length), position, range, closing, space);
    // The device now holds the segment as the image does; a failed write
    // leaves it unknown, so it is read again before the next write.
    if (parameters) {
        session_.markHeld(kind, position, length, written);
        session_.markWriteBroken(kind, position, length, !written);
    }
    return written;
}

bool MemoryAccess::holdSegments(const QList<MemorySegment>& segments, ProgressRange range,
                                const KeepDamaged& keepDamaged)
{
    const DeviceKind kind = session_.identity().kind;
    for (const MemorySegment& segment : segments) {
        // Held segments are skipped, and every read uses the same progress range.
        if (!session_.holds(kind, segment.position, segment.length) &&
            !readSegment(segment.position, segment.length, range, keepDamaged)) {
            return false;
        }
    }
    return true;
}

bool MemoryAccess::editSegments(const QList<MemorySegment>& segments, const ImageChange& change,
                                const KeepDamaged& keepDamaged)
{
    const DeviceKind kind = session_.identity().kind;
    const bool allHeld = std::all_of(segments.cbegin(), segments.cend(), [&](const MemorySegment& segment) {
        return session_.holds(kind, segment.position, segment.length);
    });
    if (!allHeld) {
        QByteArray trial = session_.image(kind);
        // The change runs first on a throwaway copy, so a refused value shows its message and
        // stops before anything is read; the reads show no progress.
        if (!change(trial) || !holdSegments(segments, {0, 0}, keepDamaged)) {
            return false;
        }
    }
    QByteArray image = session_.image(kind);
    // The change runs again on the image as it stands after the reads.
    if (!change(image)) {
        return false;
    }
    session_.setImage(kind, image);
    return true;
}

NotesRead MemoryAccess::readNotes(ProgressRange range)
{
    const DeviceIdentity identity = session_.identity();
    const int size = notesSize(identity.kind, identity.familyMajVer);
    // An empty result means read is false: the kind has no notes, or the read failed.
    if (size == 0) {
        return {};
    }
    const auto bytes = readMemoryBlock(0, size, true, true, range, SpaceNotes);
    if (!bytes) {
        return {};
    }
    if (!segmentSealed(*bytes, 0, size, identity.kind) &&
        !op_.askYesNo(QStringLiteral("Контрольная сумма для заметок не верна.\r\nВсё равно хотите увидеть эти данные?"),
                      QStringLiteral("Внимание"), MessageIcon::Question)) {
        // A declined question returns read true with an empty text.
        return {true, QString()};
    }
    // The text is the block minus its checksum, cut at the first zero byte; with no zero byte the
    // whole text is kept.
    QByteArray text = bytes->left(notesLimit(identity.kind, identity.familyMajVer));
    if (const qsizetype zero = text.indexOf('\0'); zero >= 0) {
        text.truncate(zero);
    }
    return {true, fromCp1251(text)};
}

bool MemoryAccess::writeNotes(const QString& text, ProgressRange range)
{
    const DeviceIdentity identity = session_.identity();
    const int size = notesSize(identity.kind, identity.familyMajVer);
    const QByteArray encoded = toCp1251(text);
    // The length is measured in Windows-1251 bytes; a text that is too long, or a kind without
    // notes, returns false without a message.
    if (size == 0 || encoded.size() > notesLimit(identity.kind, identity.familyMajVer)) {
        return false;
    }
    // Padded with zeros to the full size, so the checksum covers the whole block and readNotes
    // finds where the text ends.
    QByteArray block(size, '\0');
    block.replace(0, encoded.size(), encoded);
    sealSegment(block, 0, size, identity.kind);
    return writeMemoryBlock(block, 0, range, Closing::Close44, SpaceNotes);
}

} // namespace velt
