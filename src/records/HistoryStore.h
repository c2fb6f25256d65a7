#pragma once

#include "procedures/RunRecord.h"
#include "records/DatabaseAddress.h"

#include <QDate>
#include <QString>
#include <memory>
#include <optional>

namespace velt {

enum class HistoryDialect;

// What a history list is narrowed to; empty members do not narrow it.
struct HistoryFilter {
    QString serial;
    std::optional<int> deviceKind;
    std::optional<RunKind> procedure;
    std::optional<RunResult> outcome;
    QDate since; // local dates, both included
    QDate until;
};

// The history database: runs with their points, path results and
// coefficients, in SQLite or on a PostgreSQL server through Qt SQL, under one
// schema that carries its version and is created or upgraded on first use.
// Every write is one transaction; a run is written as interrupted when it
// starts and gets its outcome when it completes. One connection of its own,
// used from the thread that opened it.
// How a store is opened: to write (the file, its folder or the schema made
// or upgraded as needed) or only to read (nothing written, not even the
// schema; a file that does not exist reads as an empty history). A write
// waiting for another program's lock on an SQLite file waits busyTimeoutMs.
struct HistoryOpening {
    bool readOnly = false;
    int busyTimeoutMs = 30000;
};

// Why a store did not open.
enum class HistoryOpenFailure { None, Unreachable, Refused };

class HistoryStore {
public:
    static constexpr int kSchemaVersion = 2;

    // Opens the store; nothing with the reason in error when it cannot, and
    // in failure whether the database could not be reached (or the file not
    // opened) or was reached and refused (a schema this program does not
    // know). The reason never holds the password.
    static std::unique_ptr<HistoryStore> open(const DatabaseAddress& address, QString* error,
                                              const HistoryOpening& opening = {},
                                              HistoryOpenFailure* failure = nullptr);
    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    const DatabaseAddress& address() const { return address_; }
    int schemaVersion() const;

    // The run as it starts (outcome interrupted), a point as measured, the
    // run completed (outcome, end, paths, coefficients, memory after).
    bool insertStarted(const RunRecord& record);
    bool insertPoint(const QString& runId, int sequence, const RunPoint& point);
    bool complete(const RunRecord& record);
    // A whole run at once, as a push sends it; false when it failed. A run
    // already there and completed is left as it is (inserted false); one
    // there that never completed (a server lost during the run) is replaced
    // by this whole one.
    bool insertWhole(const RunRecord& record, bool* inserted);

    // Runs newest first, without their points, paths and coefficients. A
    // run whose row cannot be read whole is left out and named in
    // lastError(), which is otherwise empty after a list.
    QList<RunRecord> list(const HistoryFilter& filter) const;
    // One whole run; an id may be shortened to a unique beginning (taken
    // literally). A run any part of which cannot be read whole (a missing
    // column, an unknown name, text or an impossible value in a number
    // column) is refused, with the reason in lastError().
    std::optional<RunRecord> load(const QString& id) const;

    // Runs of this (local) store not yet sent to a server, oldest first:
    // the completed ones, and those that never completed and started before
    // staleBefore (a run still going is not sent half done). And marking
    // one sent.
    QStringList unpushedIds(const QDateTime& staleBefore) const;
    bool markPushed(const QString& id);

    QString lastError() const { return lastError_; }

private:
    explicit HistoryStore(const DatabaseAddress& address);
    bool prepareSchema(bool readOnly, HistoryOpenFailure* failure);
    HistoryDialect dialect() const;
    // The run columns of a list, times read as UTC ISO text.
    QString selectedRunColumns() const;

    DatabaseAddress address_;
    QString connectionName_;
    int schemaVersion_ = 0;
    bool empty_ = false; // opened to read where nothing was ever written
    mutable QString lastError_;
};

} // namespace velt
