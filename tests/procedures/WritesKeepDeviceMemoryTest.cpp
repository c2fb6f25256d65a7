// Every write to a device's parameter memory changes only the fields it sets
// (and the checksums of the segments it writes), whatever the session's image
// held before: zeros, as on the command line, or another device's bytes, as in
// the window after a new connection. The device's memory is a random fill
// with valid checksums, so a byte sent from anywhere but the device shows.

#include "device/FactorySettings.h"
#include "device/MemoryFixture.h"
#include "device/MemoryImage.h"
#include "device/MemoryPages.h"
#include "device/NetworkSettings.h"
#include "procedures/CoefficientPageDefinitions.h"
#include "procedures/DevicePreparation.h"
#include "procedures/Procedure.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace velt;
using namespace velt::test;

namespace {

// 41 is mapped to the four-channel kind with family "41"; every other number is cast straight to a
// DeviceKind with an empty family.
constexpr int kModels[] = {0, 1, 41, 2, 3, 4};

// A field of a channel, or every channel of it (0).
struct FieldRef {
    const char* name;
    int channel = 0;
};

QString familyOf(int model)
{
    return model == 41 ? QStringLiteral("41") : QString();
}

DeviceKind kindOf(int model)
{
    return model == 41 ? DeviceKind::FourChannel : static_cast<DeviceKind>(model);
}

// The bits a field of a channel occupies, found by storing into a blank image.
void addFieldBits(QByteArray& mask, DeviceKind kind, const QString& family, const FieldRef& field)
{
    // A channel of 0 in the reference means every channel from 1 to 4; channels the layout lacks
    // give no row and are skipped.
    for (int channel = 1; channel <= 4; ++channel) {
        if (field.channel != 0 && channel != field.channel) {
            continue;
        }
        const FieldRow* row = findField(kind, family, field.name, channel);
        if (row == nullptr) {
            continue;
        }
        const int at = fieldOffset(*row, channel);
        // Whole-byte fields mark 1, 2 or 4 bytes from their offset: one for the 8-bit types, two
        // for the 16-bit ones and four for any other.
        if (row->type != FieldType::Bits) {
            const int width = row->type == FieldType::U8 || row->type == FieldType::I8     ? 1
                              : row->type == FieldType::U16 || row->type == FieldType::I16 ? 2
                                                                                            : 4;
            for (int i = at; i < at + width; ++i) {
                mask[i] = '\xFF';
            }
            continue;
        }
        QByteArray probe(mask.size(), '\0');
        // A bit field's position is found by storing all ones into a zero image: with bitCount 3
        // and highCount 0 the value is 7, and every bit that becomes set is ORed into the mask.
        setFieldValue(probe, *row, channel, (1 << (row->bitCount + row->highCount)) - 1);
        for (qsizetype i = 0; i < probe.size(); ++i) {
            mask[i] = static_cast<char>(mask.at(i) | probe.at(i));
        }
    }
}

QByteArray fieldMask(DeviceKind kind, const QString& family, std::initializer_list<FieldRef> fields)
{
    // The mask covers the layout's total size, byte for byte with the device's parameter memory.
    QByteArray mask(memoryLayout(kind, family).totalSize, '\0');
    for (const FieldRef& field : fields) {
        addFieldBits(mask, kind, family, field);
    }
    return mask;
}

void addMask(QByteArray& mask, const QByteArray& more)
{
    for (qsizetype i = 0; i < mask.size(); ++i) {
        mask[i] = static_cast<char>(mask.at(i) | more.at(i));
    }
}

// The checksum bytes of every segment.
QByteArray checksumMask(DeviceKind kind, const QString& family)
{
    const MemoryLayout& layout = memoryLayout(kind, family);
    QByteArray mask(layout.totalSize, '\0');
    for (int i = 0; i < layout.segmentCount(); ++i) {
        // The last checksumWidth(kind) bytes before each segment's end hold its checksum.
        for (int at = layout.segmentEnd(i) - checksumWidth(kind); at < layout.segmentEnd(i); ++at) {
            mask[at] = '\xFF';
        }
    }
    return mask;
}

// The device's memory with the bits of keep taken from base and every other
// bit random, each segment sealed again.
QByteArray randomFill(const QByteArray& base, const QByteArray& keep, DeviceKind kind, const QString& family,
                      QRandomGenerator& random)
{
    QByteArray bytes = base;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto noise = static_cast<char>(random.bounded(256));
        // keep's bits come from base and the rest from noise: keep 0xF0, base 0xAB and noise 0x12
        // give 0xA2.
        bytes[i] = static_cast<char>((base.at(i) & keep.at(i)) | (noise & ~keep.at(i)));
    }
    const MemoryLayout& layout = memoryLayout(kind, family);
    for (int i = 0; i < layout.segmentCount(); ++i) {
        // Each segment is sealed after the fill, so the random memory still has valid checksums.
        sealSegment(bytes, layout.segmentStart(i), layout.segmentEnd(i) - layout.segmentStart(i), kind);
    }
    return bytes;
}

