/*
 * Decodes request frames into address, command and arguments, and encodes reply frames. Both use
 * the line's decimal checksum from Frame. A station applies parseRequest to what arrives and
 * buildReply to its answer.
 */
#include "sim/SimStation.h"

#include "link/Frame.h"

namespace velt::sim {

namespace {
// Only a nonempty run of ASCII digits counts, so signs and spaces, which toInt would accept, are
// refused; toInt still refuses values too large for int.
std::optional<int> decimal(const QByteArray& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}
} // namespace

std::optional<SimRequest> parseRequest(const QByteArray& frame)
{
    QByteArray text = frame;
    if (text.endsWith('\r')) {
        text.chop(1);
    }
    const qsizetype colon = text.lastIndexOf(':');
    if (colon < 0) {
        return std::nullopt;
    }
    // The frame is cut at its last colon, which drops any noise before it, colons included.
    text = text.mid(colon);
    const qsizetype lastSemicolon = text.lastIndexOf(';');
    if (lastSemicolon < 0) {
        return std::nullopt;
    }
    const auto checksum = decimal(text.mid(lastSemicolon + 1));
    // The checksum covers everything from the colon through the last semicolon.
    if (!checksum || *checksum != ksum(text.left(lastSemicolon + 1))) {
        return std::nullopt;
    }
    // ":" ADDR ";" CMD ";" ARG ";" ... : the fields between ":" and the last ";".
    const QList<QByteArray> fields = text.mid(1, lastSemicolon - 1).split(';');
    const auto address = decimal(fields.value(0));
    if (!address) {
        return std::nullopt;
    }
    SimRequest request;
    request.address = *address;
    // A frame with only an address keeps command -1 and no args.
    if (fields.size() > 1) {
        const auto command = decimal(fields.at(1));
        if (!command) {
            return std::nullopt;
        }
        request.command = *command;
        request.args = fields.mid(2);
    }
    return request;
}

QByteArray buildReply(int address, const QList<QByteArray>& fields)
{
    QByteArray prefix = '!' + QByteArray::number(address) + ';';
    for (const QByteArray& field : fields) {
        prefix += field + ';';
    }
    return buildFrame(prefix);
}

} // namespace velt::sim
