// Every page of every kind written one control at a time: each field of the
// device's parameter memory that the changed control does not stand for
// keeps its stored bits exactly. The device starts from memory whose numbers
// do not survive their shown text (more digits than the page shows, an
// averaging and a relay delay kept as times), so a page that re-encoded
// what it only showed would be caught.
#include "device/ControlInput.h"
#include "device/MemoryFixture.h"
#include "device/MemoryImage.h"
#include "device/MemoryPages.h"
#include "device/ParamPage.h"
#include "device/RelayTable.h"
#include "procedures/AllPageDefinitions.h"

#include <QDate>
#include <bit>
#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

using namespace velt;
using namespace velt::test;

namespace {

// The device's memory made hard to keep: every real number gets digits the
// pages do not show, the error currents a value any DAC mode allows, and on
// the one-input, two-output converter the averaging and the relay delay are
// times (2.5 s and 1.5 s), which their edits show as "2.5" and "1.5".
QByteArray hardImage(QByteArray image, DeviceKind kind, const QString& family)
{
    for (const FieldRow& row : fieldTable(kind, family)) {
        if (row.type != FieldType::F32) {
            continue;
        }
        for (int channel = row.firstIndex(); channel <= row.lastChannel(); ++channel) {
            const double value = fieldValue(image, row, channel);
            const double hard = std::strcmp(row.name, "ObrivCurrent") == 0 ? 12.345678 : value + 0.00123457;
            setFieldValue(image, row, channel, hard);
        }
    }
    if (kind == DeviceKind::OneChannel12) {
        setFieldValue(image, kind, family, "NumUsred", 1, 25);
        setFieldValue(image, kind, family, "UsredAsCount", 1, 0);
        setFieldValue(image, kind, family, "NewMazhoriki", 1, 15);
        setFieldValue(image, kind, family, "NewMazhorikiAsCount", 1, 0);
    }
    const MemoryLayout& layout = memoryLayout(kind, family);
    for (int i = 0; i < layout.segmentCount(); ++i) {
        sealSegment(image, layout.segmentStart(i), layout.segmentEnd(i) - layout.segmentStart(i), kind);
    }
    return image;
}

// The stem and its trailing number ("btnLevelMoreU12" -> 12).
int trailingNumber(const QString& name, const char* stem)
{
    return name.startsWith(QLatin1String(stem)) ? name.mid(static_cast<qsizetype>(std::strlen(stem))).toInt() : -1;
}

bool named(const FieldRow& row, const char* name)
{
    return std::strcmp(row.name, name) == 0;
}

// Whether writing a control may change a field of a channel: the fields the
// control stands for, and nothing else. This is the test's own account of
// the pages, kept apart from the encoders it checks.
bool owns(const QString& control, const ParamTarget& target, DeviceKind kind, const FieldRow& row, int channel)
{
    QString name = control;
    if (target.combined) {
        // The combined panel's unnumbered controls stand for the pair's input or output.
        static const QStringList inputSide{"edNumChars", "edNumUsred", "cbOtobrVelichina",
                                           "chbSQRT",    "edInputMin", "edInputMax"};
        const int in = kind == DeviceKind::FourChannel ? target.input : 1;
        if (inputSide.contains(control)) {
            name += QString::number(in);
        } else if (!control.startsWith(QLatin1String("rb"))) {
            name += QString::number(target.output);
        }
    }
    if (controlName(row, channel) == name) {
        return true;
    }
    if (named(row, "UsredAsCount")) {
        return control.startsWith(QLatin1String("edNumUsred"));
    }
    if (named(row, "NewMazhorikiAsCount")) {
        return control == QLatin1String("edNewMazhoriki");
    }
    if (named(row, "ChanelConfig")) {
        return control.startsWith(QLatin1String("rb"));
    }
    if (named(row, "IndicationTime")) {
        return control == QLatin1String("edIndicationTime");
    }
    if (named(row, "SerialNo")) {
        return control.startsWith(QLatin1String("edSerialNo")) || control == QLatin1String("chbTire");
    }
    if (named(row, "Day") || named(row, "Month") || named(row, "Year")) {
        return control == QLatin1String("DateTimePicker1");
    }
    if (named(row, "RelayMode")) {
        // Kinds 2 and 3: the pairs "<" ">" of relay r, its sensor break and forced buttons.
        return trailingNumber(control, "btnLevelMoreU") / 10 == channel ||
               trailingNumber(control, "btnUMoreLevel") / 10 == channel ||
               trailingNumber(control, "btnOnSensorBreak") == channel || trailingNumber(control, "chbRelay") == channel;
    }
    // The relay table of kind 4.
    if (const auto cell = relayButtonCell(control)) {
        if (cell->row == kTypeRow) {
            // A link carries its setpoint's type: a type changes every relay's links.
            return (named(row, "LevelMode") && channel == cell->column) || named(row, "RelayVsUst");
        }
        if (cell->row != channel) {
            return false;
        }
        return cell->column == kBreakColumn    ? named(row, "RelayOnBreak")
               : cell->column == kForcedColumn ? named(row, "RelayForced")
                                               : named(row, "RelayVsUst");
    }
    if (control == relayCellName("ed", kLevelRow, channel)) {
        return named(row, "Level");
    }
    if (control == relayCellName("ed", kHysteresisRow, channel)) {
        return named(row, "Histeresis");
    }
    return false;
}

// Values to try for a control other than the one it shows, in the order tried.
QStringList otherValues(const QString& control, const QString& shown, const QString& family)
{
    const ControlInput input = controlInput(control, family);
    QStringList values;
    switch (input.kind) {
    case ControlKind::Check:
    case ControlKind::Exclusive:
        values << (shown == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1"));
        break;
    case ControlKind::Radio:
        values << QStringLiteral("1");
        break;
    case ControlKind::List:
    case ControlKind::States:
        for (int i = 0; i < input.choices; ++i) {
            values << QString::number(i);
        }
        break;
    case ControlKind::Date:
        values << QDate::fromString(shown, QStringLiteral("yyyy-MM-dd")).addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
        break;
    case ControlKind::Text:
        values << QStringLiteral("1") << QStringLiteral("2") << QStringLiteral("3") << QStringLiteral("0")
               << QStringLiteral("12.5");
        break;
    }
    values.removeAll(shown);
    return values;
}

std::uint64_t bitsOf(const QByteArray& image, const FieldRow& row, int channel)
{
    return std::bit_cast<std::uint64_t>(fieldValue(image, row, channel));
}

TEST(PageWrite, WritingOneControlKeepsTheBitsOfEveryFieldItDoesNotStandFor)
{
    QStringList unwritten; // controls no other value could be written for alone
    int writes = 0;
    for (const int model : {0, 1, 41, 2, 3, 4}) {
        for (const PageDefinition* page : allPageDefinitions()) {
            MemoryFixture f(model, 40);
            const DeviceKind kind = f.kind();
            const QString family = f.session.identity().familyMajVer;
            const QByteArray hard = hardImage(f.device->memory(0), kind, family);
            ASSERT_TRUE(f.device->writeMemory(0, 0, hard));
            const QByteArray notes = f.device->memory(2);
            for (const ParamTarget& target : pageTargetsOn(*page, hard, kind, family)) {
                for (const QString& control : page->controls(kind, family, target)) {
                    const QString where = QStringLiteral("model %1 page %2 target %3-%4%5 control %6")
                                              .arg(model)
                                              .arg(QLatin1String(page->name))
                                              .arg(target.input)
                                              .arg(target.output)
                                              .arg(target.combined ? " combined" : "")
                                              .arg(control);
                    ControlState read;
                    ASSERT_TRUE(page->read(f.memory, target, read)) << where.toStdString();
                    bool written = false;
                    for (const QString& value : otherValues(control, read.text(control), family)) {
                        ControlState state = read;
                        if (assignControls({{control, value}}, family, state)) {
                            continue;
                        }
                        f.op.clear();
                        if (page->write(f.memory, target, state)) {
                            written = true;
                            break;
                        }
                        // A refused value sends nothing: the device still holds the hard memory.
                        ASSERT_EQ(f.device->memory(0), hard) << where.toStdString();
                    }
                    if (!written) {
                        unwritten << QStringLiteral("%1:%2").arg(model).arg(control);
                        continue;
                    }
                    ++writes;
                    const QByteArray after = f.device->memory(0);
                    EXPECT_TRUE(after != hard || f.device->memory(2) != notes) << where.toStdString();
                    EXPECT_FALSE(firstBadSegment(after, memoryLayout(kind, family))) << where.toStdString();
                    for (const FieldRow& row : fieldTable(kind, family)) {
                        for (int channel = row.firstIndex(); channel <= row.lastChannel(); ++channel) {
                            if (!owns(control, target, kind, row, channel)) {
                                EXPECT_EQ(bitsOf(after, row, channel), bitsOf(hard, row, channel))
                                    << where.toStdString() << ": " << row.name << " ch " << channel << " was "
                                    << fieldValue(hard, row, channel) << ", now " << fieldValue(after, row, channel);
                            }
                        }
                    }
                    // The next control starts from the same memory, which the session has to read anew.
                    ASSERT_TRUE(f.device->writeMemory(0, 0, hard));
                    ASSERT_TRUE(f.device->writeMemory(2, 0, notes));
                    f.session.forgetImages();
                }
            }
        }
    }
    EXPECT_GT(writes, 300);
    // Only the radio button already set cannot be changed on its own (a
    // group keeps one button set), on each page of the XX variant.
    unwritten.removeDuplicates();
    EXPECT_EQ(unwritten, QStringList{QStringLiteral("41:rb44")});
    std::printf("%d single-control writes checked\n", writes);
}

} // namespace
