// The request body typed after the command line's "exchange": a body the
// check accepts is a frame's body the line can carry, and it goes through the
// exchange to a simulated device (the first byte picks the model) as the
// command sends it.
#include "FuzzSupport.h"

#include "cli/RequestBody.h"

#include <algorithm>

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const int model = fuzz::kModels.at(data[0] % fuzz::kModels.size());
    const QString body = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    if (requestBodyFault(body)) {
        return 0;
    }
    const bool printable =
        std::all_of(body.cbegin(), body.cend(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() <= 0x7E; });
    fuzz::require(printable && body.startsWith(u':') && body.endsWith(u';') && body.size() >= 4,
                  "an accepted body is no frame body", body);

    fuzz::SimDeviceBench bench(model);
    QByteArray reply;
    if (bench.exchange->transact(body.toLatin1(), &reply, {.retry = false}) == ExchangeResult::Success) {
        fuzz::require(reply.startsWith('!'), "a reply that passed is no reply", QString::fromLatin1(reply));
    }
    return 0;
}