// What the session's image holds when the write begins.
enum class Before { Zeros, OtherDevice };

struct Fixture : MemoryFixture {
    explicit Fixture(int model) : MemoryFixture(model, 16) {}

    // Fills the device at random except for the bits of keep (with the
    // connection bytes kept, so it answers where it did), then sets the
    // session's image as before says without holding any of it.
    void prepare(const QByteArray& keep, Before before, QRandomGenerator& random)
    {
        const DeviceIdentity identity = session.identity();
        QByteArray kept = keep;
        addMask(kept, fieldMask(identity.kind, identity.familyMajVer, {{"NetAddress"}, {"SpeedIndex"}}));
        // Only the layout's total size is refilled and compared; bytes beyond it are left as the
        // device had them.
        const QByteArray base = device->memory(SpaceParameters).left(kept.size());
        device->writeMemory(SpaceParameters, 0, randomFill(base, kept, identity.kind, identity.familyMajVer, random));
        session.forgetImages();
        if (before == Before::OtherDevice) {
            // For OtherDevice the image is filled with random bytes of the kind's image size,
            // which a write must not copy onto the device.
            QByteArray foreign(session.image(identity.kind).size(), '\0');
            for (auto& byte : foreign) {
                byte = static_cast<char>(random.bounded(256));
            }
            session.setImage(identity.kind, foreign);
        }
        // Taken after the fill, this is the baseline changedOutside compares against.
        memoryBefore = device->memory(SpaceParameters).left(kept.size());
    }

    // Every bit that changed outside allowed, as "offset:mask" texts.
    QStringList changedOutside(const QByteArray& allowed) const
    {
        const QByteArray after = device->memory(SpaceParameters).left(allowed.size());
        QStringList outside;
        for (qsizetype i = 0; i < allowed.size(); ++i) {
            // XOR finds the changed bits, ~allowed keeps those outside the allowed ones, and &
            // 0xFF drops the sign extension of char: before 0x0F, after 0x1F, allowed 0x00 gives
            // 0x10.
            const int changed = (after.at(i) ^ memoryBefore.at(i)) & ~allowed.at(i) & 0xFF;
            if (changed != 0) {
                // Reported as the offset and a two-digit hex mask, such as "12:10".
                outside << QStringLiteral("%1:%2").arg(i).arg(changed, 2, 16, QLatin1Char('0'));
            }
        }
        return outside;
    }

    QByteArray memoryBefore;
};

// One write operation: the fields it sets, and how it runs given the page
// state read from the device while its own fields were intact.
struct Operation {
    QString name;
    const PageDefinition* page = nullptr;
    ParamTarget target;
    QByteArray fields; // the bits it may set, checksums aside
};

