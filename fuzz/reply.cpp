// A reception from the device line: the reply check with and without error
// codes, the field cuts, and the whole exchange of one request over a line
// that receives it. A body framed by the program always passes the check.
#include "FuzzSupport.h"

#include "link/Frame.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray received = fuzz::bytesOf(data, size);
    for (const bool decodeErrorCodes : {false, true}) {
        const ReplyCheck check = checkReply(received, decodeErrorCodes);
        if (check.verdict == ReplyVerdict::Valid) {
            fuzz::require(check.reply.startsWith('!') && received.endsWith(check.reply),
                          "a valid reply is not the reception from its first \"!\"", QString::fromLatin1(received));
            replyData(check.reply);
            replyAddress(check.reply);
        }
    }
    replyData(received);
    replyAddress(received);

    // The same characters as the fields of a reply the program frames itself.
    QByteArray fields = received;
    fields.replace('!', QByteArray()).replace('\r', QByteArray());
    const QByteArray frame = buildFrame('!' + fields + ';');
    const ReplyCheck framed = checkReply(frame, false);
    fuzz::require(framed.verdict == ReplyVerdict::Valid && framed.reply == frame,
                  "a framed reply does not pass the check", QString::fromLatin1(frame));

    fuzz::ScriptedExchange line(received);
    QByteArray reply;
    if (line.exchange->transact(QByteArrayLiteral(":1;0;"), &reply) == ExchangeResult::Success) {
        fuzz::require(reply.startsWith('!'), "an exchange succeeded without a reply", QString::fromLatin1(received));
    }
    return 0;
}
