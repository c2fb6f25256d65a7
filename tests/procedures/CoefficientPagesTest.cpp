/*
 * Tests reading and writing the ADC, DAC, temperature and manual coefficient pages of a simulated
 * device held by MemoryFixture. A read fills a ControlState with the page's controls and their
 * texts. A write range-checks those texts, encodes them into the session image and sends the
 * page's segment sealed. Most tests first plant values with setDeviceFields, read through
 * f.memory, edit the state and write, then inspect the device memory and the request strings
 * returned by f.sent. Writes made while a RunGuard is held are checked separately: for the ADC,
 * temperature and manual pages they take the image instead of the controls.
 */
#include "procedures/CoefficientPages.h"

#include "device/MemoryFixture.h"
#include "device/MemoryImage.h"
#include "device/MemoryPages.h"

#include <gtest/gtest.h>

using namespace velt;
using namespace velt::test;

namespace {

// The four pages the round-trip test walks. A page that a kind has no segment for is skipped
// there, not failed.
const CoefficientPage kPages[] = {CoefficientPage::Adc, CoefficientPage::Dac, CoefficientPage::Temperature,
                                  CoefficientPage::Manual};

// Changes fields in the simulated device's parameter memory and reseals the
// segments touched, as a device calibrated elsewhere would hold them.
void setDeviceFields(MemoryFixture& f, const QList<std::tuple<const char*, int, double>>& fields)
{
    // The family string goes with the kind to every field and layout call, so the offsets match
    // the simulated device.
    const QString family = f.session.identity().familyMajVer;
    // The whole parameter space is copied, edited locally and written back in one piece at the
    // end.
    QByteArray memory = f.device->memory(SpaceParameters);
    for (const auto& [name, channel, value] : fields) {
        // A field name this kind and family do not know fails the test and leaves this helper
        // before anything is written; the streamed name tells which field it was.
        ASSERT_TRUE(setFieldValue(memory, f.kind(), family, name, channel, value)) << name;
    }
    // Sealing walks every segment of the layout, so untouched segments simply keep a valid seal.
    const MemoryLayout layout = memoryLayout(f.kind(), family);
    for (int i = 0; i < layout.segmentCount(); ++i) {
        // The length is end minus start; a segment from 29 to 62 would be sealed over 33 bytes.
        sealSegment(memory, layout.segmentStart(i), layout.segmentEnd(i) - layout.segmentStart(i), f.kind());
    }
    // Written back from address 0, so the device holds exactly the edited copy.
    ASSERT_TRUE(f.device->writeMemory(SpaceParameters, 0, memory));
}

// A value every control of a page can hold, distinct per control: the DAC
// words above the signed range, the 16-bit ADC words of kinds 0 and 1 near
// their top, the real ADC cells with a fraction, the byte cells negative.
QString sampleValue(const QString& control, int index, DeviceKind kind)
{
    // The temperature stems are tested first because "edNullDreyfT…" also starts with
    // "edNullDreyf"; without this exclusion those controls would take ADC-channel values.
    const bool temperatureSensor =
        control.startsWith(QLatin1String("edNullDreyfT")) || control.startsWith(QLatin1String("edScaleCorrT"));
    const bool adcChannel = !temperatureSensor && (control.startsWith(QLatin1String("edNullDreyf")) ||
                                                   control.startsWith(QLatin1String("edScaleCorr")));
    // The index keeps each DAC value distinct: index 2 gives 40002, which still lies inside the
    // 0-65536 DAC range.
    if (control.startsWith(QLatin1String("ed05")) || control.startsWith(QLatin1String("ed420"))) {
        return QString::number(40000 + index);
    }
    // For these two kinds the ADC cells are integer words. Index 5 gives 30005, which stays below
    // their 32767 limit.
    if (adcChannel && (kind == DeviceKind::TwoChannel || kind == DeviceKind::FourChannel)) {
        return QString::number(30000 + index);
    }
    // The other kinds hold real ADC cells, typed with a decimal comma. Index 3 gives "-13,375",
    // inside -99.0 .. 99.0.
    if (adcChannel) {
        return QStringLiteral("-%1,375").arg(10 + index);
    }
    // Temperature, manual and byte cells get a small negative integer. Index 0 gives -90, inside
    // both the -99..99 and the -127..127 limits.
    return QString::number(-90 + index);
}

TEST(CoefficientPages, TheTwoChannelAdcReadFillsExactlyItsSixControls)
{
    // The planted values include the 32767 limit and negatives, so sign and width handling both
    // show in the texts.
    MemoryFixture f(0, 8);
    setDeviceFields(f, {{"NullDreyf", 1, 101},
                        {"ScaleCorr", 1, 20202},
                        {"NullDreyf", 2, -303},
                        {"ScaleCorr", 2, 32767},
                        {"NullDreyfT", 1, -5},
                        {"ScaleCorrT1", 1, 127}});
    ControlState state;
    // The ADC page is read at channel 1, and the one read covers both ADC channels and the
    // temperature cells.
    ASSERT_TRUE(readCoefficientPage(f.memory, CoefficientPage::Adc, 1, state));
    const QStringList names{"edNullDreyf1", "edScaleCorr1", "edNullDreyf2",
                            "edScaleCorr2", "edNullDreyfT", "edScaleCorrT1"};
    // Both the order and the count of the names are checked, not only their values.
    EXPECT_EQ(state.names(), names);
    const QStringList values{"101", "20202", "-303", "32767", "-5", "127"};
    for (qsizetype i = 0; i < names.size(); ++i) {
        EXPECT_EQ(state.text(names[i]), values[i]) << names[i].toStdString();
    }
    // The second temperature scale control must not be offered for this kind.
    EXPECT_FALSE(state.contains(QStringLiteral("edScaleCorrT2")));
    // One 12-byte read from address 57.
    EXPECT_EQ(f.sent(";41;57;0;").size(), 1);
    // A successful read shows no message at all.
    EXPECT_TRUE(f.op.messages().isEmpty());
}

TEST(CoefficientPages, RealCellsShowFiveSignificantDigits)
{
    // Model 2 holds real ADC cells, unlike model 0 above.
    MemoryFixture f(2, 16);
    setDeviceFields(f, {{"NullDreyf", 1, -1.234567}, {"ScaleCorr", 1, 12.5}, {"ScaleCorrT2", 1, -7}});
    ControlState state;
    ASSERT_TRUE(readCoefficientPage(f.memory, CoefficientPage::Adc, 1, state));
    // -1.234567 is shown rounded to five significant digits; 12.5 has fewer digits and is shown
    // unchanged.
    EXPECT_EQ(state.text("edNullDreyf1"), formatGeneral(-1.2346, 5));
    EXPECT_EQ(state.text("edScaleCorr1"), formatGeneral(12.5, 5));
    // An integer cell on the same page is shown without a fraction.
    EXPECT_EQ(state.text("edScaleCorrT2"), QStringLiteral("-7"));
}

// Every page of every kind: read, give every control a new value, write,
// find the values in the device and read them back unchanged.
TEST(CoefficientPages, RoundTripOfEveryPageOnEveryKind)
{
    // Each model gets a fresh fixture, so one model's writes never leak into the next.
    for (const int model : {0, 1, 41, 2, 3, 4}) {
        MemoryFixture f(model, 8);
        const DeviceKind kind = f.kind();
        const QString family = f.session.identity().familyMajVer;
        for (const CoefficientPage page : kPages) {
            // Only the DAC page spans several channels; every other page is read and written at
            // channel 1 alone.
            const int channels = page == CoefficientPage::Dac ? dacChannelCount(kind) : 1;
            // A kind without a segment for the page must also report the page as absent.
            if (!coefficientSegment(page, kind)) {
                EXPECT_FALSE(coefficientPageExists(page, kind)) << model;
                continue;
            }
            for (int channel = 1; channel <= channels; ++channel) {
                const auto label = [&] {
                    return testing::Message() << model << " page " << int(page) << " ch " << channel;
                };
                ControlState state;
                ASSERT_TRUE(readCoefficientPage(f.memory, page, channel, state)) << label();
                const QStringList names = coefficientControls(page, kind, family, channel);
                // A page with no controls would let the round trip pass vacuously.
                ASSERT_FALSE(names.isEmpty()) << label();
                EXPECT_EQ(state.names(), names) << label();
                for (qsizetype i = 0; i < names.size(); ++i) {
                    // Distinct values per control make a value written into a neighbour's cell
                    // show up on read-back.
                    state.set(names[i], sampleValue(names[i], static_cast<int>(i), kind));
                }
                // Snapshot before the write, for comparing the bytes outside the page's segment.
                const QByteArray before = f.device->memory(SpaceParameters);
                ASSERT_TRUE(writeCoefficientPage(f.memory, page, channel, state))
                    << label() << f.op.messageTexts().join('|').toStdString();
                EXPECT_TRUE(f.op.messages().isEmpty()) << label();

                // Only the page's segment changed on the device, sealed.
                const QByteArray after = f.device->memory(SpaceParameters);
                const auto segment = *coefficientSegment(page, kind);
                // The bytes before and after the segment must be identical, so the write touched
                // nothing outside it.
                EXPECT_EQ(after.left(segment.position), before.left(segment.position)) << label();
                EXPECT_EQ(after.mid(segment.position + segment.length), before.mid(segment.position + segment.length))
                    << label();
                // No bad segment anywhere in the layout means the written segment was resealed
                // correctly.
                EXPECT_FALSE(firstBadSegment(after, memoryLayout(kind, family))) << label();

                ControlState back;
                // The image is zeroed so the values can come back only through a fresh read from
                // the device.
                f.session.setImage(kind, QByteArray(f.session.image(kind).size(), '\0'));
                ASSERT_TRUE(readCoefficientPage(f.memory, page, channel, back)) << label();
                for (const QString& name : names) {
                    const QString typed = state.text(name);
                    // Real cells are compared by value because the read-back text is formatted
                    // again; an integer text must come back verbatim.
                    if (typed.contains(QLatin1Char(','))) {
                        EXPECT_FLOAT_EQ(back.text(name).replace(',', '.').toFloat(),
                                        QString(typed).replace(',', '.').toFloat())
                            << label() << name.toStdString();
                    } else {
                        EXPECT_EQ(back.text(name), typed) << label() << name.toStdString();
                    }
                }
            }
        }
    }
}

TEST(CoefficientPages, TheDacWriteSendsTheWholeBlockWithTheOtherChannelsAsTheImageHoldsThem)
{
    // Model 1 is four-channel, family "4", as the fieldValue calls below assume.
    MemoryFixture f(1, 16);
    // Channel 3 is changed on the device only, so its value reaches the write solely through the
    // image that the channel-2 read filled.
    setDeviceFields(f, {{"MasKoef420", 3, 12345}});
    ControlState state;
    ASSERT_TRUE(readCoefficientPage(f.memory, CoefficientPage::Dac, 2, state));
    state.set(QStringLiteral("ed420MasKoef2"), QStringLiteral("65535"));
    ASSERT_TRUE(writeCoefficientPage(f.memory, CoefficientPage::Dac, 2, state));
    const QByteArray device = f.device->memory(SpaceParameters);
    EXPECT_EQ(*fieldValue(device, DeviceKind::FourChannel, "4", "MasKoef420", 2), 65535.0);
    // Channel 3 keeps 12345 although only channel 2's control was edited, because the write sends
    // the whole DAC block from the image.
    EXPECT_EQ(*fieldValue(device, DeviceKind::FourChannel, "4", "MasKoef420", 3), 12345.0);
    // 33 bytes from address 29, closed once.
    EXPECT_EQ(f.sent(";41;29;0;").size(), 2); // the read and the write
    // The closing request is sent exactly once for the whole block.
    EXPECT_EQ(f.sent(";44;0;").size(), 1);
}

// Each refused value shows its own message (with the "Ошибка" caption),
// sends nothing and leaves the image as it was; its neighbour at the limit
// passes.
TEST(CoefficientPages, RangeChecksRefuseWithTheirMessagesAndSendNothing)
{
    // One control's refused text, its accepted neighbour at or inside the limit, and the exact
    // error text expected.
    struct Case {
        int model;
        CoefficientPage page;
        int channel;
        const char* control;
        const char* refused;
        const char* accepted;
        QString message;
    };
    // The cases cover integer limits, a fraction refused for a DAC word ("1.5"), both decimal
    // separators ("99,01" refused, "-99.0" accepted), exponent notation accepted ("1e1" is 10),
    // and non-numeric texts.
    const Case cases[] = {
        {2, CoefficientPage::Dac, 1, "ed05NullDreif1", "65536", "65535",
         "Смещение нуля режима 0-5 для 1 канала должно лежать в пределах 0-65536!"},
        {4, CoefficientPage::Dac, 2, "ed05MasKoef2", "-1", "0",
         "Масштабный коэффициент режима 0-5 для 2 канала должен лежать в пределах 0-65536!"},
        {1, CoefficientPage::Dac, 4, "ed420NullDreif4", "1.5", "7",
         "Смещение нуля для режима 4-20 4 канала должно лежать в пределах 0-65536!"},
        {0, CoefficientPage::Dac, 2, "ed420MasKoef2", "70000", "65535",
         "Масштабный коэффициент для режима 4-20 для 2 канала должен лежать в пределах 0-65536!"},
        // Every shown ADC channel is checked, not only the first.
        {1, CoefficientPage::Adc, 1, "edNullDreyf2", "40000", "32767",
         "Смещение нуля для 2 канала должно лежать в пределах 0-32767!"},
        {1, CoefficientPage::Adc, 1, "edNullDreyf1", "40000", "0",
         "Смещение нуля для 1 канала должно лежать в пределах 0-32767!"},
        {0, CoefficientPage::Adc, 1, "edScaleCorr2", "32768", "32767",
         "Масштабный коэффициент для 2 канала должен лежать в пределах 0-32767!"},
        {41, CoefficientPage::Adc, 1, "edScaleCorr4", "-1", "1",
         "Масштабный коэффициент для 4 канала должен лежать в пределах 0-32767!"},
        {0, CoefficientPage::Adc, 1, "edNullDreyfT", "-128", "-127",
         "Смещение нуля для температурной коррекции прибора должно лежать в пределах -127 .. 127!"},
        {0, CoefficientPage::Adc, 1, "edScaleCorrT1", "128", "127",
         "Масштабный коэффициент для температурной коррекции прибора должен лежать в пределах -127 .. 127!"},
        {2, CoefficientPage::Adc, 1, "edNullDreyf1", "99,01", "-99.0",
         "Смещение нуля для 1 канала должно лежать в пределах -99.0 .. 99.0!"},
        {4, CoefficientPage::Adc, 1, "edScaleCorr1", "abc", "1e1",
         "Масштабный коэффициент 1 для 1 канала должен лежать в пределах -99.0 .. 99.0!"},
        {3, CoefficientPage::Adc, 1, "edScaleCorrT2", "100", "99",
         "Масштабный коэффициент 2 температурной коррекции прибора должен лежать в пределах -99 .. 99!"},
        {3, CoefficientPage::Temperature, 1, "edAdcK1", "100", "-99",
         "Коэффициент АЦП Ka должен лежать в пределах -99 .. 99!"},
        {4, CoefficientPage::Temperature, 1, "edDacK2", "-100", "99",
         "Коэффициент ЦАП Kb должен лежать в пределах -99 .. 99!"},
        {0, CoefficientPage::Temperature, 1, "edAdcK2", "128", "100",
         "Коэффициент АЦП Kb должен лежать в пределах -127 .. 127!"},
        {2, CoefficientPage::Temperature, 1, "edTmax", "-128", "-127",
         "Максимальная температура коррекции должна лежать в пределах -127 .. 127!"},
        {2, CoefficientPage::Manual, 1, "edManualNullDreyf", "-100", "-99",
         "Смещение нуля ручной коррекции должно лежать в пределах -99..99!"},
        {4, CoefficientPage::Manual, 1, "edManualScaleFactor", "100", "99",
         "Масштабный коэффициент ручной коррекции должен лежать в пределах -99..99!"},
        // Texts that are no finite number pass no range.
        {2, CoefficientPage::Adc, 1, "edNullDreyf1", "nan", "0",
         "Смещение нуля для 1 канала должно лежать в пределах -99.0 .. 99.0!"},
        {4, CoefficientPage::Adc, 1, "edScaleCorr1", "-inf", "-1",
         "Масштабный коэффициент 1 для 1 канала должен лежать в пределах -99.0 .. 99.0!"},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case keeps each image and device untouched by earlier cases.
        MemoryFixture f(c.model, 16);
        const std::string label = c.message.toStdString();
        ControlState state;
        ASSERT_TRUE(readCoefficientPage(f.memory, c.page, c.channel, state)) << label;
        ASSERT_TRUE(state.contains(QLatin1String(c.control))) << label;
        state.set(QLatin1String(c.control), QLatin1String(c.refused));
        // Snapshots of the image and the device, to prove that the refused write changed neither.
        const QByteArray image = f.session.image(f.kind());
        const QByteArray device = f.device->memory(SpaceParameters);
        EXPECT_FALSE(writeCoefficientPage(f.memory, c.page, c.channel, state)) << label;
        // The error must be the only message shown, with the given caption and the error icon.
        EXPECT_TRUE(showedOnly(f.op, c.message, QStringLiteral("Ошибка"), MessageIcon::Error)) << label;
        EXPECT_EQ(f.session.image(f.kind()), image) << label;
        EXPECT_EQ(f.device->memory(SpaceParameters), device) << label;
        EXPECT_TRUE(f.sent(":1;43;").isEmpty()) << label; // no block write

        // Messages are cleared so that the accepted write is judged only on its own output.
        f.op.clear();
        state.set(QLatin1String(c.control), QLatin1String(c.accepted));
        // All other controls keep the values that were read, so the accepted text alone decides
        // whether this write passes.
        EXPECT_TRUE(writeCoefficientPage(f.memory, c.page, c.channel, state)) << label;
        EXPECT_TRUE(f.op.messages().isEmpty()) << label;
    }
}

// A four-channel converter's signed 16-bit cell of channel 2 never receives
// 40000 (it would read back as -25536).
TEST(CoefficientPages, FortyThousandInTheSecondAdcChannelNeverReachesTheDevice)
{
    MemoryFixture f(1, 16);
    ControlState state;
    ASSERT_TRUE(readCoefficientPage(f.memory, CoefficientPage::Adc, 1, state));
    // The stored value is taken from the device before the attempt, whatever model 1 holds there.
    const double stored = *fieldValue(f.device->memory(SpaceParameters), DeviceKind::FourChannel, "4", "NullDreyf", 2);
    state.set(QStringLiteral("edNullDreyf2"), QStringLiteral("40000"));
    EXPECT_FALSE(writeCoefficientPage(f.memory, CoefficientPage::Adc, 1, state));
    EXPECT_EQ(*fieldValue(f.device->memory(SpaceParameters), DeviceKind::FourChannel, "4", "NullDreyf", 2), stored);
    // This guards against a stored -25536, which would let the equality above pass even if 40000
    // had been written.
    EXPECT_NE(stored, -25536.0);
}

TEST(CoefficientPages, ChecksRunInTheirOrderAndTheFirstFailureIsTheOneShown)
{
    ScriptedOperator op;
    // No device is involved: encodeCoefficients works on a plain zeroed 256-byte image and a
    // scripted operator.
    QByteArray image(256, '\0');
    ControlState state;
    state.set("edGradTpart", "20");
    // Both Tmin and Tmax are out of range, but only the Tmin message appears, so Tmin is checked
    // before Tmax and checking stops at the first failure.
    state.set("edTmin", "-200");
    state.set("edTmax", "200");
    for (const char* k : {"edAdcK1", "edAdcK2", "edDacK1", "edDacK2"}) {
        state.set(k, "0");
    }
    EXPECT_FALSE(encodeCoefficients(state, DeviceKind::Indicator, "5", CoefficientPage::Temperature, 1, image, op));
    EXPECT_EQ(op.messageTexts(),
              QStringList{"Минимальная температура коррекции должна лежать в пределах -127 .. 127!"});
    // A refused encode leaves the image byte for byte as it was.
    EXPECT_EQ(image, QByteArray(256, '\0'));
}

// While a procedure runs the ADC, temperature and manual writes send the
// image as the procedure left it; the DAC write still takes its controls,
// unchecked.
TEST(CoefficientPages, ProcedureTimeWritesFollowTheirRules)
{
    MemoryFixture f(2, 16);
    const DeviceKind kind = f.kind();
    // A run reads the whole memory first and changes its image from there.
    MemoryPages pages;
    // The read fills the session image that the edits below start from.
    ASSERT_TRUE(eepromRead(f.exchange, {0, 100}, pages));
    QByteArray image = f.session.image(kind);
    setFieldValue(image, kind, "5", "NullDreyf", 1, 3.5);
    setFieldValue(image, kind, "5", "GradTpart", 1, 23);
    setFieldValue(image, kind, "5", "ManualNullDreyf", 1, -4);
    f.session.setImage(kind, image);
    // The guard marks an ADC calibration as running for the rest of this scope.
    const RunGuard run(f.session.run, GuardedRun::AdcCalibration);

    // Every text here would be refused in a normal write; these writes succeed with no message
    // because they send the image, not the controls.
    ControlState junk;
    junk.set("edNullDreyf1", "not a number");
    junk.set("edGradTpart", "999");
    junk.set("edManualNullDreyf", "-500");
    EXPECT_TRUE(writeCoefficientPage(f.memory, CoefficientPage::Adc, 1, junk));
    EXPECT_TRUE(writeCoefficientPage(f.memory, CoefficientPage::Temperature, 1, junk));
    // The manual write likewise takes ManualNullDreyf from the image, so -500 never reaches the
    // device.
    EXPECT_TRUE(ManualCalibrationWrite(f.memory, {0, 100}, Closing::Close44, junk));
    EXPECT_TRUE(f.op.messages().isEmpty());
    QByteArray device = f.device->memory(SpaceParameters);
    EXPECT_FLOAT_EQ(static_cast<float>(*fieldValue(device, kind, "5", "NullDreyf", 1)), 3.5f);
    EXPECT_EQ(*fieldValue(device, kind, "5", "GradTpart", 1), 23.0);
    EXPECT_EQ(*fieldValue(device, kind, "5", "ManualNullDreyf", 1), -4.0);

    ControlState dac;
    ASSERT_TRUE(readCoefficientPage(f.memory, CoefficientPage::Dac, 1, dac));
    dac.set("ed05NullDreif1", "1234");
    // The DAC write still reads its controls while the guard is held, so 1234 reaches NullDreif05.
    EXPECT_TRUE(writeCoefficientPage(f.memory, CoefficientPage::Dac, 1, dac));
    device = f.device->memory(SpaceParameters);
    EXPECT_EQ(*fieldValue(device, kind, "5", "NullDreif05", 1), 1234.0);
    // A text that is no number is still refused.
    dac.set("ed05MasKoef1", "x");
    EXPECT_FALSE(writeCoefficientPage(f.memory, CoefficientPage::Dac, 1, dac));
}

TEST(CoefficientPages, TheManualWriteClosesWithItsVariantAndAlwaysElevenOneOnTheOneInputTwoOutputConverter)
{
    struct Case {
        int model;
        Closing finishing;
        QByteArray closing;
    };
    // Models 2 and 3 close with the requested variant. Model 4 sends ";11;1;" even when asked for
    // Close44.
    for (const Case& c : {Case{2, Closing::Close44, ";44;0;"}, Case{3, Closing::Close11, ";11;0;"},
                          Case{4, Closing::Close44, ";11;1;"}}) {
        MemoryFixture f(c.model, 16);
        ControlState state;
        ASSERT_TRUE(readCoefficientPage(f.memory, CoefficientPage::Manual, 1, state));
        state.set("edManualScaleFactor", "-7");
        state.set("edManualNullDreyf", "9");
        ASSERT_TRUE(ManualCalibrationWrite(f.memory, {0, 100}, c.finishing, state)) << c.model;
        // The closing request is sent exactly once per write.
        EXPECT_EQ(f.sent(c.closing).size(), 1) << c.model;
        const QByteArray device = f.device->memory(SpaceParameters);
        const QString family = f.session.identity().familyMajVer;
        EXPECT_EQ(*fieldValue(device, f.kind(), family, "ManualScaleFactor", 1), -7.0) << c.model;
        EXPECT_EQ(*fieldValue(device, f.kind(), family, "ManualNullDreyf", 1), 9.0) << c.model;
    }
}

// The calibration's step: write the ADC coefficients, then write and read
// back the temperature coefficients, from the image alone; the read-back
// lands in the controls through the operator.
TEST(CoefficientPages, TheProcedureFormsWriteTheImageAndShowTheReadBack)
{
    MemoryFixture f(4, 16);
    const DeviceKind kind = f.kind();
    // These reads load both segments into the image before it is edited.
    ASSERT_TRUE(readCoefficientSegment(f.memory, CoefficientPage::Adc, {0, 100}));
    ASSERT_TRUE(readCoefficientSegment(f.memory, CoefficientPage::Temperature, {0, 100}));
    QByteArray image = f.session.image(kind);
    setFieldValue(image, kind, "7", "ScaleCorr", 1, 1.25);
    setFieldValue(image, kind, "7", "GradTpart", 1, 31);
    f.session.setImage(kind, image);
    const RunGuard run(f.session.run, GuardedRun::AdcCalibration);

    // The three steps take consecutive slices of one 10-100 progress range.
    ASSERT_TRUE(writeAdcCoefficients(f.memory, {10, 40}));
    ASSERT_TRUE(writeTemperatureCoefficients(f.memory, {40, 70}));
    ASSERT_TRUE(readTemperatureCoefficients(f.memory, {70, 100}));
    const QByteArray device = f.device->memory(SpaceParameters);
    EXPECT_FLOAT_EQ(static_cast<float>(*fieldValue(device, kind, "7", "ScaleCorr", 1)), 1.25f);
    EXPECT_EQ(*fieldValue(device, kind, "7", "GradTpart", 1), 31.0);
    // The temperature read-back reaches the control through the operator, not through a
    // ControlState.
    EXPECT_EQ(f.op.lastText("edGradTpart"), QStringLiteral("31"));
    EXPECT_TRUE(f.op.messages().isEmpty());
    for (const int p : f.op.progress()) {
        // Every progress value reported stays inside the ranges the steps were given.
        EXPECT_GE(p, 10);
        EXPECT_LE(p, 100);
    }

    // This DAC read still runs under the guard and must fill channel 2's controls and its button
    // text.
    ASSERT_TRUE(readDacCoefficients(f.memory, 2, {0, 100}));
    EXPECT_FALSE(f.op.lastText("ed420MasKoef2").isEmpty());
    EXPECT_EQ(f.op.lastText("btnGradCapRead2"), QStringLiteral("OK, прочитано!@13"));
}

TEST(CoefficientPages, PagesAKindLacksDoNothing)
{
    // Model 3 has no DAC page.
    MemoryFixture f(3, 16);
    ControlState state;
    EXPECT_FALSE(readCoefficientPage(f.memory, CoefficientPage::Dac, 1, state));
    EXPECT_FALSE(writeDacCoefficients(f.memory, {0, 100}));
    EXPECT_TRUE(state.names().isEmpty());
    // Neither the read nor the write sent any request on the bus.
    EXPECT_TRUE(f.bus->requests().isEmpty());
    EXPECT_FALSE(coefficientPageExists(CoefficientPage::Temperature, DeviceKind::FourChannel));
    EXPECT_FALSE(coefficientPageExists(CoefficientPage::Manual, DeviceKind::TwoChannel));
    // The third argument selects a channel: a two-channel kind has no DAC channel 3, while a
    // four-channel kind has a channel 4.
    EXPECT_FALSE(coefficientPageExists(CoefficientPage::Dac, DeviceKind::TwoChannel, 3));
    EXPECT_TRUE(coefficientPageExists(CoefficientPage::Dac, DeviceKind::FourChannel, 4));
}

} // namespace
