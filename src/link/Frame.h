#pragma once

#include "shell/DeviceKind.h"

#include <QByteArray>
#include <cstdint>
#include <optional>

namespace velt {

// CRC-16 (initial 0xFFFF, reflected polynomial 0xA001, no final XOR), bit by bit.
std::uint16_t crc16(const char* data, qsizetype size);

// Frame checksum of a request body or reply prefix: the CRC of every
// character from the second one on (the leading ":" or "!" is skipped).
std::uint16_t ksum(const QByteArray& text);

// Checksum of a block of device memory: CRC-16 for kinds 0, 2, 3; for kinds 1
// and 4 one byte, the complement of the 8-bit sum of the block.
std::uint16_t ksumBlock(const QByteArray& block, DeviceKind kind);

// Two upper-case hex digits per byte, high nibble first.
QByteArray bytesToHexText(const QByteArray& bytes);

// One byte from two hex digits ("0"-"9", "A"-"F"); nothing for any other
// character, lower case included.
std::optional<std::uint8_t> hexTextToByte(char high, char low);

// Whole hex text to bytes; nothing if the length is odd or a digit is invalid.
std::optional<QByteArray> hexTextToBytes(const QByteArray& hex);

// The frame on the wire: body, checksum in decimal, CR.
QByteArray buildFrame(const QByteArray& body);

enum class ReplyVerdict { Valid, NoAnswer, ChecksumWrong, DeviceError, ErrorCodeUnreadable };

struct ReplyCheck {
    ReplyVerdict verdict = ReplyVerdict::NoAnswer;
    QByteArray reply;   // from the first "!" to the end (Valid only)
    int errorCode = 0;  // DeviceError only
};

// Judges a reception. Device error fields ("$n;") are decoded only when
// decodeErrorCodes is set.
ReplyCheck checkReply(const QByteArray& received, bool decodeErrorCodes);

// The data of a single-value reply: the text between its first and its last ";".
QByteArray replyData(const QByteArray& reply);

// The responder's address text: between "!" and the first ";".
QByteArray replyAddress(const QByteArray& reply);

} // namespace velt
