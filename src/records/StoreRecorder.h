#pragma once

#include "procedures/RunRecord.h"
#include "records/HistorySettings.h"

#include <memory>

namespace velt {

class HistoryStore;
class Operator;

// The recorder the window and the command line give the procedures: a run
// goes to the configured history, opened when the run starts on the thread
// that runs it, and kept until the run completes. The run's operator is
// [History] Operator when the settings name one.
//
// No part of a run is lost while the run goes on: the recorder keeps the
// whole record and writes what the history has not yet taken. A server that
// cannot be reached, at the start or at any later write, sends the whole run
// so far and the rest of it to the local file (one message; a push sends it
// later, whole). A write that fails otherwise (a file another program keeps
// locked past the busy time-out, a full disk) is kept and tried again when
// the run completes; only when that fails too is the run reported not
// recorded (one message).
class StoreRecorder : public RunRecorder {
public:
    StoreRecorder(HistorySettings settings, Operator& op);
    ~StoreRecorder() override;

    void started(const RunRecord& record) override;
    void measured(const RunRecord& record, const RunPoint& point) override;
    void completed(const RunRecord& record) override;

    // The last run that was started, and whether all of it that has been
    // handed over is in a history (the configured one or the local file).
    QString lastRunId() const { return lastRunId_; }
    bool lastRunStored() const { return stored_; }

private:
    // Writes what the store has not taken yet; false with the reason.
    bool catchUp(QString* error);
    bool openStore(QString* error);
    void fallBack(const QString& reason);

    HistorySettings settings_;
    Operator& op_;
    std::unique_ptr<HistoryStore> store_;
    RunRecord run_;
    bool completed_ = false;
    // What the open store holds of the run.
    bool startWritten_ = false;
    int pointsWritten_ = 0;
    bool completionWritten_ = false;
    bool onLocalFile_ = false; // the server was given up for this run
    bool deferred_ = false;    // a write failed: the rest waits for the run's end
    QString lastRunId_;
    bool stored_ = false;
};

} // namespace velt
