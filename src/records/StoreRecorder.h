#pragma once

#include "procedures/RunRecord.h"
#include "records/HistorySettings.h"

#include <memory>

namespace velt {

class HistoryStore;
class Operator;

// The recorder the window and the command line give the procedures: a run
// goes to the configured history, opened when the run starts on the thread
// that runs it (the server, or the local file after one message when the
// server cannot be reached) and kept until the run completes. A history
// that cannot be written is reported once per run; the run goes on. The
// run's operator is [History] Operator when the settings name one.
class StoreRecorder : public RunRecorder {
public:
    StoreRecorder(HistorySettings settings, Operator& op);
    ~StoreRecorder() override;

    void started(const RunRecord& record) override;
    void measured(const RunRecord& record, const RunPoint& point) override;
    void completed(const RunRecord& record) override;

    // The last run that was started and whether every write of it succeeded.
    QString lastRunId() const { return lastRunId_; }
    bool lastRunStored() const { return stored_; }

private:
    void failed(const QString& what);

    HistorySettings settings_;
    Operator& op_;
    std::unique_ptr<HistoryStore> store_;
    QString lastRunId_;
    int sequence_ = 0;
    bool stored_ = false;
};

} // namespace velt
