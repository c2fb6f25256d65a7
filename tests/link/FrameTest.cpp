#include "link/Frame.h"

#include <gtest/gtest.h>

using namespace velt;

namespace {
QByteArray withChecksum(const QByteArray& prefix, const char* tail = "\r")
{
    return prefix + QByteArray::number(ksum(prefix)) + tail;
}
} // namespace

TEST(Frame, ChecksumsOfKnownBodies)
{
    EXPECT_EQ(crc16("123456789", 9), 0x4B37);
    EXPECT_EQ(ksum(":1;0;"), 50730);
    EXPECT_EQ(ksum(":1;254;"), 23208);
    EXPECT_EQ(buildFrame(":1;0;"), QByteArray(":1;0;50730\r"));
    EXPECT_EQ(buildFrame(":1;0;").size(), 11);
}

TEST(Frame, BlockChecksumByKind)
{
    EXPECT_EQ(ksumBlock("abc", DeviceKind::FourChannel), 217);
    EXPECT_EQ(ksumBlock("abc", DeviceKind::OneChannel12), 217);
    EXPECT_EQ(ksumBlock("123456789", DeviceKind::TwoChannel), 0x4B37);
    EXPECT_EQ(ksumBlock("123456789", DeviceKind::Indicator), 0x4B37);
}

TEST(Frame, HexText)
{
    EXPECT_EQ(bytesToHexText(QByteArray("\x0A\xFF", 2)), QByteArray("0AFF"));
    EXPECT_EQ(hexTextToByte('A', '5'), std::optional<std::uint8_t>(0xA5));
    EXPECT_FALSE(hexTextToByte('a', '5').has_value());
    EXPECT_FALSE(hexTextToByte('G', '0').has_value());
    EXPECT_EQ(hexTextToBytes("00A5FF"), std::optional<QByteArray>(QByteArray("\x00\xA5\xFF", 3)));
    EXPECT_FALSE(hexTextToBytes("0A5").has_value());
}

struct VerdictCase {
    const char* name;
    QByteArray received;
    bool decodeErrors;
    ReplyVerdict verdict;
    int errorCode;
};

class ReplyVerdicts : public ::testing::TestWithParam<VerdictCase> {};

TEST_P(ReplyVerdicts, Judged)
{
    const VerdictCase& c = GetParam();
    const ReplyCheck check = checkReply(c.received, c.decodeErrors);
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(check.errorCode, c.errorCode);
    if (c.verdict == ReplyVerdict::Valid) {
        EXPECT_TRUE(check.reply.startsWith('!'));
        EXPECT_EQ(check.reply, c.received.mid(c.received.indexOf('!')));
    }
}

// A reply whose CRC is below 10000 travels with fewer than five digits.
QByteArray shortChecksumReply()
{
    for (int code = 0; code < 100000; ++code) {
        const QByteArray prefix = "!1;" + QByteArray::number(code) + ";";
        if (ksum(prefix) < 10000) {
            return withChecksum(prefix);
        }
    }
    return {};
}

const QByteArray kPrefix = "!1;49;";
const auto kSum = ksum(kPrefix);

INSTANTIATE_TEST_SUITE_P(
    Frame, ReplyVerdicts,
    ::testing::Values(
        VerdictCase{"valid", withChecksum(kPrefix), false, ReplyVerdict::Valid, 0},
        VerdictCase{"short_checksum", shortChecksumReply(), false, ReplyVerdict::Valid, 0},
        VerdictCase{"garbage_before_bang", "\xFF\x00zz" + withChecksum(kPrefix), false, ReplyVerdict::Valid, 0},
        VerdictCase{"empty", "", false, ReplyVerdict::NoAnswer, 0},
        VerdictCase{"no_bang", "1;49;123\r", false, ReplyVerdict::NoAnswer, 0},
        VerdictCase{"no_semicolon", "!149\r", false, ReplyVerdict::NoAnswer, 0},
        VerdictCase{"space_in_checksum", kPrefix + " " + QByteArray::number(kSum) + "\r", false,
                    ReplyVerdict::NoAnswer, 0},
        VerdictCase{"sign_in_checksum", kPrefix + "+" + QByteArray::number(kSum) + "\r", false,
                    ReplyVerdict::NoAnswer, 0},
        VerdictCase{"letter_in_checksum", kPrefix + "12a\r", false, ReplyVerdict::NoAnswer, 0},
        VerdictCase{"empty_checksum", kPrefix + "\r", false, ReplyVerdict::ChecksumWrong, 0},
        VerdictCase{"wrong_checksum", kPrefix + QByteArray::number((kSum + 1) & 0xFFFF) + "\r", false,
                    ReplyVerdict::ChecksumWrong, 0},
        VerdictCase{"checksum_plus_65536", kPrefix + QByteArray::number(kSum + 65536) + "\r", false,
                    ReplyVerdict::Valid, 0},
        VerdictCase{"error_field_ignored", withChecksum("!1;$5;"), false, ReplyVerdict::Valid, 0},
        VerdictCase{"error_field_decoded", withChecksum("!1;$5;"), true, ReplyVerdict::DeviceError, 5},
        VerdictCase{"error_field_zero", withChecksum("!1;$0;"), true, ReplyVerdict::Valid, 0},
        VerdictCase{"error_field_unreadable", withChecksum("!1;$x;"), true, ReplyVerdict::ErrorCodeUnreadable, 0}),
    [](const ::testing::TestParamInfo<VerdictCase>& p) { return std::string(p.param.name); });

TEST(Frame, ReplyFields)
{
    EXPECT_EQ(replyData("!12;ABCD6.3;1234\r"), QByteArray("ABCD6.3"));
    EXPECT_EQ(replyData("!12;1;2;1234\r"), QByteArray("1;2"));
    EXPECT_EQ(replyAddress("!12;ABCD6.3;1234\r"), QByteArray("12"));
}
