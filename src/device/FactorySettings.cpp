/*
 * Puts factory values into a device's memory image and writes them to the device.
 * applyFactoryValues sets the channel fields common to all kinds and then those of the device's
 * kind. factoryWritePlan lists the writes for each kind with their progress ranges, and
 * factorySegments derives from that plan the memory segments to read and edit.
 * writeFactorySettings ties these together under a run guard: it edits the segments as the device
 * holds them, then runs each plan step in order. On success it moves the session to the factory
 * address and speed and reads the memory back.
 */
#include "device/FactorySettings.h"

#include "device/MemoryImage.h"
#include "device/ParamPage.h"
#include "link/Exchange.h"
#include "shell/DeviceDescription.h"
#include "shell/DeviceSession.h"

#include <array>

namespace velt {

namespace {

// A value for every channel of a field the layout has (1 to 4).
constexpr int kAllChannels = 0;

// One field value to set; channel is a channel number, or kAllChannels to set channels 1 to 4.
struct FactoryValue {
    const char* field;
    int channel;
    double value;
};

// The channel parameters every converter gets (fields a layout lacks are skipped).
constexpr FactoryValue kChannelValues[] = {
    {"NetAddress", 1, kFactoryAddress},
    {"SpeedIndex", 1, kFactorySpeedIndex},
    {"NumChars", kAllChannels, 2},
    {"NumUsred", kAllChannels, 1},
    {"SQRT", kAllChannels, 0},
    {"InputMin", kAllChannels, 0},
    {"InputMax", kAllChannels, 100},
    {"OutputMin", kAllChannels, 0},
    {"OutputMax", kAllChannels, 100},
    {"Rezhim", kAllChannels, 3},
    {"Obriv", kAllChannels, 0},
    {"ObrivCurrent", kAllChannels, 22.5},
};

constexpr FactoryValue kTwoChannelValues[] = {{"OtobrVelichina", kAllChannels, 5}};

constexpr FactoryValue kFourChannelValues[] = {
    {"LEDEn", kAllChannels, 1},
    {"IndEn", kAllChannels, 1},
    {"Brightness", 1, 3},
};
// Added only for families that isXxFamily accepts, on top of the four-channel values.
constexpr FactoryValue kXxValues[] = {{"IndicationTime", 1, 60}, {"ChanelConfig", 1, 2}};

// Kinds 2, 3 and 4 (the password is added apart: it is a setting).
constexpr FactoryValue kOneChannelValues[] = {
    {"OtobrVelichina", 1, 0},       {"ManualCorrection", 1, 1}, {"TemperatureCorrection", 1, 1},
    {"ManualScaleFactor", 1, 0},    {"ManualNullDreyf", 1, 0},
};

// Kinds 2 and 3: two setpoints, relay 1 below setpoint 1, relay 2 above setpoint 2.
constexpr FactoryValue kTwoSetpointValues[] = {
    {"Level1", 1, 15}, {"Histeresis1", 1, 0.1}, {"Level2", 1, 85}, {"Histeresis2", 1, 0.1}, {"Mazhoriki", 1, 2},
};
// The relay behaviour bytes: the link bits (0-3), no sensor break (bit 6),
// not forced (bit 7); the reserved bits 4-5 are kept.
constexpr int kRelayModeKept = 0x30;
// Relay 1 gets 1 in bits 0-1 and relay 2 gets 2 in bits 2-3, which is 8.
constexpr std::array<int, 2> kRelayModeLinks{1, 2 << 2};

// Kind 4: four setpoints, relay r linked to setpoint r alone with its mode.
constexpr std::array<double, 4> kLevels{15, 40, 60, 85};
// Mode 1 for setpoints 1-2 and mode 2 for setpoints 3-4; putFourSetpoints also shifts each mode
// into relay k's two-bit link slot.
constexpr std::array<int, 4> kLevelModes{1, 1, 2, 2};

// kAllChannels writes the same value to channels 1 to 4; any other channel number writes only that
// channel.
void put(QByteArray& image, DeviceKind kind, const QString& family, const FactoryValue& v)
{
    if (v.channel != kAllChannels) {
        setFieldValue(image, kind, family, v.field, v.channel, v.value);
        return;
    }
    for (int channel = 1; channel <= 4; ++channel) {
        setFieldValue(image, kind, family, v.field, channel, v.value);
    }
}

template <std::size_t N>
void putAll(QByteArray& image, DeviceKind kind, const QString& family, const FactoryValue (&values)[N])
{
    for (const FactoryValue& v : values) {
        put(image, kind, family, v);
    }
}

void putFourSetpoints(QByteArray& image, const QString& family)
{
    // The kind is fixed because applyFactoryValues calls this function only for OneChannel12.
    constexpr DeviceKind kind = DeviceKind::OneChannel12;
    for (int k = 1; k <= 4; ++k) {
        const auto i = static_cast<std::size_t>(k - 1);
        setFieldValue(image, kind, family, "Level", k, kLevels[i]);
        setFieldValue(image, kind, family, "Histeresis", k, 0.1);
        setFieldValue(image, kind, family, "LevelMode", k, kLevelModes[i]);
        // Relay k takes two bits starting at 2*(k-1): for k = 1 to 4 this gives 1, 4, 32 and 128,
        // linking each relay to its own setpoint only.
        setFieldValue(image, kind, family, "RelayVsUst", k, kLevelModes[i] << (2 * (k - 1)));
        setFieldValue(image, kind, family, "RelayOnBreak", k, 0);
        setFieldValue(image, kind, family, "RelayForced", k, 0);
    }
    setFieldValue(image, kind, family, "NewMazhoriki", 1, 2);
}

void putRelayModes(QByteArray& image, DeviceKind kind, const QString& family)
{
    for (int relay = 1; relay <= 2; ++relay) {
        // A missing field reads as 0. With an old value of 0xF5, 0x30 is kept, so relay 1 becomes
        // 0x31 and relay 2 becomes 0x38.
        const int old = static_cast<int>(fieldValue(image, kind, family, "RelayMode", relay).value_or(0));
        setFieldValue(image, kind, family, "RelayMode", relay,
                      (old & kRelayModeKept) | kRelayModeLinks.at(static_cast<std::size_t>(relay - 1)));
    }
}

// The three settings the XX variant keeps in its notes memory: brightness
// 3, indication mode "Ручной", manual channel 1 (stored less one).
const QByteArray kXxNotesSettings("\x03\x01\x00", kXxNotesSettingsCount);

// Each step returns false on failure; an unlisted What also yields false, so writeFactorySettings
// stops.
bool runStep(MemoryAccess& memory, const FactoryStep& step)
{
    switch (step.what) {
    case FactoryStep::What::Segment:
        return memory.writeSegment(step.position, step.length, step.progress, step.closing);
    case FactoryStep::What::XxNotesSettings:
        return memory.writeMemoryBlock(kXxNotesSettings, kXxNotesSettingsAddress, step.progress, step.closing,
                                       SpaceNotes);
    case FactoryStep::What::ParamWrite:
        return ParamWrite(memory, step.progress);
    }
    return false;
}

} // namespace

void applyFactoryValues(QByteArray& image, DeviceKind kind, const QString& family, int password)
{
    // Every kind gets the common channel values; the switch adds only that kind's fields, and only
    // the one-channel kinds receive the password.
    putAll(image, kind, family, kChannelValues);
    switch (kind) {
    case DeviceKind::TwoChannel:
        putAll(image, kind, family, kTwoChannelValues);
        break;
    case DeviceKind::FourChannel:
        putAll(image, kind, family, kFourChannelValues);
        if (isXxFamily(family)) {
            putAll(image, kind, family, kXxValues);
        }
        break;
    case DeviceKind::OneChannel11:
    case DeviceKind::Indicator:
        putAll(image, kind, family, kOneChannelValues);
        putAll(image, kind, family, kTwoSetpointValues);
        putRelayModes(image, kind, family);
        setFieldValue(image, kind, family, "Pass", 1, password);
        break;
    case DeviceKind::OneChannel12:
        putAll(image, kind, family, kOneChannelValues);
        putFourSetpoints(image, family);
        setFieldValue(image, kind, family, "Pass", 1, password);
        break;
    }
}

QList<FactoryStep> factoryWritePlan(DeviceKind kind, const QString& family)
{
    using W = FactoryStep::What;
    switch (kind) {
    case DeviceKind::TwoChannel:
        return {{W::ParamWrite, 0, 0, {0, 60}}};
    case DeviceKind::FourChannel: {
        QList<FactoryStep> steps;
        if (isXxFamily(family)) {
            // XX families first write the segment at 162 and the notes settings, before the
            // segments that every four-channel device gets.
            steps.append({W::Segment, 162, 3, {}});
            steps.append({W::XxNotesSettings, kXxNotesSettingsAddress, kXxNotesSettingsCount, {}});
        }
        steps.append({W::Segment, 9, 3, {}});
        steps.append({W::Segment, 62, 70, {}});
        steps.append({W::Segment, 132, 22, {}});
        // Only this last segment carries Close44; the earlier steps use the default closing.
        steps.append({W::Segment, 154, 8, {}, Closing::Close44});
        // Progress 0 to 60 shared evenly.
        const double step = 60.0 / static_cast<double>(steps.size());
        for (qsizetype i = 0; i < steps.size(); ++i) {
            steps[i].progress = {step * static_cast<double>(i), step * static_cast<double>(i + 1)};
        }
        return steps;
    }
    case DeviceKind::OneChannel11:
    case DeviceKind::Indicator:
        // The fixed ranges end at 60, which leaves 60-100 for the read-back in
        // writeFactorySettings.
        return {{W::Segment, 49, 21, {0, 15}}, {W::Segment, 45, 4, {15, 20}}, {W::ParamWrite, 0, 0, {20, 60}}};
    case DeviceKind::OneChannel12:
        return {{W::Segment, 51, 11, {0, 7}},
                {W::Segment, 62, 47, {7, 14}},
                {W::Segment, 9, 5, {14, 20}},
                {W::ParamWrite, 0, 0, {20, 60}}};
    }
    return {};
}

QList<MemorySegment> factorySegments(DeviceKind kind, const QString& family)
{
    QList<MemorySegment> segments;
    // The same plan drives both the writes and the reads. The notes step adds no segment, because
    // it writes the notes space; ParamWrite adds the segments that paramWriteSegments names.
    for (const FactoryStep& step : factoryWritePlan(kind, family)) {
        if (step.what == FactoryStep::What::Segment) {
            segments.append({step.position, step.length});
        } else if (step.what == FactoryStep::What::ParamWrite) {
            segments.append(paramWriteSegments(kind, family));
        }
    }
    return segments;
}

MemoryAccess::KeepDamaged factoryKeepDamaged()
{
    return {QStringLiteral("Контрольная сумма памяти прибора не верна.\r\nЗаписать заводские установки, оставив "
                           "остальное содержимое памяти как прочитано?"),
            QStringLiteral("Запись заводских параметров")};
}

FactoryOutcome writeFactorySettings(Exchange& exchange, int password, MemoryPages& pages)
{
    DeviceSession& session = exchange.session();
    // Held until the function returns, including during the read-back.
    const RunGuard guard(session.run, GuardedRun::FactorySettings);
    const DeviceIdentity identity = session.identity();
    MemoryAccess memory(exchange);
    FactoryOutcome outcome;
    // The segments written carry calibration and other fields the factory
    // settings keep: they are changed as this device holds them.
    const QList<FactoryStep> plan = factoryWritePlan(identity.kind, identity.familyMajVer);
    const QList<MemorySegment> segments = factorySegments(identity.kind, identity.familyMajVer);
    const auto factoryValues = [&](QByteArray& image) {
        applyFactoryValues(image, identity.kind, identity.familyMajVer, password);
        return true;
    };
    // A device whose memory fails its checksum is what the factory settings
    // are for: the person may go on with the memory as read.
    const MemoryAccess::KeepDamaged keepDamaged = factoryKeepDamaged();
    // Reads these segments, applies factoryValues and may offer keepDamaged to the person. When it
    // returns false, no plan step runs and written stays false.
    if (!memory.editSegments(segments, factoryValues, keepDamaged)) {
        return outcome;
    }

    for (const FactoryStep& step : plan) {
        // The first failing step ends the run; steps already run are not undone, and written stays
        // false.
        if (!runStep(memory, step)) {
            return outcome;
        }
    }
    outcome.written = true;
    // After the write the device uses the factory address and speed, so the session follows it
    // before reading back.
    session.address = kFactoryAddress;
    session.connectionSpeedIndex = kFactorySpeedIndex;
    session.shownSpeedIndex = kFactorySpeedIndex;
    // The read-back is reported separately; if it fails, written is still true.
    outcome.readBack = eepromRead(exchange, {60, 100}, pages);
    return outcome;
}

} // namespace velt
