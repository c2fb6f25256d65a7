#include "records/StoreRecorder.h"

#include "records/HistoryAccess.h"
#include "shell/Operator.h"

namespace velt {

StoreRecorder::StoreRecorder(HistorySettings settings, Operator& op) : settings_(std::move(settings)), op_(op) {}

StoreRecorder::~StoreRecorder() = default;

void StoreRecorder::failed(const QString& what)
{
    if (stored_) {
        op_.showMessage(QStringLiteral("Процедура не записана в журнал: ") + what, QStringLiteral("Журнал"),
                        MessageIcon::Error);
    }
    stored_ = false;
    store_.reset();
}

void StoreRecorder::started(const RunRecord& record)
{
    lastRunId_ = record.id;
    sequence_ = 0;
    stored_ = false;
    store_ = openConfiguredHistory(settings_, op_);
    if (!store_) {
        return;
    }
    stored_ = true;
    RunRecord named = record;
    if (!settings_.operatorName.isEmpty()) {
        named.operatorName = settings_.operatorName;
    }
    if (!store_->insertStarted(named)) {
        failed(store_->lastError());
    }
}

void StoreRecorder::measured(const RunRecord& record, const RunPoint& point)
{
    if (store_ && !store_->insertPoint(record.id, sequence_++, point)) {
        failed(store_->lastError());
    }
}

void StoreRecorder::completed(const RunRecord& record)
{
    if (store_ && !store_->complete(record)) {
        failed(store_->lastError());
    }
    store_.reset();
}

} // namespace velt
