/*
 * Checks the packing of a serial number into one 32-bit word and the edits shown after encoding
 * and after decoding. In hyphen form, number2 goes above bit 12, the type sits in bits 2-11 and
 * bit 0 is set. In plain form, the number goes above bit 12 and bit 0 is cleared. Refused values
 * must show a single error message.
 */
#include "device/SerialNumber.h"
#include "support/ScriptedOperator.h"

#include <gtest/gtest.h>

using namespace velt;
using namespace velt::test;

namespace {

// One typed input with the word it starts from and the word it must produce, plus the edits shown
// after encoding and after decoding that word.
struct EncodeCase {
    SerialEdits typed;
    std::uint32_t before;
    std::uint32_t word;  // stored word
    SerialEdits shown;   // edits after encoding
    SerialEdits decoded; // edits decoding the word shows
};

TEST(SerialNumber, EncodeAndDecodeTable)
{
    const EncodeCase cases[] = {
        // Hyphen form from a zero word: 42 x 4096 + 5 x 4 + 1.
        {{"5", "42", true}, 0, 172053, {"05", "0042", true}, {"05", "0042", true}},
        // A two-digit type typed with a leading zero sets bit 1 and keeps it.
        {{"012", "7", true}, 0, 7u * 4096 + 12 * 4 + 3, {"012", "0007", true}, {"012", "0007", true}},
        {{"12", "7", true}, 2, 7u * 4096 + 12 * 4 + 1, {"12", "0007", true}, {"12", "0007", true}},
        // Three-digit types leave bit 1 as it was.
        {{"345", "123456", true}, 2, 123456u * 4096 + 345 * 4 + 3, {"345", "123456", true}, {"345", "123456", true}},
        // Plain form: bit 0 cleared, bits 1-11 kept.
        {{"1048575", "", false}, 0xFFFu, 0xFFFFFFFEu, {"1048575", "", false}, {"1048575", "", false}},
        {{"0", "", false}, 0, 0, {"0", "", false}, {"0", "", false}},
    };
    for (const EncodeCase& c : cases) {
        ScriptedOperator op;
        SerialEdits edits = c.typed;
        const auto word = encodeSerialNo(edits, c.before, op);
        ASSERT_TRUE(word) << c.typed.number1.toStdString();
        EXPECT_EQ(*word, c.word) << c.typed.number1.toStdString();
        EXPECT_EQ(edits.number1, c.shown.number1);
        EXPECT_EQ(edits.number2, c.shown.number2);
        const SerialEdits decoded = decodeSerialNo(*word);
        EXPECT_EQ(decoded.number1, c.decoded.number1);
        EXPECT_EQ(decoded.number2, c.decoded.number2);
        EXPECT_EQ(decoded.hyphen, c.decoded.hyphen);
        EXPECT_TRUE(op.messages().isEmpty());
    }
}

TEST(SerialNumber, OutOfRangeValuesAreRefusedWithTheirMessage)
{
    // Each refused case must show only this message or the type message below, with the "Ошибка"
    // caption and the error icon.
    const QString number = QStringLiteral("Cерийный № должен быть в пределах 0-1048575");
    const QString type = QStringLiteral("Тип серийного № должен быть в пределах 0-1023");
    const std::pair<SerialEdits, QString> cases[] = {
        {{"1048576", "", false}, number}, {{"-1", "", false}, number}, {{"", "", false}, number},
        {{"1024", "1", true}, type},      {{"x", "1", true}, type},    {{"5", "1048576", true}, number},
    };
    for (const auto& [typed, message] : cases) {
        ScriptedOperator op;
        SerialEdits edits = typed;
        EXPECT_FALSE(encodeSerialNo(edits, 0, op)) << typed.number1.toStdString();
        EXPECT_TRUE(showedOnly(op, message, QStringLiteral("Ошибка"), MessageIcon::Error));
    }
}

} // namespace
