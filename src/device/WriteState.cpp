/*
 * Builds, from the session's write journal, an account of how far the current command's writes
 * reached in each memory segment. It then turns that account into a yes/no for partly written
 * memory and into report text. writtenSegments cuts each parameter-memory entry at the layout's
 * segment bounds and keeps entries in other spaces whole. It classifies each piece by the bytes
 * the device took, and a later entry for the same piece overwrites the earlier state. Both other
 * functions call it anew on each use.
 */
#include "device/WriteState.h"

#include "device/MemoryAccess.h"
#include "shell/DeviceSession.h"
#include "shell/MemoryLayout.h"

#include <QStringList>
#include <algorithm>

namespace velt {

namespace {

QString segmentName(const WrittenSegment& segment)
{
    switch (segment.space) {
    case SpaceParameters:
        // The bound to is one past the end, so the piece 9..57 is named "9–56".
        return QStringLiteral("ППЗУ %1–%2").arg(segment.from).arg(segment.to - 1);
    case SpaceNotes:
        return QStringLiteral("заметки");
    default:
        return QStringLiteral("область %1, %2–%3").arg(segment.space).arg(segment.from).arg(segment.to - 1);
    }
}

QStringList namesIn(const QList<WrittenSegment>& segments, WrittenSegment::State state)
{
    QStringList names;
    for (const WrittenSegment& s : segments) {
        // Notes pieces all share one name whatever their bounds, so a name is listed once.
        if (s.state == state && !names.contains(segmentName(s))) {
            names.append(segmentName(s));
        }
    }
    return names;
}

} // namespace

QList<WrittenSegment> writtenSegments(const DeviceSession& session)
{
    const DeviceIdentity identity = session.identity();
    const MemoryLayout& layout = memoryLayout(identity.kind, identity.familyMajVer);
    QList<WrittenSegment> out;
    for (const JournalEntry& e : session.writeJournal.entries()) {
        // end is exclusive.
        const int end = e.address + e.count;
        QList<std::pair<int, int>> pieces;
        if (e.space == SpaceParameters) {
            // Each piece is the entry's overlap with a segment. Entry 5..25 over segments 0..10
            // and 10..40 gives pieces 5..10 and 10..25.
            for (int i = 0; i < layout.segmentCount(); ++i) {
                const int from = std::max(e.address, layout.segmentStart(i));
                const int to = std::min(end, layout.segmentEnd(i));
                if (from < to) {
                    pieces.append({from, to});
                }
            }
        }
        // Other spaces, and parameter entries that overlap no segment, stay one piece.
        if (pieces.isEmpty()) {
            pieces.append({e.address, end});
        }
        const int reached = e.address + e.taken;
        for (const auto& piece : pieces) {
            // Named copies: clang 14 cannot capture a structured binding.
            const int from = piece.first;
            const int to = piece.second;
            // With pieces 5..10 and 10..25 and 8 bytes taken (reached 13), the first piece is
            // Written and the second CutOff. With 3 bytes taken (reached 8), they are CutOff and
            // Untouched.
            const auto state = reached >= to  ? WrittenSegment::Written
                               : reached > from ? WrittenSegment::CutOff
                                                : WrittenSegment::Untouched;
            // A match needs the same space and exact bounds; the list keeps first-appearance
            // order.
            const auto seen = std::find_if(out.begin(), out.end(), [&](const WrittenSegment& s) {
                return s.space == e.space && s.from == from && s.to == to;
            });
            if (seen != out.end()) {
                seen->state = state;
            } else {
                out.append({e.space, from, to, state});
            }
        }
    }
    return out;
}

bool memoryPartlyWritten(const DeviceSession& session)
{
    const QList<WrittenSegment> states = writtenSegments(session);
    const bool someNew = std::any_of(states.cbegin(), states.cend(),
                                     [](const WrittenSegment& s) { return s.state != WrittenSegment::Untouched; });
    const bool someNot = std::any_of(states.cbegin(), states.cend(),
                                     [](const WrittenSegment& s) { return s.state != WrittenSegment::Written; });
    // An empty list gives false, and a lone CutOff segment counts as both new and not written, so
    // it gives true.
    return someNew && someNot;
}

QString writtenStateText(const DeviceSession& session)
{
    const QList<WrittenSegment> states = writtenSegments(session);
    if (states.isEmpty()) {
        return {};
    }
    const QStringList written = namesIn(states, WrittenSegment::Written);
    const QStringList cutOff = namesIn(states, WrittenSegment::CutOff);
    const QStringList untouched = namesIn(states, WrittenSegment::Untouched);
    // This branch is reached when every segment is Untouched.
    if (written.isEmpty() && cutOff.isEmpty()) {
        return QStringLiteral("В память прибора ничего не записано: она осталась прежней.");
    }
    QStringList lines;
    if (!written.isEmpty()) {
        lines.append(QStringLiteral("Записаны: ") + written.join(QStringLiteral(", ")) + QLatin1Char('.'));
    }
    if (!cutOff.isEmpty()) {
        lines.append(QStringLiteral("Записаны не до конца (контрольная сумма может быть неверна): ") +
                     cutOff.join(QStringLiteral(", ")) + QLatin1Char('.'));
    }
    if (!untouched.isEmpty()) {
        lines.append(QStringLiteral("Не записаны: ") + untouched.join(QStringLiteral(", ")) + QLatin1Char('.'));
    }
    // Anything cut off or left untouched means a mix of old and new data.
    if (!cutOff.isEmpty() || !untouched.isEmpty()) {
        lines.append(QStringLiteral("Память прибора обновлена частично: в ней смесь старых и новых данных."));
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace velt
