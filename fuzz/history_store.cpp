// A history file as it may come from a damaged disk or another tool: the
// input's bytes are the file. Opening it to read and listing and loading
// every run must not crash, must never write to the file, and any run it
// loads reads back whole (its outcome and procedure are names it knows).
#include "FuzzSupport.h"

#include "records/HistoryStore.h"

using namespace velt;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray contents = fuzz::bytesOf(data, size);
    const QString path = fuzz::scratchPath(QStringLiteral("history.sqlite"));
    fuzz::writeBytes(path, contents);
    {
        DatabaseAddress address;
        address.filePath = path;
        HistoryOpening opening;
        opening.readOnly = true;
        opening.busyTimeoutMs = 0;
        QString error;
        auto store = HistoryStore::open(address, &error, opening);
        if (store) {
            for (const RunRecord& run : store->list({})) {
                fuzz::require(!runKindName(run.kind).isEmpty() && !runResultName(run.result).isEmpty(),
                              "a listed run has an unknown procedure or outcome");
                const auto loaded = store->load(run.id);
                if (loaded) {
                    fuzz::require(loaded->started.isValid(), "a loaded run has no start");
                }
            }
        } else {
            fuzz::require(!error.isEmpty(), "a file refused without a reason");
        }
    }
    fuzz::require(fuzz::readBytes(path) == contents, "reading the history changed its file");
    return 0;
}