QList<Operation> pageOperations(DeviceKind kind, const QString& family)
{
    const auto mask = [&](std::initializer_list<FieldRef> fields) { return fieldMask(kind, family, fields); };
    QList<Operation> operations;
    const auto add = [&](const char* pageName, ParamTarget target, const QByteArray& fields) {
        // Main pages are searched by name first, then the coefficient pages; a name found in
        // neither leaves page null and the operation is dropped.
        const PageDefinition* page = findPage(QString::fromLatin1(pageName));
        if (page == nullptr) {
            for (const PageDefinition& coefficient : coefficientPageDefinitions()) {
                if (QLatin1String(coefficient.name) == QLatin1String(pageName)) {
                    page = &coefficient;
                }
            }
        }
        // A page's own exists callback decides when it has one; otherwise paramTargetValid checks
        // the target against the kind and family.
        const bool exists = page != nullptr && (page->exists ? page->exists(kind, family, target)
                                                              : paramTargetValid(kind, family, target));
        if (exists) {
            operations.append({QStringLiteral("%1 %2/%3").arg(QLatin1String(pageName)).arg(target.input).arg(
                                   target.output),
                               page, target, fields});
        }
    };
    // The header page sets the serial number and the date fields.
    add("header", {}, mask({{"SerialNo"}, {"Day"}, {"Month"}, {"Year"}}));
    const auto params = [&](int in, int out) {
        // Input-side fields take the input channel and output-side fields the output channel;
        // UsredAsCount and ChanelConfig are marked on every channel.
        return mask({{"NumChars", in},
                     {"NumUsred", in},
                     {"UsredAsCount"},
                     {"OtobrVelichina", in},
                     {"SQRT", in},
                     {"InputMin", in},
                     {"InputMax", in},
                     {"OutputMin", out},
                     {"OutputMax", out},
                     {"Rezhim", out},
                     {"Obriv", out},
                     {"ObrivCurrent", out},
                     {"ChanelConfig"}});
    };
    if (hasChannelPages(kind)) {
        for (int n = 1; n <= outputCount(kind); ++n) {
            // Per-channel pages pair input n with output n.
            add("params", ParamTarget::page(n), params(n, n));
        }
    }
    if (hasCombinedPanel(kind, family)) {
        for (int out = 1; out <= outputCount(kind); ++out) {
            // The combined panel pairs input 1 with each output in turn.
            add("params", ParamTarget::pair(1, out), params(1, out));
        }
    }
    // The relay behaviour bytes keep their reserved bits 4-5.
    QByteArray relays = mask({{"Level"}, {"Histeresis"}, {"Level1"}, {"Histeresis1"}, {"Level2"}, {"Histeresis2"},
                              {"Mazhoriki"}, {"LevelMode"}, {"RelayVsUst"}, {"RelayOnBreak"}, {"RelayForced"},
                              {"NewMazhoriki"}, {"NewMazhorikiAsCount"}});
    for (int relay = 1; relay <= 2; ++relay) {
        if (const FieldRow* row = findField(kind, family, "RelayMode", relay)) {
            // 0xCF marks every bit of the RelayMode byte except bits 4 and 5 (0x30).
            relays[fieldOffset(*row, relay)] = static_cast<char>(0xCF);
        }
    }
    add("relays", {}, relays);
    // The four-channel converter writes bits 4-7 of its LED bytes as zero.
    QByteArray indication = mask({{"Brightness"}, {"IndicationTime"}, {"ChanelConfig"}});
    for (const char* name : {"LEDEn", "IndEn"}) {
        if (const FieldRow* row = findField(kind, family, name, 1)) {
            // The whole LED byte is allowed, taken at the channel-1 row's offset as it stands.
            indication[row->offset] = '\xFF';
        }
    }
    add("indication", {}, indication);
    add("other", {}, mask({{"ManualCorrection"}, {"TemperatureCorrection"}, {"Pass"}, {"LCDBrightness"},
                           {"LEDsBrightness"}}));
    add("adc", {}, mask({{"NullDreyf"}, {"ScaleCorr"}, {"NullDreyfT"}, {"ScaleCorrT1"}, {"ScaleCorrT2"}}));
    // DAC pages 1 to 4 are added only where the page reports that the target exists for the kind.
    for (int n = 1; n <= 4; ++n) {
        add("dac", ParamTarget::page(n),
            mask({{"NullDreif05", n}, {"MasKoef05", n}, {"NullDreif420", n}, {"MasKoef420", n}}));
    }
    add("tcorr", {}, mask({{"GradTpart"}, {"Tmin"}, {"Tmax"}, {"AdcK1"}, {"AdcK2"}, {"DacK1"}, {"DacK2"}}));
    add("manual", {}, mask({{"ManualScaleFactor"}, {"ManualNullDreyf"}}));
    return operations;
}

