/*
 * Reads and writes the header block of a device: the serial number, the hyphen box, the date of
 * manufacture and, on every kind but the two-channel one, the notes. decodeHeader turns the
 * image's header bytes into control values. writeHeaderPage checks the controls, then runs its
 * encoding through MemoryAccess::editSegments, so the header segment is read first when the image
 * does not hold it. It then writes the sealed segment, followed by the notes block on kinds with
 * notes. Only the serial and date controls that differ from what the image holds are encoded, so
 * untouched fields keep the device's bytes.
 */
#include "device/HeaderPage.h"

#include "device/MemoryAccess.h"
#include "device/MemoryImage.h"
#include "device/PageEdits.h"
#include "device/SerialNumber.h"
#include "link/Exchange.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/TextCodec.h"

#include <QDate>

namespace velt {

namespace {

// Names of the page controls, used as the keys into ControlState; kDateFormat is the text form the
// date control's value is kept and parsed in.
const QString kSerial1 = QStringLiteral("edSerialNo1");
const QString kSerial2 = QStringLiteral("edSerialNo2");
const QString kTire = QStringLiteral("chbTire");
const QString kDate = QStringLiteral("DateTimePicker1");
const QString kNotes = QStringLiteral("memNotes");
const QString kRemain = QStringLiteral("edCharactersRemain");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// Every kind except TwoChannel has a notes memory; this one test decides the notes control, the
// notes read and write, and the split of the progress.
bool hasNotes(DeviceKind kind)
{
    return kind != DeviceKind::TwoChannel;
}

// Header progress: all of it on kind 0, the segment 0-30 and the notes
// 30-100 on the kinds with notes.
ProgressRange segmentProgress(DeviceKind kind)
{
    return {0, hasNotes(kind) ? 30.0 : 100.0};
}

// The plain form stores one number, the one in edSerialNo1: a number typed
// into edSerialNo2 there would be dropped without a word, so it is refused.
bool plainFormKeepsSecondEdit(const PageEdits& changes, const SerialEdits& edits, Operator& op)
{
    // Passes when the hyphen form is on, when edSerialNo2 is the same as the device holds, or when
    // it is blank; only a new, non-blank second number in the plain form is refused.
    if (edits.hyphen || !changes.changed(kSerial2) || edits.number2.trimmed().isEmpty()) {
        return true;
    }
    op.showMessage(QStringLiteral("Вторая часть серийного № задаётся только с дефисом: отметьте «Дефис» или "
                                  "введите номер в первое поле."),
                   QStringLiteral("Ошибка"), MessageIcon::Error);
    return false;
}

} // namespace

QStringList headerControls(DeviceKind kind)
{
    QStringList names{kSerial1, kSerial2, kTire, kDate};
    if (hasNotes(kind)) {
        names << kNotes;
    }
    return names;
}

void decodeHeader(const QByteArray& image, DeviceKind kind, ControlState& state)
{
    // A missing SerialNo field decodes as word 0.
    const auto word = fieldValue(image, kind, QString(), "SerialNo");
    const SerialEdits edits = decodeSerialNo(static_cast<std::uint32_t>(word.value_or(0)));
    state.set(kSerial1, edits.number1);
    state.set(kSerial2, edits.number2);
    state.set(kTire, edits.hyphen ? QStringLiteral("1") : QStringLiteral("0"));
    // Three bytes from dayOffset hold the day, the month and the year since 2000: bytes 15, 3, 24
    // give 2024-03-15.
    const int at = dayOffset(kind);
    const QDate date(2000 + static_cast<std::uint8_t>(image.at(at + 2)), static_cast<std::uint8_t>(image.at(at + 1)),
                     static_cast<std::uint8_t>(image.at(at)));
    // A date the calendar does not have leaves the control as it was.
    if (date.isValid()) {
        state.set(kDate, date.toString(kDateFormat));
    }
}

void showNotes(const QString& text, DeviceKind kind, const QString& family, ControlState& state)
{
    state.set(kNotes, text);
    // The counter is the limit minus the text's length in QString units, so it goes below zero
    // when the text is longer than the limit.
    state.set(kRemain, QString::number(notesLimit(kind, family) - text.size()));
}

bool readHeaderPage(MemoryAccess& memory, ControlState& state)
{
    DeviceSession& session = memory.session();
    const DeviceIdentity identity = session.identity();
    // A failed header read returns false before any control changes.
    if (!memory.readSegment(0, kHeaderLength, segmentProgress(identity.kind))) {
        return false;
    }
    decodeHeader(session.image(identity.kind), identity.kind, state);
    if (hasNotes(identity.kind)) {
        // The notes take the 30-100 part of the progress that the header segment left free; their
        // failure is not passed on to the caller.
        const NotesRead notes = memory.readNotes({30, 100});
        if (notes.read) {
            showNotes(notes.text, identity.kind, identity.familyMajVer, state);
        }
    }
    return true;
}

bool notesUnread(DeviceKind kind, const ControlState& state)
{
    // True for a kind with notes whose state holds no memNotes value at all, as readHeaderPage
    // leaves it when the notes read fails.
    return hasNotes(kind) && !state.value(kNotes);
}

bool writeHeaderPage(MemoryAccess& memory, ControlState& state)
{
    Operator& op = memory.op();
    const DeviceIdentity identity = memory.session().identity();
    const auto storedWord = [&](const QByteArray& image) {
        return static_cast<std::uint32_t>(*fieldValue(image, identity.kind, QString(), "SerialNo"));
    };

    // The checks in their order before anything is read or sent; the
    // serial number is encoded again below into the header as the device
    // holds it (its edits do not set every bit).
    SerialEdits edits{state.text(kSerial1), state.text(kSerial2), state.text(kTire) == QLatin1String("1")};
    // Checked on a copy so the edits stay as typed for the encoding below; this pass only refuses,
    // measured against the word the image now holds.
    if (SerialEdits checkedEdits = edits;
        !encodeSerialNo(checkedEdits, storedWord(memory.session().image(identity.kind)), op)) {
        return false;
    }

    // The two notes checks apply only to kinds with notes; the date check applies to every kind.
    const QString notes = state.text(kNotes);
    const int limit = notesLimit(identity.kind, identity.familyMajVer);
    if (hasNotes(identity.kind) && notes.size() > limit) {
        op.showMessage(QStringLiteral("Число символов для заметок не должно превышать %1!").arg(limit),
                       QStringLiteral("Ошибка"), MessageIcon::Error);
        return false;
    }
    if (const QString foreign = firstCharacterOutsideCp1251(notes); hasNotes(identity.kind) && !foreign.isEmpty()) {
        op.showMessage(QStringLiteral("Символ «%1» не может быть сохранён в заметках прибора: заметки хранятся в "
                                      "кодировке Windows-1251.")
                           .arg(foreign),
                       QStringLiteral("Ошибка"), MessageIcon::Error);
        return false;
    }
    const QDate date = QDate::fromString(state.text(kDate), kDateFormat);
    if (!date.isValid()) {
        op.showMessage(QStringLiteral("Дата изготовления указана неверно"), QStringLiteral("Ошибка"),
                       MessageIcon::Error);
        return false;
    }

    // The serial number and the date are encoded only where the user changed
    // them; otherwise the header keeps the bytes the device holds.
    const auto encode = [&](QByteArray& image) {
        // The header as the image holds it, decoded into a fresh state, is the baseline that
        // PageEdits compares the controls against.
        ControlState stored;
        decodeHeader(image, identity.kind, stored);
        const PageEdits changes(state, stored);
        if (changes.anyChanged({kSerial1, kSerial2, kTire})) {
            // Inside the encoding, so this check only applies when a serial control actually
            // changed.
            if (!plainFormKeepsSecondEdit(changes, edits, op)) {
                return false;
            }
            const auto word = encodeSerialNo(edits, storedWord(image), op);
            if (!word) {
                return false;
            }
            setFieldValue(image, identity.kind, QString(), "SerialNo", 1, *word);
        }
        if (changes.changed(kDate)) {
            setFieldValue(image, identity.kind, QString(), "Day", 1, date.day());
            setFieldValue(image, identity.kind, QString(), "Month", 1, date.month());
            // Only the last two digits are stored: 2024 becomes 24, which matches the 2000 + byte
            // decoding.
            setFieldValue(image, identity.kind, QString(), "Year", 1, date.year() % 100);
        }
        return true;
    };
    // When the image does not hold the header, editSegments first runs encode on a copy to surface
    // refusals, then reads the segment, then encodes the fresh image; a false result leaves the
    // image unchanged.
    if (!memory.editSegments({{0, kHeaderLength}}, encode)) {
        return false;
    }
    // The controls show the serial number as encoded; edSerialNo2 is set back only in the hyphen
    // form, where it is part of the stored number.
    state.set(kSerial1, edits.number1);
    if (edits.hyphen) {
        state.set(kSerial2, edits.number2);
    }

    // The journal is given the whole plan, the header and then the full notes size, before the
    // first block goes out.
    memory.session().writeJournal.plan(SpaceParameters, 0, kHeaderLength);
    if (hasNotes(identity.kind)) {
        memory.session().writeJournal.plan(SpaceNotes, 0, notesSize(identity.kind, identity.familyMajVer));
    }
    // This write sends no closing request of its own; on kinds with notes, the Close44 of
    // writeNotes follows the notes block.
    if (!memory.writeSegment(0, kHeaderLength, segmentProgress(identity.kind), Closing::None)) {
        return false;
    }
    // On a kind without notes, the page ends after the header write.
    return !hasNotes(identity.kind) || memory.writeNotes(notes, {30, 100});
}

} // namespace velt
