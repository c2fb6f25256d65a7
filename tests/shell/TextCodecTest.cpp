/*
 * Tests the Windows-1251 conversions fromCp1251 and toCp1251. Every byte value must map to exactly
 * one character and back without loss, and sampled bytes from each row of the upper half must map
 * to the listed characters in both directions. The undefined byte 0x98 must keep a code point of
 * its own. Characters outside the code page must become '?' and clear the lossless flag.
 */
#include "shell/TextCodec.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace velt {
namespace {

TEST(TextCodec, EveryByteRoundTrips)
{
    QByteArray all;
    // All 256 values, so two bytes sharing one character, or a byte with none, would break the
    // round trip or the size check.
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    const QString text = fromCp1251(all);
    ASSERT_EQ(text.size(), all.size());
    // Starts false, so the check below proves toCp1251 sets the flag rather than leaving it alone.
    bool lossless = false;
    EXPECT_EQ(toCp1251(text, &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(TextCodec, KnownCharacters)
{
    struct Case {
        unsigned char byte;
        char16_t unicode;
    };
    // One or more samples from every row of the upper half.
    const Case cases[] = {
        {0x80, u'Ђ'}, {0x88, u'€'}, {0x8F, u'Џ'}, {0x96, u'–'}, {0x99, u'™'}, {0x9F, u'џ'}, {0xA0, u'\u00A0'},
        {0xA5, u'Ґ'}, {0xA8, u'Ё'}, {0xAB, u'«'}, {0xB2, u'І'}, {0xB8, u'ё'}, {0xB9, u'№'}, {0xBF, u'ї'},
        {0xC0, u'А'}, {0xD1, u'С'}, {0xDF, u'Я'}, {0xE0, u'а'}, {0xFF, u'я'}, {0x41, u'A'},
    };
    for (const Case& c : cases) {
        const QByteArray byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(fromCp1251(byte), QString(QChar(c.unicode))) << "byte " << int(c.byte);
        EXPECT_EQ(toCp1251(QString(QChar(c.unicode))), byte) << "byte " << int(c.byte);
    }
    // Only the Cyrillic capital takes a code-page byte; the Latin letters and digits beside it
    // stay ASCII.
    EXPECT_EQ(toCp1251(QStringLiteral("Сoef07")), QByteArray("\xD1oef07"));
}

// Byte 0x98 has no character in the code page: it keeps a code point of its own.
TEST(TextCodec, TheUndefinedByteSurvivesTheWayThroughText)
{
    const QString text = fromCp1251(QByteArray("COM\x98z"));
    EXPECT_EQ(text, QStringLiteral("COM\u0098z"));
    EXPECT_EQ(toCp1251(text), QByteArray("COM\x98z"));
    // An empty result means nothing in the text lies outside the code page, so U+0098 counts as
    // encodable.
    EXPECT_TRUE(firstCharacterOutsideCp1251(text).isEmpty());
}

TEST(TextCodec, UnmappableCharactersBecomeQuestionMarks)
{
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("é"), "?"},
        {QStringLiteral("COM中1"), "COM?1"},
        {QStringLiteral("\uFFFD"), "?"},
        {QStringLiteral("Ä Ж"), "? \xC6"},
    };
    for (const auto& c : cases) {
        // Starts true, the opposite of the expected outcome, so the check proves toCp1251 clears
        // it.
        bool lossless = true;
        EXPECT_EQ(toCp1251(c.text, &lossless), c.bytes);
        EXPECT_FALSE(lossless);
    }
}

} // namespace
} // namespace velt
