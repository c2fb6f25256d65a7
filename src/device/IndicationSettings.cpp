/*
 * Reads and writes the indication settings of the four-channel converter, in one of two layouts
 * chosen by family. The plain layout keeps the per-channel LED and display bits and the brightness
 * in one parameter segment. The XX layout keeps the indication time in a parameter segment, and
 * the brightness, mode and channel as three raw bytes of the notes memory. decodeIndication and
 * encodeIndication map between controls and bytes; the page functions read the right memory, or
 * run the encoding through MemoryAccess::editSegments and then write the segment and the notes
 * bytes under one closing.
 */
#include "device/IndicationSettings.h"

#include "device/MemoryImage.h"
#include "device/SettingsChecks.h"
#include "shell/DeviceDescription.h"
#include "shell/DeviceSession.h"
#include "shell/MemoryLayout.h"

namespace velt {

namespace {

// Control names used as ControlState keys; kChannels is the number of per-channel LED and display
// switch pairs.
const QString kBrightness = QStringLiteral("edBrightness");
const QString kTime = QStringLiteral("edIndicationTime");
const QString kRegime = QStringLiteral("cbIndicationRegime");
const QString kChanel = QStringLiteral("edChanel");
constexpr int kChannels = 4;

// Segments: 154-161 without "41"/"42", 162-164 with them.
constexpr int kLedSegment = 154;
constexpr int kLedSegmentLength = 8;
constexpr int kTimeSegment = 162;
constexpr int kTimeSegmentLength = 3;

// The XX layout is the four-channel kind with a family that isXxFamily accepts; every other kind
// or family uses the plain layout.
bool isXx(DeviceKind kind, const QString& family)
{
    return kind == DeviceKind::FourChannel && isXxFamily(family);
}

// numbered("chbLEDEn", 2) gives "chbLEDEn2".
QString numbered(const char* stem, int n)
{
    return QLatin1String(stem) + QString::number(n);
}

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

double field(const QByteArray& image, DeviceKind kind, const QString& family, const char* name, int channel = 1)
{
    // A field that the layout lacks reads as 0.
    return fieldValue(image, kind, family, name, channel).value_or(0);
}

} // namespace

bool hasIndication(DeviceKind kind)
{
    return kind == DeviceKind::FourChannel;
}

QStringList indicationControls(DeviceKind kind, const QString& family)
{
    if (!hasIndication(kind)) {
        return {};
    }
    if (isXx(kind, family)) {
        return {kBrightness, kTime, kRegime, kChanel};
    }
    QStringList names;
    for (int n = 1; n <= kChannels; ++n) {
        // The plain layout lists the pair of switches for each channel in turn, then the
        // brightness.
        names << numbered("chbLEDEn", n) << numbered("chbIndEn", n);
    }
    names << kBrightness;
    return names;
}

void decodeIndication(const QByteArray& image, const QByteArray& notesBytes, DeviceKind kind, const QString& family,
                      ControlState& state)
{
    if (isXx(kind, family)) {
        // notesBytes must hold at least three bytes; brightness and channel are stored counting
        // from 0, so a byte 0 of 2 shows brightness 3.
        const auto byte = [&notesBytes](int i) { return static_cast<int>(static_cast<std::uint8_t>(notesBytes.at(i))); };
        state.set(kBrightness, QString::number(byte(0) + 1));
        state.set(kTime, QString::number(static_cast<int>(field(image, kind, family, "IndicationTime"))));
        state.set(kRegime, QString::number(byte(1)));
        state.set(kChanel, QString::number(byte(2) + 1));
        return;
    }
    for (int n = 1; n <= kChannels; ++n) {
        state.set(numbered("chbLEDEn", n), flag(field(image, kind, family, "LEDEn", n) != 0));
        state.set(numbered("chbIndEn", n), flag(field(image, kind, family, "IndEn", n) != 0));
    }
    // The plain layout also stores the brightness minus one.
    state.set(kBrightness, QString::number(static_cast<int>(field(image, kind, family, "Brightness")) + 1));
}

QByteArray indicationNotesBytes(int brightness, int regime, int channel)
{
    QByteArray bytes(kXxNotesSettingsCount, '\0');
    // Shown values are stored one lower: brightness 4 and channel 1 give bytes 3 and 0, while the
    // mode index is stored as it is.
    bytes[0] = static_cast<char>(brightness - 1);
    bytes[1] = static_cast<char>(regime);
    bytes[2] = static_cast<char>(channel - 1);
    return bytes;
}

bool encodeIndication(const ControlState& state, DeviceKind kind, const QString& family, QByteArray& image,
                      QByteArray& notesBytes, Operator& op)
{
    if (!hasIndication(kind)) {
        // Kinds without indication are refused without a message.
        return false;
    }
    // Brightness is checked first on both layouts; its failure shows the message and leaves the
    // image untouched.
    const auto brightness = checkedSetting(op, state.text(kBrightness), false, 1, 4,
                                           QStringLiteral("Уровень яркости прибора должен лежать в пределах 1-4!"));
    if (!brightness) {
        return false;
    }
    // The encoding works on a copy, and the image is replaced only at the end, so any refused
    // check leaves it as it was.
    QByteArray bytes = image;
    if (isXx(kind, family)) {
        // Time is checked before channel, so the first failing check is the one whose message
        // shows.
        const auto time = checkedSetting(op, state.text(kTime), false, 2, 100,
                                         QStringLiteral("Время индикации прибора должно лежать в пределах 2-100!"));
        if (!time) {
            return false;
        }
        const auto channel = checkedSetting(op, state.text(kChanel), false, 1, kChannels,
                                            QStringLiteral("Номер канала прибора должен лежать в пределах 1-4!"));
        if (!channel) {
            return false;
        }
        // The mode is a list choice; an index outside the list stores the first item.
        bool ok = false;
        int regime = state.text(kRegime).toInt(&ok);
        if (!ok || regime < 0 || regime >= kIndicationRegimeCount) {
            regime = 0;
        }
        // The indication time goes into the image; brightness, mode and channel go only into
        // notesBytes, which writeIndicationPage writes itself.
        setFieldValue(bytes, kind, family, "IndicationTime", 1, *time);
        notesBytes = indicationNotesBytes(static_cast<int>(*brightness), regime, static_cast<int>(*channel));
    } else {
        setFieldValue(bytes, kind, family, "Brightness", 1, *brightness - 1);
        // Bits 4-7 of both bytes are written as zero.
        const int ledOffset = fieldOffset(*findField(kind, family, "LEDEn"), 1);
        const int indOffset = fieldOffset(*findField(kind, family, "IndEn"), 1);
        // Cleared before the loop, so a switch turned off leaves no set bit behind from the old
        // image.
        bytes[ledOffset] = 0;
        bytes[indOffset] = 0;
        for (int n = 1; n <= kChannels; ++n) {
            // Each switch sets the bit of channel n in LEDEn or IndEn: "1" in the control gives
            // true, and anything else gives false.
            setFieldValue(bytes, kind, family, "LEDEn", n, state.text(numbered("chbLEDEn", n)) == QLatin1String("1"));
            setFieldValue(bytes, kind, family, "IndEn", n, state.text(numbered("chbIndEn", n)) == QLatin1String("1"));
        }
    }
    image = bytes;
    return true;
}

bool readIndicationPage(MemoryAccess& memory, ControlState& state)
{
    DeviceSession& session = memory.session();
    const DeviceIdentity identity = session.identity();
    if (!hasIndication(identity.kind)) {
        return false;
    }
    const bool xx = isXx(identity.kind, identity.familyMajVer);
    // Three zero bytes, so decodeIndication always receives three bytes; the plain layout does not
    // read them.
    QByteArray notesBytes(kXxNotesSettingsCount, '\0');
    if (xx) {
        // The XX read splits the progress into 0-70 for the segment and 70-100 for the notes
        // bytes; a failure in either returns false with the controls unchanged.
        if (!memory.readSegment(kTimeSegment, kTimeSegmentLength, {0, 70})) {
            return false;
        }
        const auto read =
            memory.readMemoryBlock(kXxNotesSettingsAddress, kXxNotesSettingsCount, true, true, {70, 100}, SpaceNotes);
        if (!read) {
            return false;
        }
        notesBytes = *read;
    } else if (!memory.readSegment(kLedSegment, kLedSegmentLength, {0, 100})) {
        return false;
    }
    decodeIndication(session.image(identity.kind), notesBytes, identity.kind, identity.familyMajVer, state);
    return true;
}

bool writeIndicationPage(MemoryAccess& memory, ControlState& state)
{
    const DeviceIdentity identity = memory.session().identity();
    const bool xx = isXx(identity.kind, identity.familyMajVer);
    QByteArray notesBytes;
    // notesBytes holds the result of the last encoding run; editSegments may run the encoding once
    // on a copy before the read.
    const auto encode = [&](QByteArray& image) {
        return encodeIndication(state, identity.kind, identity.familyMajVer, image, notesBytes, memory.op());
    };
    const MemorySegment segment =
        xx ? MemorySegment{kTimeSegment, kTimeSegmentLength} : MemorySegment{kLedSegment, kLedSegmentLength};
    // A refused check or a failed read returns here, before anything is written.
    if (!memory.editSegments({segment}, encode)) {
        return false;
    }
    if (xx) {
        // Both writes are announced to the journal before either one goes out.
        memory.session().writeJournal.plan(SpaceParameters, kTimeSegment, kTimeSegmentLength);
        memory.session().writeJournal.plan(SpaceNotes, kXxNotesSettingsAddress, static_cast<int>(notesBytes.size()));
        // Closing::None leaves the segment write open; the Close44 of the notes block write then
        // closes both.
        if (!memory.writeSegment(kTimeSegment, kTimeSegmentLength, {0, 70}, Closing::None)) {
            return false;
        }
        return memory.writeMemoryBlock(notesBytes, kXxNotesSettingsAddress, {70, 100}, Closing::Close44, SpaceNotes);
    }
    // The plain layout writes and closes its one segment.
    return memory.writeSegment(kLedSegment, kLedSegmentLength, {0, 100}, Closing::Close44);
}

} // namespace velt
