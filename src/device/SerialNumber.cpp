/*
 * Converts a packed 32-bit serial word to and from the text of two edits and a hyphen flag.
 * decodeSerialNo splits the word, and encodeSerialNo stores the edits into a given word while
 * keeping the bits it does not own. It checks each edit with checked, which shows the range
 * message through Operator and yields nothing, so one bad edit returns nothing. On success it
 * rewrites the edits in padded form. Bit 1 records that a two-digit type was typed with a leading
 * zero: "012" sets it and round-trips to "012", while "12" clears it.
 */
#include "device/SerialNumber.h"

#include "shell/Operator.h"

namespace velt {

namespace {

constexpr std::uint32_t kNumberMax = 1048575;
constexpr std::uint32_t kTypeMax = 1023;

std::optional<std::uint32_t> checked(const QString& text, std::uint32_t max, const QString& message, Operator& op)
{
    bool ok = false;
    // Text that is empty or not a whole number fails with ok false, and negatives are refused, so
    // only 0..max passes.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < 0 || value > static_cast<qlonglong>(max)) {
        op.showMessage(message, QStringLiteral("Ошибка"), MessageIcon::Error);
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

QString padded(std::uint32_t value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// The first letter is the Latin C, as the device's own program writes it.
const QString kNumberRange = QStringLiteral("Cерийный № должен быть в пределах 0-1048575");
const QString kTypeRange = QStringLiteral("Тип серийного № должен быть в пределах 0-1023");

} // namespace

SerialEdits decodeSerialNo(std::uint32_t word)
{
    SerialEdits edits;
    const std::uint32_t number = word >> 12;
    if ((word & 1u) == 0) {
        edits.number1 = QString::number(number);
        return edits;
    }
    edits.hyphen = true;
    // Pads to at least four digits, so 37 shows as "0037" and longer numbers stay as they are.
    edits.number2 = padded(number, 4);
    QString type = QString::number((word >> 2) & 0x3FF);
    if (type.size() == 1 || (type.size() == 2 && (word & 2u) != 0)) {
        type.prepend(QLatin1Char('0'));
    }
    edits.number1 = type;
    return edits;
}

std::optional<std::uint32_t> encodeSerialNo(SerialEdits& edits, std::uint32_t word, Operator& op)
{
    if (!edits.hyphen) {
        const auto number = checked(edits.number1, kNumberMax, kNumberRange, op);
        if (!number) {
            return std::nullopt;
        }
        // 0xFFE clears bit 0 (plain form) and the old number while keeping bits 1-11. Number 5
        // becomes 5<<12 = 20480; kNumberMax fills bits 12-31 exactly.
        return (word & 0xFFEu) | (*number << 12);
    }
    const auto type = checked(edits.number1, kTypeMax, kTypeRange, op);
    if (!type) {
        return std::nullopt;
    }
    const auto number = checked(edits.number2, kNumberMax, kNumberRange, op);
    if (!number) {
        return std::nullopt;
    }
    // Keeps the low 12 bits, sets the hyphen bit and puts the number above them.
    word = (word & 0xFFFu) | 1u | (*number << 12);
    edits.number2 = padded(*number, 4);
    word = (word & ~0xFFCu) | ((*type % 1024) << 2);
    const QString typed = edits.number1.trimmed();
    if (typed.size() == 1) {
        edits.number1 = QLatin1Char('0') + typed;
    }
    // Bit 1 matters only for two-digit types, and it is set when the typed text is longer, as in
    // "012".
    if (*type >= 10 && *type <= 99) {
        word = typed.size() == 2 ? (word & ~2u) : (word | 2u);
    }
    return word;
}

} // namespace velt
