/*
 * Builds request frames and judges replies for a text protocol in which each message carries a
 * decimal CRC-16 and ends in one terminating character. A request is its body, the decimal
 * checksum of everything after the body's first character, and a CR. A reply is cut from the first
 * "!", checked against the digits after its last ";", and can then be split into its address and
 * data. Hex helpers convert memory blocks to and from upper-case text, and ksumBlock checksums
 * such blocks in the width the device kind uses.
 */
#include "link/Frame.h"

#include "shell/DeviceDescription.h"

namespace velt {

std::uint16_t crc16(const char* data, qsizetype size)
{
    // Each byte is XORed into the low end and shifted out right, one bit at a time; a 1 shifted
    // out folds in 0xA001.
    std::uint16_t crc = 0xFFFF;
    for (qsizetype i = 0; i < size; ++i) {
        crc ^= static_cast<std::uint8_t>(data[i]);
        for (int bit = 0; bit < 8; ++bit) {
            const bool lsb = (crc & 1u) != 0;
            crc = static_cast<std::uint16_t>(crc >> 1);
            if (lsb) {
                crc ^= 0xA001;
            }
        }
    }
    return crc;
}

std::uint16_t ksum(const QByteArray& text)
{
    if (text.size() < 2) {
        // Nothing after the leading character gives the initial value unchanged, 0xFFFF.
        return crc16(nullptr, 0);
    }
    return crc16(text.constData() + 1, text.size() - 1);
}

std::uint16_t ksumBlock(const QByteArray& block, DeviceKind kind)
{
    if (checksumWidth(kind) == 2) {
        return crc16(block.constData(), block.size());
    }
    // One-byte checksum, e.g. bytes 0x01 and 0x02 sum to 3, and ~3 truncated to eight bits is
    // 0xFC.
    std::uint8_t sum = 0;
    for (const char c : block) {
        sum = static_cast<std::uint8_t>(sum + static_cast<std::uint8_t>(c));
    }
    return static_cast<std::uint8_t>(~sum);
}

QByteArray bytesToHexText(const QByteArray& bytes)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        out.append(digits[b >> 4]);
        out.append(digits[b & 0x0F]);
    }
    return out;
}

namespace {
// Upper case only, so "a" to "f" fail and make the whole conversion fail.
std::optional<std::uint8_t> hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<std::uint8_t>(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<std::uint8_t>(c - 'A' + 10);
    }
    return std::nullopt;
}

bool allDigits(const QByteArray& text)
{
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}
} // namespace

std::optional<std::uint8_t> hexTextToByte(char high, char low)
{
    const auto h = hexDigit(high);
    const auto l = hexDigit(low);
    if (!h || !l) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>((*h << 4) | *l);
}

std::optional<QByteArray> hexTextToBytes(const QByteArray& hex)
{
    // Empty text is even and gives an empty array rather than nothing.
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    QByteArray out;
    out.reserve(hex.size() / 2);
    for (qsizetype i = 0; i < hex.size(); i += 2) {
        const auto b = hexTextToByte(hex.at(i), hex.at(i + 1));
        if (!b) {
            return std::nullopt;
        }
        out.append(static_cast<char>(*b));
    }
    return out;
}

QByteArray buildFrame(const QByteArray& body)
{
    // The checksum is decimal text without padding or separator, e.g. 513 becomes "513" directly
    // after the body.
    return body + QByteArray::number(ksum(body)) + '\r';
}

ReplyCheck checkReply(const QByteArray& received, bool decodeErrorCodes)
{
    ReplyCheck result;
    // Anything before the first "!" (echo, line noise) is dropped from the reply.
    const qsizetype bang = received.indexOf('!');
    if (bang < 0) {
        return result; // no answer
    }
    const QByteArray reply = received.mid(bang);
    const qsizetype lastSemicolon = reply.lastIndexOf(';');
    // The checksum field runs from after the last ";" to the character before
    // the terminating one; a reply without ";" fails here too.
    const qsizetype fieldStart = lastSemicolon < 0 ? 0 : lastSemicolon + 1;
    // The last character is taken as the terminator and left out; e.g. "!5;12;321\r" has
    // lastSemicolon 5, fieldStart 6 and fieldLength 10 - 1 - 6 = 3, giving "321".
    const qsizetype fieldLength = reply.size() - 1 - fieldStart;
    const QByteArray field = fieldLength > 0 ? reply.mid(fieldStart, fieldLength) : QByteArray();
    if (lastSemicolon < 0 || !allDigits(field)) {
        return result; // no answer
    }
    // Digits missing before the terminator: an answer arrived, but its checksum cannot match.
    if (field.isEmpty()) {
        result.verdict = ReplyVerdict::ChecksumWrong;
        return result;
    }
    // The field is read as a 32-bit integer; only its low 16 bits are compared.
    bool converted = false;
    const qlonglong number = field.toLongLong(&converted);
    if (!converted || number > 0x7FFFFFFFLL) {
        result.verdict = ReplyVerdict::ChecksumWrong;
        return result;
    }
    // Covers the characters from after "!" through the last ";" itself: in "!5;12;321\r" that is
    // "5;12;".
    const std::uint16_t computed = crc16(reply.constData() + 1, lastSemicolon);
    if (static_cast<std::uint16_t>(number & 0xFFFF) != computed) {
        result.verdict = ReplyVerdict::ChecksumWrong;
        return result;
    }
    if (decodeErrorCodes) {
        // Only the first "$" is read, up to the next ";" or to the end when there is none; a code
        // of 0 counts as no error.
        const qsizetype dollar = reply.indexOf('$');
        if (dollar >= 0) {
            const qsizetype end = reply.indexOf(';', dollar + 1);
            const QByteArray codeText = reply.mid(dollar + 1, end < 0 ? -1 : end - dollar - 1);
            bool ok = false;
            const int code = codeText.toInt(&ok);
            if (!ok) {
                result.verdict = ReplyVerdict::ErrorCodeUnreadable;
                return result;
            }
            if (code != 0) {
                result.verdict = ReplyVerdict::DeviceError;
                result.errorCode = code;
                return result;
            }
        }
    }
    result.verdict = ReplyVerdict::Valid;
    result.reply = reply;
    return result;
}

QByteArray replyData(const QByteArray& reply)
{
    // Needs at least two ";": "!5;12;321\r" gives "12", while a reply with one ";" gives empty
    // text.
    const qsizetype first = reply.indexOf(';');
    const qsizetype last = reply.lastIndexOf(';');
    if (first < 0 || last <= first) {
        return {};
    }
    return reply.mid(first + 1, last - first - 1);
}

QByteArray replyAddress(const QByteArray& reply)
{
    const qsizetype bang = reply.indexOf('!');
    // The search begins after "!", or at the start when there is none; either missing mark gives
    // empty text, and "!5;12;321\r" gives "5".
    const qsizetype first = reply.indexOf(';', bang + 1);
    if (bang < 0 || first < 0) {
        return {};
    }
    return reply.mid(bang + 1, first - bang - 1);
}

} // namespace velt
