/*
 * Shows and stores the relay settings of a device: the setpoints, hysteresis values, relay links
 * and trip delay held in the memory image. Two layouts are handled: the fixed kinds (OneChannel11,
 * Indicator) with two setpoints, two packed relay bytes and the Mazhoriki count, and OneChannel12
 * with a relay table decoded through RelayTableState and a delay under the count rule. Encoding
 * first decodes the current image into a second state, and PageEdits compares it with the typed
 * state, so only fields whose controls differ are rewritten. readRelayPage reads the kind's
 * segment and then decodes it; writeRelayPage encodes through editSegments, writes the segment
 * with the ";44" closing and then starts a settling pause.
 */
#include "device/RelaySettings.h"

#include "device/MemoryImage.h"
#include "device/PageEdits.h"
#include "device/RelayTable.h"
#include "device/SettingsChecks.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"

namespace velt {

namespace {

// The delay edit of the fixed kinds; kNewMazhoriki below is the table kind's delay edit.
const QString kMazhoriki = QStringLiteral("edMazhoriki");
const QString kNewMazhoriki = QStringLiteral("edNewMazhoriki");
constexpr int kFixedRelays = 2;
// The lower bound of a setpoint; hysteresis checks use 0 instead, and both share the upper bound
// kLimitMax.
constexpr double kLevelMin = -1999;
constexpr double kLimitMax = 9999;
constexpr std::uint8_t kKeptRelayBits = 0x30; // bits 4-5 of a relay byte are written back as read
// Bit 6 holds the relay's sensor-break response and bit 7 its forced state.
constexpr std::uint8_t kSensorBreakBit = 0x40;
constexpr std::uint8_t kForcedBit = 0x80;

// Button states are the texts "1" and "0"; fixedRelayByte treats only "1" as pressed.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString pairName(const char* stem, int relay, int setpoint)
{
    return QLatin1String(stem) + QString::number(relay) + QString::number(setpoint);
}

QString numbered(const char* stem, int n)
{
    return QLatin1String(stem) + QString::number(n);
}

bool isFixedKind(DeviceKind kind)
{
    return kind == DeviceKind::OneChannel11 || kind == DeviceKind::Indicator;
}

// A field the kind lacks reads as 0; the family is left empty for every relay field.
double field(const QByteArray& image, DeviceKind kind, const char* name, int channel = 1)
{
    return fieldValue(image, kind, QString(), name, channel).value_or(0);
}

void put(QByteArray& image, DeviceKind kind, const char* name, int channel, double value)
{
    setFieldValue(image, kind, QString(), name, channel, value);
}

// The byte of relay r (RelayMode1, RelayMode2) on kinds 2 and 3.
int relayByteOffset(DeviceKind kind, int relay)
{
    // Only the fixed kinds call this, with relay 1 or 2.
    return fieldOffset(*findField(kind, QString(), "RelayMode", relay), relay);
}

// One range check: the edit to read, its lower bound and the message shown when the value is
// refused.
struct LimitCheck {
    QString control;
    double min;
    QString message;
};

// The level and hysteresis checks of the page in their order.
QList<LimitCheck> limitChecks(DeviceKind kind)
{
    QList<LimitCheck> checks;
    // The order here is the order storeLimits maps to Level1, Histeresis1, Level2, Histeresis2 by
    // index, so the two lists must change together.
    if (isFixedKind(kind)) {
        checks = {{QStringLiteral("edLevel1"), kLevelMin, QStringLiteral("Уставка 1 должна лежать в пределах -1999..9999!")},
                  {QStringLiteral("edHisteresis1"), 0, QStringLiteral("Гистерезис 1 должен лежать в пределах 0..9999!")},
                  {QStringLiteral("edLevel2"), kLevelMin, QStringLiteral("Уставка 2 должна быть числом!")},
                  {QStringLiteral("edHisteresis2"), 0, QStringLiteral("Гистерезис 2 должен быть числом!")}};
        return checks;
    }
    // All levels come before all hysteresis values; storeLimits relies on this to pick the field
    // from the index.
    for (int k = 1; k <= setpointCount(); ++k) {
        checks.append({relayCellName("ed", kLevelRow, k), kLevelMin,
                       QStringLiteral("Уставка %1 должна лежать в пределах -1999..9999!").arg(k)});
    }
    for (int k = 1; k <= setpointCount(); ++k) {
        checks.append({relayCellName("ed", kHysteresisRow, k), 0,
                       QStringLiteral("Гистерезис %1 должен лежать в пределах 0..9999!").arg(k)});
    }
    return checks;
}

// Where each checked value goes: Level1, Histeresis1, Level2, Histeresis2 on
// kinds 2 and 3; Level 1-4 then Histeresis 1-4 on kind 4. A limit whose
// edit still shows what the image holds keeps its bytes.
void storeLimits(QByteArray& image, DeviceKind kind, const QList<LimitCheck>& checks, const QList<double>& values,
                 const PageEdits& edits)
{
    // checks and values are parallel lists: values[i] is the checked value of checks[i].
    for (qsizetype i = 0; i < checks.size(); ++i) {
        if (!edits.changed(checks.at(i).control)) {
            continue;
        }
        if (isFixedKind(kind)) {
            const char* const names[] = {"Level1", "Histeresis1", "Level2", "Histeresis2"};
            put(image, kind, names[i], 1, values.at(i));
        } else {
            // With 4 setpoints, index 5 gives k = 5 % 4 + 1 = 2 and, being past the first 4, goes
            // to Histeresis 2.
            const int k = static_cast<int>(i % setpointCount()) + 1;
            put(image, kind, i < setpointCount() ? "Level" : "Histeresis", k, values.at(i));
        }
    }
}

// The controls that make up the byte of relay r on kinds 2 and 3.
QStringList fixedRelayControls(int relay)
{
    QStringList names;
    // Each of a relay's two setpoints has its own pair of direction buttons.
    for (int s = 1; s <= 2; ++s) {
        names << pairName("btnLevelMoreU", relay, s) << pairName("btnUMoreLevel", relay, s);
    }
    names << numbered("btnOnSensorBreak", relay) << numbered("chbRelay", relay);
    return names;
}

} // namespace

void decodeRelayByte(int relay, std::uint8_t byte, ControlState& state)
{
    for (int s = 1; s <= 2; ++s) {
        // Two bits per setpoint: bits 0-1 for setpoint 1, bits 2-3 for setpoint 2; 1 presses
        // LevelMoreU, 2 presses UMoreLevel, 0 presses neither. Byte 0x46 gives setpoint 1 link 2,
        // setpoint 2 link 1 and the sensor-break button on.
        const int link = (byte >> (2 * (s - 1))) & 3;
        if (link == 3) {
            continue; // no button state says 3: the pair stays as it was
        }
        state.set(pairName("btnLevelMoreU", relay, s), flag(link == 1));
        state.set(pairName("btnUMoreLevel", relay, s), flag(link == 2));
    }
    state.set(numbered("btnOnSensorBreak", relay), flag((byte & kSensorBreakBit) != 0));
    state.set(numbered("chbRelay", relay), flag((byte & kForcedBit) != 0));
}

namespace {

void decodeFixed(const QByteArray& image, DeviceKind kind, ControlState& state)
{
    state.set(QStringLiteral("edLevel1"), formatGeneral(field(image, kind, "Level1"), 6));
    state.set(QStringLiteral("edHisteresis1"), formatGeneral(field(image, kind, "Histeresis1"), 6));
    state.set(QStringLiteral("edLevel2"), formatGeneral(field(image, kind, "Level2"), 6));
    state.set(QStringLiteral("edHisteresis2"), formatGeneral(field(image, kind, "Histeresis2"), 6));
    for (int r = 1; r <= kFixedRelays; ++r) {
        decodeRelayByte(r, static_cast<std::uint8_t>(image.at(relayByteOffset(kind, r))), state);
    }
    // The stored count is shown truncated to a whole number.
    state.set(kMazhoriki, QString::number(static_cast<int>(field(image, kind, "Mazhoriki"))));
}

void decodeTable(const QByteArray& image, DeviceKind kind, ControlState& state)
{
    // The table is rebuilt from the whole image, so its cells and setpoint types come from the
    // stored bytes.
    const RelayTableState table = RelayTableState::decode(image);
    for (int r = 1; r <= relayCount(); ++r) {
        for (int c = 1; c <= kRelayColumns; ++c) {
            state.set(relayCellName("btn", r, c), QString::number(table.cell(r, c)));
        }
    }
    for (int k = 1; k <= setpointCount(); ++k) {
        state.set(relayCellName("ed", kLevelRow, k), formatGeneral(field(image, kind, "Level", k), 6));
    }
    for (int k = 1; k <= setpointCount(); ++k) {
        state.set(relayCellName("ed", kHysteresisRow, k), formatGeneral(field(image, kind, "Histeresis", k), 6));
    }
    for (int k = 1; k <= setpointCount(); ++k) {
        state.set(relayCellName("btn", kTypeRow, k), QString::number(table.setpointType(k)));
    }
    // The flag selects how the stored value is shown: as a count, or as tenths of a second.
    const bool count = field(image, kind, "NewMazhorikiAsCount") != 0;
    state.set(kNewMazhoriki, CountValue{static_cast<int>(field(image, kind, "NewMazhoriki")), count}.shown());
}

// A relay byte of kinds 2 and 3 from its buttons; a pair the state does not
// hold (read as 3) keeps its bits, as do the reserved bits 4-5.
std::uint8_t fixedRelayByte(const ControlState& state, int relay, std::uint8_t old)
{
    // Only bits 4-5 survive from the old byte; the link, sensor-break and forced bits are rebuilt
    // from the state.
    int byte = old & kKeptRelayBits;
    for (int s = 1; s <= 2; ++s) {
        const QString less = pairName("btnLevelMoreU", relay, s);
        const QString more = pairName("btnUMoreLevel", relay, s);
        int link = 0;
        // With neither button in the state the old two bits stay, even the value 3; if both say
        // "1", LevelMoreU wins. Old 0x3B with setpoint 1 absent and LevelMoreU of setpoint 2
        // pressed gives 0x30 | 3 | 0x04 = 0x37 before bits 6-7.
        if (!state.contains(less) && !state.contains(more)) {
            link = (old >> (2 * (s - 1))) & 3;
        } else if (state.text(less) == QLatin1String("1")) {
            link = 1;
        } else if (state.text(more) == QLatin1String("1")) {
            link = 2;
        }
        byte |= link << (2 * (s - 1));
    }
    // Any text other than "1", or no entry, leaves the bit clear.
    if (state.text(numbered("btnOnSensorBreak", relay)) == QLatin1String("1")) {
        byte |= kSensorBreakBit;
    }
    if (state.text(numbered("chbRelay", relay)) == QLatin1String("1")) {
        byte |= kForcedBit;
    }
    return static_cast<std::uint8_t>(byte);
}

// The table's buttons into the image: a setpoint's type where its button
// changed; a relay's links where one of its link buttons or a type changed
// (a link carries its setpoint's type); its sensor-break and forced bits
// where their buttons changed. The rest keeps its stored bits.
void storeTable(const RelayTableState& table, const QByteArray& image, const PageEdits& edits, QByteArray& bytes)
{
    // Only the table kind reaches here, so its layout is fixed.
    constexpr DeviceKind kind = DeviceKind::OneChannel12;
    // The whole table is encoded into a copy, and only the fields chosen below are copied into
    // bytes, so unchanged fields keep their stored bits.
    QByteArray encoded = image;
    table.encode(encoded);
    QStringList types;
    for (int k = 1; k <= setpointCount(); ++k) {
        const QString type = relayCellName("btn", kTypeRow, k);
        types << type;
        if (edits.changed(type)) {
            copyField(encoded, bytes, kind, QString(), "LevelMode", k);
        }
    }
    // A changed setpoint type rewrites the links of every relay, since each link carries its
    // setpoint's type.
    const bool anyType = edits.anyChanged(types);
    for (int r = 1; r <= relayCount(); ++r) {
        QStringList links;
        for (int k = 1; k <= setpointCount(); ++k) {
            links << relayCellName("btn", r, k);
        }
        if (anyType || edits.anyChanged(links)) {
            copyField(encoded, bytes, kind, QString(), "RelayVsUst", r);
        }
        if (edits.changed(relayCellName("btn", r, kBreakColumn))) {
            copyField(encoded, bytes, kind, QString(), "RelayOnBreak", r);
        }
        if (edits.changed(relayCellName("btn", r, kForcedColumn))) {
            copyField(encoded, bytes, kind, QString(), "RelayForced", r);
        }
    }
}

} // namespace

bool hasRelayPage(DeviceKind kind)
{
    return isFixedKind(kind) || kind == DeviceKind::OneChannel12;
}

ParamSegment relaySegment(DeviceKind kind)
{
    // OneChannel12 covers bytes [62, 109); the fixed kinds cover [49, 70).
    return kind == DeviceKind::OneChannel12 ? ParamSegment{62, 47} : ParamSegment{49, 21};
}

QStringList relayControls(DeviceKind kind)
{
    QStringList names;
    if (isFixedKind(kind)) {
        names << QStringLiteral("edLevel1") << QStringLiteral("edHisteresis1") << QStringLiteral("edLevel2")
              << QStringLiteral("edHisteresis2");
        for (int r = 1; r <= kFixedRelays; ++r) {
            for (int s = 1; s <= 2; ++s) {
                names << pairName("btnLevelMoreU", r, s) << pairName("btnUMoreLevel", r, s);
            }
            names << numbered("btnOnSensorBreak", r) << numbered("chbRelay", r);
        }
        names << kMazhoriki;
    } else if (kind == DeviceKind::OneChannel12) {
        // The table kind's names come from decoding a zeroed image into a scratch state, so this
        // list always follows what decodeTable sets.
        ControlState state;
        decodeTable(QByteArray(154, '\0'), kind, state);
        names = state.names();
    }
    return names;
}

void decodeRelays(const QByteArray& image, DeviceKind kind, ControlState& state)
{
    // Kinds without a relay page leave the state untouched.
    if (isFixedKind(kind)) {
        decodeFixed(image, kind, state);
    } else if (kind == DeviceKind::OneChannel12) {
        decodeTable(image, kind, state);
    }
}

bool encodeRelays(const ControlState& state, DeviceKind kind, QByteArray& image, ControlState& shown, Operator& op)
{
    // Refused without a message for kinds that have no relay page.
    if (!hasRelayPage(kind)) {
        return false;
    }
    // What the image shows now: a control still showing it keeps its field's bytes.
    ControlState stored;
    decodeRelays(image, kind, stored);
    const PageEdits edits(state, stored);

    const QList<LimitCheck> checks = limitChecks(kind);
    QList<double> limits;
    // Every limit is checked before anything is stored; the first refusal returns with the image
    // untouched.
    for (const LimitCheck& check : checks) {
        const auto value = checkedSetting(op, state.text(check.control), true, check.min, kLimitMax, check.message);
        if (!value) {
            return false;
        }
        limits.append(*value);
    }

    // Work happens on a copy that replaces the image only once every check has passed.
    QByteArray bytes = image;
    if (isFixedKind(kind)) {
        // The count is checked even when unchanged but is stored, and its shown text normalised,
        // only when its edit differs from the image.
        const auto count = checkedSetting(op, state.text(kMazhoriki), false, 1, 8,
                                          QStringLiteral("Задержка срабатывания реле должна лежать в пределах 1..8!"));
        if (!count) {
            return false;
        }
        if (edits.changed(kMazhoriki)) {
            put(bytes, kind, "Mazhoriki", 1, *count);
            shown.set(kMazhoriki, QString::number(static_cast<int>(*count)));
        }
        storeLimits(bytes, kind, checks, limits, edits);
        for (int r = 1; r <= kFixedRelays; ++r) {
            // A relay byte is rebuilt only when one of its six controls changed; otherwise its
            // stored byte stays whole.
            if (edits.anyChanged(fixedRelayControls(r))) {
                const int at = relayByteOffset(kind, r);
                bytes[at] = static_cast<char>(fixedRelayByte(state, r, static_cast<std::uint8_t>(image.at(at))));
            }
        }
    } else {
        const auto delay = checkedSetting(op, state.text(kNewMazhoriki), true, 0, 255,
                                          QStringLiteral("Задержка срабатывания реле должна лежать в пределах 0..255!"));
        if (!delay) {
            return false;
        }
        RelayTableState table = RelayTableState::decode(image);
        // A button state the table cannot take refuses the whole page with an error message.
        if (!table.fromControls(state)) {
            op.showMessage(QStringLiteral("Состояние кнопки таблицы реле задано неверно!"), QStringLiteral("Ошибка"),
                           MessageIcon::Error);
            return false;
        }
        storeLimits(bytes, kind, checks, limits, edits);
        // The table encodes over the original image, then copies its chosen fields into bytes.
        storeTable(table, image, edits, bytes);
        if (edits.changed(kNewMazhoriki)) {
            // Typed 2.5 exceeds 0.9444444, so it stores 3 with the count flag set and shows "3";
            // typed 0.5 stores 5 tenths with the flag clear and shows 0.5.
            const CountValue counted = countRule(*delay);
            put(bytes, kind, "NewMazhoriki", 1, counted.stored);
            put(bytes, kind, "NewMazhorikiAsCount", 1, counted.count ? 1 : 0);
            shown.set(kNewMazhoriki, counted.shown());
        }
    }
    image = bytes;
    return true;
}

bool readRelayPage(MemoryAccess& memory, ControlState& state)
{
    DeviceSession& session = memory.session();
    const DeviceKind kind = session.identity().kind;
    if (!hasRelayPage(kind)) {
        return false;
    }
    const ParamSegment segment = relaySegment(kind);
    // The single segment takes the whole progress range.
    if (!memory.readSegment(segment.position, segment.length, {0, 100})) {
        return false;
    }
    decodeRelays(session.image(kind), kind, state);
    // Set only after a successful read and decode.
    session.relayDataRead = true;
    return true;
}

bool writeRelayPage(MemoryAccess& memory, ControlState& state)
{
    DeviceSession& session = memory.session();
    const DeviceKind kind = session.identity().kind;
    const ParamSegment segment = relaySegment(kind);
    // state is passed as both input and shown output, so stored values rewrite the edits in place.
    const auto encode = [&](QByteArray& image) { return encodeRelays(state, kind, image, state, memory.op()); };
    // A refused value or a failed edit returns before anything is sent to the device.
    if (!memory.editSegments({segment}, encode)) {
        return false;
    }
    if (!memory.writeSegment(segment.position, segment.length, {0, 100}, Closing::Close44)) {
        return false;
    }
    // The device is given a settling pause after the write before it is addressed again.
    session.startSettling(kWritePauseMs);
    return true;
}

} // namespace velt