// The bits the factory values set: what storing them changes in a blank
// image and in one of all ones.
QByteArray factoryMask(DeviceKind kind, const QString& family)
{
    // Factory values are stored over an all-zero and an all-ones image; a bit counts when it
    // differs from the fill in either, so bits written as 0 and as 1 are both caught. A byte
    // stored as 0x05 shows 0x05 over zeros and 0xFA over ones, and the OR is 0xFF.
    const int size = memoryLayout(kind, family).totalSize;
    QByteArray mask(size, '\0');
    for (const char fill : {'\0', '\xFF'}) {
        QByteArray image(imageSize(kind), fill);
        // 4321 is the same argument the factory-settings write below uses.
        applyFactoryValues(image, kind, family, 4321);
        for (int i = 0; i < size; ++i) {
            mask[i] = static_cast<char>(mask.at(i) | (image.at(i) ^ fill));
        }
    }
    return mask;
}

class WritesKeepDeviceMemory : public ::testing::TestWithParam<int> {};

TEST_P(WritesKeepDeviceMemory, EveryPageWriteChangesOnlyItsFields)
{
    const int model = GetParam();
    const DeviceKind kind = kindOf(model);
    const QString family = familyOf(model);
    const QByteArray checksums = checksumMask(kind, family);
    // A fixed seed per test and model makes each run repeat exactly.
    QRandomGenerator random(static_cast<quint32>(1000 + model));
    const QList<Operation> operations = pageOperations(kind, family);
    // Every kind has at least the header, relays, indication and other pages, so fewer than four
    // operations means the lookup found too little.
    ASSERT_GE(operations.size(), 4);
    for (const Operation& operation : operations) {
        for (const Before before : {Before::Zeros, Before::OtherDevice}) {
            SCOPED_TRACE(operation.name.toStdString() + (before == Before::Zeros ? " over zeros" : " over another"));
            // A fresh fixture for every operation and starting image, so no write sees another's
            // effects.
            Fixture f(model);
            // The page shows what the device holds in its own fields (kept
            // valid); everything around them is random.
            f.prepare(operation.fields, before, random);
            ControlState state;
            {
                // The reader is a separate fixture of the same model, untouched by the fill; since
                // prepare kept the operation's fields from the original memory, the state it reads
                // matches what f's device holds in those fields.
                Fixture reader(model);
                ASSERT_TRUE(operation.page->read(reader.memory, operation.target, state));
            }
            // On failure the operator's messages are printed with the assertion.
            ASSERT_TRUE(operation.page->write(f.memory, operation.target, state)) << f.op.messageTexts().join('\n').toStdString();
            QByteArray allowed = operation.fields;
            // Checksums are allowed as well, since a write reseals each segment it writes.
            addMask(allowed, checksums);
            EXPECT_EQ(f.changedOutside(allowed), QStringList());
        }
    }
}

