#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace velt {

class Operator;

// The serial number edits: edSerialNo1 (the number, or the type part in
// hyphen form), edSerialNo2 (the number in hyphen form) and chbTire.
struct SerialEdits {
    QString number1;
    QString number2;
    bool hyphen = false;
};

// DecodeSerialNo: the edits for a SerialNo word (bit 0 hyphen form, bit 1
// leading zero of a two-digit type, bits 2-11 type, bits 12-31 number).
SerialEdits decodeSerialNo(std::uint32_t word);

// EncodeSerialNo: the word with the edits stored into it, the edits
// rewritten as the window shows them afterwards; nothing (after the range
// message, caption "Ошибка") when an edit holds an invalid value.
std::optional<std::uint32_t> encodeSerialNo(SerialEdits& edits, std::uint32_t word, Operator& op);

} // namespace velt
