#pragma once

#include "records/HistoryStore.h"

#include <memory>

namespace velt {

class Operator;
struct HistorySettings;

// The history the settings name ([History] Database), opened to read:
// nothing is written to it. Nothing, after one message (caption "Журнал")
// that names it without its password and says why, when the setting is
// malformed, the server cannot be reached or the database is refused.
std::unique_ptr<HistoryStore> openConfiguredHistory(const HistorySettings& settings, Operator& op);

// What a push did.
struct PushOutcome {
    bool done = false; // the server was reached and every run went or was there already
    int sent = 0;      // runs the server did not have
    int present = 0;   // runs it had already (sent before, the mark lost)
};

// Sends the local file's runs that the server has not had to the server the
// settings name, each once: a run the server holds already is not sent
// again, and every run sent or found there is marked sent locally.
PushOutcome pushLocalRuns(const HistorySettings& settings, Operator& op);

} // namespace velt
