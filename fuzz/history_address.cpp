// The history's database address as a user may write it in the settings:
// an address that is accepted is shown without its password, and the shown
// form reads back as the same server (user, host, port, database, options)
// and shows the same again.
#include "FuzzSupport.h"

#include "records/DatabaseAddress.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString setting = QString::fromUtf8(fuzz::bytesOf(data, size));
    QString error;
    const auto address = parseDatabaseAddress(setting, &error);
    if (!address) {
        fuzz::require(!error.isEmpty(), "an address refused without a reason", setting);
        return 0;
    }
    if (!address->server) {
        return 0;
    }
    const QString shown = address->shown();
    const auto again = parseDatabaseAddress(shown, &error);
    fuzz::require(again.has_value(), "the shown address is refused", shown + QStringLiteral("\n") + error);
    fuzz::require(again->user == address->user && again->host == address->host && again->port == address->port &&
                      again->database == address->database && again->options.size() <= address->options.size(),
                  "the shown address names another server", setting + QStringLiteral("\n") + shown);
    fuzz::require(again->password.isEmpty(), "the shown address carries a password", setting);
    fuzz::require(again->shown() == shown, "the shown address is shown differently once read back", shown);
    return 0;
}
