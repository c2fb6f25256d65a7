#include "records/StoreRecorder.h"

#include "records/HistoryStore.h"
#include "shell/Operator.h"

namespace velt {

namespace {

const QString kCaption = QStringLiteral("Журнал");

} // namespace

StoreRecorder::StoreRecorder(HistorySettings settings, Operator& op) : settings_(std::move(settings)), op_(op) {}

StoreRecorder::~StoreRecorder() = default;

bool StoreRecorder::openStore(QString* error)
{
    if (store_) {
        return true;
    }
    const auto configured = parseDatabaseAddress(settings_.database, error);
    if (!configured) {
        *error = QStringLiteral("адрес журнала в настройках ([History] Database) не распознан: ") + *error;
        return false;
    }
    HistoryOpening opening;
    opening.busyTimeoutMs = settings_.busyTimeoutMs;
    if (configured->server && !onLocalFile_) {
        store_ = HistoryStore::open(*configured, error, opening);
        if (store_) {
            return true;
        }
        fallBack(*error);
    }
    DatabaseAddress local;
    local.filePath = onLocalFile_ ? defaultHistoryFile() : configured->filePath;
    store_ = HistoryStore::open(local, error, opening);
    if (!store_) {
        *error = local.filePath + QStringLiteral(": ") + *error;
    }
    return store_ != nullptr;
}

void StoreRecorder::fallBack(const QString& reason)
{
    const auto configured = parseDatabaseAddress(settings_.database);
    op_.showMessage(QStringLiteral("Сервер журнала ") + (configured ? configured->shown() : QString()) +
                        QStringLiteral(" недоступен: ") + reason.trimmed() +
                        QStringLiteral("\r\nЗапись сохраняется в локальный файл ") + defaultHistoryFile() +
                        QStringLiteral("; отправьте её на сервер позже."),
                    kCaption, MessageIcon::Warning);
    onLocalFile_ = true;
    store_.reset();
    // The local file holds nothing of the run yet: all of it goes there.
    startWritten_ = false;
    pointsWritten_ = 0;
    completionWritten_ = false;
}

bool StoreRecorder::catchUp(QString* error)
{
    for (;;) {
        if (!openStore(error)) {
            return false;
        }
        bool written = true;
        if (!startWritten_) {
            written = startWritten_ = store_->insertStarted(run_);
        }
        while (written && pointsWritten_ < run_.points.size()) {
            written = store_->insertPoint(run_.id, pointsWritten_, run_.points.at(pointsWritten_));
            pointsWritten_ += written ? 1 : 0;
        }
        if (written && completed_ && !completionWritten_) {
            written = completionWritten_ = store_->complete(run_);
        }
        if (written) {
            return true;
        }
        *error = store_->lastError();
        if (store_->address().server && !onLocalFile_) {
            // The server went away during the run: the rest, and what it
            // took already, go to the local file.
            fallBack(*error);
            continue;
        }
        // Nothing more until the end of the run; the file may be had by then.
        store_.reset();
        return false;
    }
}

void StoreRecorder::started(const RunRecord& record)
{
    lastRunId_ = record.id;
    run_ = record;
    if (!settings_.operatorName.isEmpty()) {
        run_.operatorName = settings_.operatorName;
    }
    completed_ = false;
    startWritten_ = false;
    pointsWritten_ = 0;
    completionWritten_ = false;
    onLocalFile_ = false;
    deferred_ = false;
    stored_ = false;
    store_.reset();
    QString error;
    deferred_ = !catchUp(&error);
    stored_ = !deferred_;
}

void StoreRecorder::measured(const RunRecord& record, const RunPoint& point)
{
    Q_UNUSED(point)
    const QString operatorName = run_.operatorName;
    run_ = record;
    run_.operatorName = operatorName;
    QString error;
    if (!deferred_) {
        deferred_ = !catchUp(&error);
    }
    stored_ = !deferred_;
}

void StoreRecorder::completed(const RunRecord& record)
{
    const QString operatorName = run_.operatorName;
    run_ = record;
    run_.operatorName = operatorName;
    completed_ = true;
    QString error;
    // A write that failed during the run is tried again now, and once more
    // (each waiting for a lock as long as the busy time-out) before the run
    // is given up.
    stored_ = catchUp(&error) || catchUp(&error);
    if (!stored_) {
        op_.showMessage(QStringLiteral("Процедура не записана в журнал: ") + error, kCaption, MessageIcon::Error);
    }
    store_.reset();
}

} // namespace velt