TEST_P(WritesKeepDeviceMemory, ConnectionWriteAndFactorySettingsChangeOnlyTheirFields)
{
    const int model = GetParam();
    const DeviceKind kind = kindOf(model);
    const QString family = familyOf(model);
    QRandomGenerator random(static_cast<quint32>(2000 + model));
    QByteArray allowed = checksumMask(kind, family);
    addMask(allowed, fieldMask(kind, family, {{"NetAddress"}, {"SpeedIndex"}}));
    for (const Before before : {Before::Zeros, Before::OtherDevice}) {
        Fixture f(model);
        // An all-zero keep mask: every bit other than the connection fields is random.
        f.prepare(QByteArray(allowed.size(), '\0'), before, random);
        // Writes address 1 and the speed index of 9600 baud, which only NetAddress, SpeedIndex and
        // checksums may absorb.
        ASSERT_TRUE(connectionWrite(f.exchange, 1, speedIndexOfBaud(9600)));
        EXPECT_EQ(f.changedOutside(allowed), QStringList()) << "connection write";
    }
    QByteArray factory = checksumMask(kind, family);
    addMask(factory, factoryMask(kind, family));
    for (const Before before : {Before::Zeros, Before::OtherDevice}) {
        Fixture f(model);
        f.prepare(QByteArray(factory.size(), '\0'), before, random);
        MemoryPages pages;
        // Same factory argument as factoryMask, so the mask covers exactly the bits this write
        // sets.
        ASSERT_TRUE(writeFactorySettings(f.exchange, 4321, pages).written);
        EXPECT_EQ(f.changedOutside(factory), QStringList()) << "factory settings";
    }
}

TEST_P(WritesKeepDeviceMemory, ProcedurePreparationChangesOnlyItsFieldsAndTheRestoreGivesAllBack)
{
    const int model = GetParam();
    const DeviceKind kind = kindOf(model);
    const QString family = familyOf(model);
    QRandomGenerator random(static_cast<quint32>(3000 + model));
    const StepControls controls{QStringLiteral("btnCancel"), QStringLiteral("edCode"), QStringLiteral("edCurrent"),
                                QStringLiteral("MemoOtchet"), QStringLiteral("Memo1"), QStringLiteral("ListBox1")};
    for (const Before before : {Before::Zeros, Before::OtherDevice}) {
        Fixture f(model);
        f.prepare(QByteArray(memoryLayout(kind, family).totalSize, '\0'), before, random);
        // RunGuard puts the session in the ADC calibration run state for the rest of the
        // iteration.
        const RunGuard run(f.session.run, GuardedRun::AdcCalibration);
        Procedure procedure(f.exchange);
        procedure.channels.input = 1;
        procedure.channels.output = 1;
        // Input preparation with parameter 3, the same parameter as the P:3:0 step of the
        // verification runs.
        ASSERT_TRUE(prepareInputMeasurement(procedure, 3, controls));
        QByteArray allowed = checksumMask(kind, family);
        addMask(allowed, fieldMask(kind, family,
                                   {{"InputMin", 1}, {"InputMax", 1}, {"OutputMin", 1}, {"OutputMax", 1}, {"Rezhim", 1},
                                    {"Obriv", 1}, {"SQRT", 1}, {"NumChars", 1}, {"NumUsred", 1}, {"UsredAsCount"}}));
        EXPECT_EQ(f.changedOutside(allowed), QStringList()) << "preparation";

        // Putting back the saved parameters and writing them must return every byte, checksums
        // included, to its state before the preparation, so the allowed mask is all zeros.
        putBackSavedParameters(procedure);
        ASSERT_TRUE(writeDeviceParameters(procedure, {0, 100}));
        EXPECT_EQ(f.changedOutside(QByteArray(allowed.size(), '\0')), QStringList()) << "restore";
    }
}

// Runs each test once for every entry of kModels.
INSTANTIATE_TEST_SUITE_P(EveryKind, WritesKeepDeviceMemory, ::testing::ValuesIn(kModels));

} // namespace
