/*
 * Keeps a history of runs, with their points, error paths and coefficients, in either a SQLite
 * file or a PostgreSQL server through Qt SQL. open chooses the driver, connects on a connection
 * name private to the store, and calls prepareSchema, which creates or upgrades the tables inside
 * one transaction; a read-only store never writes. A recorder calls insertStarted, then
 * insertPoint for each point, then complete; insertWhole writes a whole run in that same order and
 * replaces a copy that was left interrupted. unpushedIds and markPushed track which runs still
 * wait to be pushed. Rows are read back through RowReader, which refuses a whole row over any
 * malformed column, and each failure's reason is kept in lastError_.
 */
#include "records/HistoryStore.h"

#include "records/HistorySchema.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUuid>
#include <QVariant>

#include <cmath>
#include <limits>

namespace velt {

namespace {

// Ties the store's own schema constant to the schema module's, so the tables
// historySchemaStatements creates and the version prepareSchema records cannot drift apart without
// a build error.
static_assert(HistoryStore::kSchemaVersion == kHistorySchemaVersion);

// This single column order is shared by insertRunRow's INSERT, by runColumnNames (and so by
// selectedRunColumns), and by the read order in runFromRow. A column added here must be added in
// all three places at the same position, and insertRunRow's count of 32 placeholders must change
// with it.
const QString kRunColumns = QStringLiteral(
    "id, procedure, started_utc, ended_utc, outcome, message, device_kind, device_type, family, firmware, serial, "
    "port, address, baud, calibrator_model, calibrator_port, calibrator_address, class_text, admissible, coef07, "
    "modes, input_channel, output_channel, settling_adc, settling_dac, settling_dac_mode, time_between, samples, "
    "temperature, operator_name, computer, program_version");

// Writes the time in UTC, with milliseconds and a trailing Z, which is the exact form
// RowReader::time accepts. Because every stored time has this fixed width, comparing the text also
// orders the times, and list and unpushedIds rely on that. An invalid time gives a null string.
QString utcText(const QDateTime& time)
{
    return time.isValid() ? time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")) : QString();
}

// A time as stored; NULL for none.
QVariant utcValue(const QDateTime& time)
{
    // The null carries a string type, so the driver binds a NULL for a text column rather than an
    // untyped value.
    return time.isValid() ? QVariant(utcText(time)) : QVariant(QMetaType(QMetaType::QString));
}

// An empty optional binds as a NULL typed as a double; a value binds as itself.
QVariant nullable(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

// An empty optional binds as a NULL typed as a bool; a value binds as itself.
QVariant nullable(const std::optional<bool>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Bool));
}

// A null QString is stored as an empty string rather than NULL. RowReader::text also reads a NULL
// back as empty, so both forms come back the same.
QVariant text(const QString& value)
{
    return value.isNull() ? QVariant(QString::fromLatin1("")) : QVariant(value);
}

// Only these integer types count as integers. Float, double and string variants are left to the
// callers, which check them on their own.
bool isIntegerType(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// The columns of one row read strictly, in order: a value of the wrong kind
// (text in a number column, a fraction in an integer one), out of its range,
// not finite, or an unknown name makes the whole row unreadable, with the
// first such column named in error(). Never a default in place of a value.
class RowReader {
public:
    // The reader keeps references to the query and to the list of names, so both must outlive it.
    // The names are used only to label the failing column in error(), by its position.
    RowReader(const QSqlQuery& query, const QStringList& names) : q_(query), names_(names) {}

    // True until the first failure. Later reads still move to the next column but no longer
    // replace the error, so a caller may read the whole row and then check ok() once.
    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }

    // A NULL reads as an empty string. A byte array is accepted along with text; a number or any
    // other type fails the row.
    QString text()
    {
        const QVariant v = next();
        if (v.isNull()) {
            return QString::fromLatin1("");
        }
        if (v.typeId() != QMetaType::QString && v.typeId() != QMetaType::QByteArray) {
            fail(QStringLiteral("не текст"));
            return {};
        }
        return v.toString();
    }

    // Required variant: a NULL fails with the empty reason. The 0 returned on failure is only a
    // placeholder, because ok() is false by then.
    int integer(qint64 low, qint64 high)
    {
        const auto value = optionalInteger(low, high);
        if (!value && ok()) {
            fail(QStringLiteral("пусто"));
        }
        return value.value_or(0);
    }

    // Bounds are checked as 64-bit values before narrowing to int, so the callers' bounds must lie
    // within int for the cast in integerOf to keep the value.
    std::optional<int> optionalInteger(qint64 low, qint64 high)
    {
        return integerOf(next(), low, high);
    }

    // Required variant: a NULL fails with the empty reason, and the 0 returned on failure is only
    // a placeholder.
    double real()
    {
        const auto value = optionalReal();
        if (!value && ok()) {
            fail(QStringLiteral("пусто"));
        }
        return value.value_or(0);
    }

    std::optional<double> optionalReal()
    {
        const QVariant v = next();
        if (v.isNull()) {
            return std::nullopt;
        }
        bool converted = false;
        double number = 0;
        // Integer columns are accepted as reals, so a whole-number value stored in an integer
        // column still reads.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || isIntegerType(v)) {
            number = v.toDouble(&converted);
        } else if (v.typeId() == QMetaType::QString) {
            // Some drivers hand numbers over as text; only a plain number is one.
            const QString t = v.toString();
            if (QRegularExpression(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?$")).match(t).hasMatch()) {
                number = t.toDouble(&converted);
            }
        }
        // A stored NaN or infinity of a real type passes the conversion but not isfinite, and
        // fails here, so it never reaches a RunRecord.
        if (!converted || !std::isfinite(number)) {
            fail(QStringLiteral("не число"));
            return std::nullopt;
        }
        return number;
    }

    // Required variant: a NULL fails with the empty reason, and false is returned on failure only
    // as a placeholder.
    bool flag()
    {
        const auto value = optionalFlag();
        if (!value && ok()) {
            fail(QStringLiteral("пусто"));
        }
        return value.value_or(false);
    }

    // A flag: a boolean where the database has them, else 0 or 1.
    std::optional<bool> optionalFlag()
    {
        const QVariant v = next();
        // A bool-typed NULL reads as no value. Any other type goes through integerOf, where a NULL
        // also gives no value without failing, and a 2 or a -1 fails as out of range.
        if (v.typeId() == QMetaType::Bool) {
            return v.isNull() ? std::nullopt : std::optional<bool>(v.toBool());
        }
        const auto value = integerOf(v, 0, 1);
        return value ? std::optional<bool>(*value != 0) : std::nullopt;
    }

    // A UTC time as stored; empty when allowed.
    QDateTime time(bool mayBeEmpty)
    {
        // The column is read as text first, so a NULL reads as an empty string and then counts as
        // an empty time when mayBeEmpty allows it.
        const QString t = text();
        if (!ok()) {
            return {};
        }
        if (t.isEmpty() && mayBeEmpty) {
            return {};
        }
        QDateTime time;
        // The pattern asks for the exact form utcText writes. A time without milliseconds, with an
        // offset, or with a space instead of the T fails even though Qt could parse it.
        if (QRegularExpression(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z$"))
                .match(t)
                .hasMatch()) {
            time = QDateTime::fromString(t, Qt::ISODateWithMs);
        }
        if (!time.isValid()) {
            fail(QStringLiteral("не время"));
            return {};
        }
        // The Z already makes the parsed time UTC. Setting the zone again makes that explicit for
        // the values handed to callers.
        time.setTimeZone(QTimeZone::utc());
        return time;
    }

    // fromName maps a stored name to its enum and gives nothing for an unknown name. The name is
    // looked up only when the text itself read cleanly, so a column that is not text is not also
    // reported as an unknown name.
    template <class Key> Key named(std::optional<Key> (*fromName)(const QString&))
    {
        const QString name = text();
        const std::optional<Key> key = ok() ? fromName(name) : std::nullopt;
        if (!key && ok()) {
            fail(QStringLiteral("неизвестное имя \"%1\"").arg(name));
        }
        // Key{} is only a placeholder when the read failed, because ok() is false by then.
        return key.value_or(Key{});
    }

    QByteArray base64()
    {
        const QString t = text();
        // Decoding aborts on any character outside base64, so a corrupted memory image fails the
        // row instead of decoding into shorter bytes. An empty or NULL column decodes to empty
        // bytes.
        auto decoded = QByteArray::fromBase64Encoding(t.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (ok() && !decoded) {
            fail(QStringLiteral("не base64"));
            return {};
        }
        return *decoded;
    }

private:
    // A NULL gives no value without failing, which leaves the required-or-optional decision to the
    // caller. Text counts only as optional sign plus 1 to 18 digits, which always fits in 64 bits.
    // A ULongLong above the signed maximum is refused rather than wrapping to a negative number.
    std::optional<int> integerOf(const QVariant& v, qint64 low, qint64 high)
    {
        if (v.isNull()) {
            return std::nullopt;
        }
        bool converted = false;
        qint64 number = 0;
        if (isIntegerType(v)) {
            number = v.toLongLong(&converted);
            if (v.typeId() == QMetaType::ULongLong && v.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
                converted = false;
            }
        } else if (v.typeId() == QMetaType::QString &&
                   QRegularExpression(QStringLiteral("^-?[0-9]{1,18}$")).match(v.toString()).hasMatch()) {
            number = v.toString().toLongLong(&converted);
        }
        if (!converted) {
            fail(QStringLiteral("не целое число"));
            return std::nullopt;
        }
        // Example: an address stored as 300 against the bounds 0 to 255 fails, and the message
        // names the column with the value 300.
        if (number < low || number > high) {
            fail(QStringLiteral("значение %1 вне допустимых пределов").arg(number));
            return std::nullopt;
        }
        return static_cast<int>(number);
    }

    // Each read consumes one column, whether it succeeds or fails, so the order of reads must
    // match the order of the SELECT.
    QVariant next()
    {
        return q_.value(column_++);
    }

    // column_ already points past the column just read, so column_ - 1 is that column's index.
    // Only the first failure is kept.
    void fail(const QString& why)
    {
        if (ok()) {
            const QString name = names_.value(column_ - 1);
            error_ = QStringLiteral("столбец ") + name + QStringLiteral(": ") + why;
        }
    }

    const QSqlQuery& q_;
    const QStringList& names_;
    int column_ = 0;
    QString error_;
};

// Built once, in kRunColumns order, with the two memory columns appended. runFromRow names its
// failing columns by position in this list, and selectedRunColumns drops the last two for queries
// that do not select them.
const QStringList& runColumnNames()
{
    static const QStringList names = [] {
        QStringList out;
        for (const QString& name : kRunColumns.split(QLatin1Char(','))) {
            out.append(name.trimmed());
        }
        out << QStringLiteral("memory_before") << QStringLiteral("memory_after");
        return out;
    }();
    return names;
}

// The upper bound for counts and channels. Because it equals int's maximum, integerOf's narrowing
// cast never changes a value that passed the bounds.
constexpr qint64 kIntMax = std::numeric_limits<int>::max();

// A run row of the list's columns (kRunColumns, in order); nothing, with
// the reason, when any column cannot be read.
std::optional<RunRecord> runFromRow(const QSqlQuery& q, QString* error, bool withMemory)
{
    // Every field is read in kRunColumns order even after a failure, and the result is decided
    // once at the end. When withMemory is set, the query must have the two memory columns right
    // after the list's columns.
    RowReader read(q, runColumnNames());
    RunRecord r;
    r.id = read.text();
    r.kind = read.named<RunKind>(runKindFromName);
    r.started = read.time(false);
    // A run that has not completed has no end stored, so an empty end is allowed here while an
    // empty start is not.
    r.ended = read.time(true);
    r.result = read.named<RunResult>(runResultFromName);
    r.message = read.text();
    // The bounds here are what the store accepts: device kind 0 to 4, and a bus address 0 to 255.
    // A value outside them makes the record unreadable rather than being clamped.
    r.deviceKind = read.integer(0, 4);
    r.deviceType = read.text();
    r.family = read.text();
    r.firmware = read.text();
    r.serial = read.text();
    r.port = read.text();
    r.address = read.integer(0, 255);
    r.baud = read.integer(0, kIntMax);
    r.calibratorModel = read.text();
    r.calibratorPort = read.text();
    r.calibratorAddress = read.integer(0, 255);
    r.classText = read.text();
    r.admissibleError = read.real();
    r.coef07 = read.flag();
    const QString modes = read.text();
    // Splitting an empty string would give one empty mode, so no modes are stored as empty text
    // and read back as an empty list.
    r.modes = modes.isEmpty() ? QStringList() : modes.split(QLatin1Char(','));
    r.inputChannel = read.integer(0, kIntMax);
    r.outputChannel = read.integer(0, kIntMax);
    r.settlingAdc = read.integer(0, kIntMax);
    r.settlingDac = read.integer(0, kIntMax);
    r.settlingDacMode = read.integer(0, kIntMax);
    r.timeBetweenMeasurements = read.integer(0, kIntMax);
    r.measurementSamples = read.integer(0, kIntMax);
    r.temperature = read.optionalReal();
    r.operatorName = read.text();
    r.computer = read.text();
    r.programVersion = read.text();
    if (withMemory) {
        r.memoryBefore = read.base64();
        r.memoryAfter = read.base64();
    }
    // The reason names the record's id and the first failing column. list collects such reasons
    // and load reports one.
    if (!read.ok()) {
        *error = QStringLiteral("запись ") + r.id + QStringLiteral(" не читается (") + read.error() +
                 QStringLiteral(")");
        return std::nullopt;
    }
    return r;
}

// Runs statements as one transaction; rolls back at the first failure. On
// SQLite the write lock is taken at the start (BEGIN IMMEDIATE), so that a
// transaction that reads before it writes waits for another writer's lock
// as long as the busy time-out allows instead of failing at once.
class Transaction {
public:
    // On SQLite an explicit BEGIN IMMEDIATE is executed rather than db.transaction(), so the write
    // lock is taken at once. Any other driver uses Qt's transaction call. A failure to begin is
    // kept in error_ for begun().
    Transaction(QSqlDatabase db, bool sqlite) : db_(std::move(db)), sqlite_(sqlite)
    {
        if (sqlite_) {
            QSqlQuery q(db_);
            open_ = q.exec(QStringLiteral("BEGIN IMMEDIATE"));
            if (!open_) {
                error_ = q.lastError().text();
            }
        } else {
            open_ = db_.transaction();
            if (!open_) {
                error_ = db_.lastError().text();
            }
        }
    }
    // Whatever is still open at destruction is rolled back. This is how every early return in the
    // writers undoes their partial work.
    ~Transaction()
    {
        if (open_) {
            if (sqlite_) {
                QSqlQuery(db_).exec(QStringLiteral("ROLLBACK"));
            } else {
                db_.rollback();
            }
        }
    }
    // Copying is deleted: two copies would both roll back or commit the same transaction.
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether the transaction began; its error in *error when it did not.
    bool begun(QString* error) const
    {
        if (!open_ && error) {
            *error = error_;
        }
        return open_;
    }
    // Commit on a transaction that never began returns false and leaves *error untouched, because
    // begun() has already filled it in. Callers put begun() first in their && chains.
    bool commit(QString* error)
    {
        if (!open_) {
            return false;
        }
        bool done = false;
        if (sqlite_) {
            QSqlQuery q(db_);
            done = q.exec(QStringLiteral("COMMIT"));
            if (!done) {
                *error = q.lastError().text();
            }
        } else {
            done = db_.commit();
            if (!done) {
                *error = db_.lastError().text();
            }
        }
        // After a failed commit open_ stays true, so the destructor still issues a ROLLBACK and
        // the connection does not stay inside a transaction.
        open_ = !done; // a failed commit is rolled back
        return done;
    }

private:
    QSqlDatabase db_;
    bool sqlite_;
    bool open_ = false;
    QString error_;
};

// The same text serves for a version that is newer, missing, duplicated or unreadable, and open
// reports all of them as Refused.
QString newerSchemaText(const QString& version)
{
    return QStringLiteral("журнал создан более новой версией программы (схема %1)").arg(version);
}

} // namespace

// The connection name is made unique with a fresh UUID, so several stores, even for the same
// address, each own a separate Qt connection and can be closed on their own.
HistoryStore::HistoryStore(const DatabaseAddress& address)
    : address_(address), connectionName_(QStringLiteral("history-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

// The inner block releases this handle before removeDatabase, because Qt warns about removing a
// connection that a QSqlDatabase object still refers to. A store that never added its connection
// finds no valid database here.
HistoryStore::~HistoryStore()
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isValid()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName_);
}

// Returns the store, or null with *error and *failure set when given. Refused means the schema
// cannot be read by this program. Unreachable covers a missing driver or folder, a failed
// connection and a failure while preparing the schema. On failure the local unique_ptr deletes the
// store, which removes its connection.
std::unique_ptr<HistoryStore> HistoryStore::open(const DatabaseAddress& address, QString* error,
                                                 const HistoryOpening& opening, HistoryOpenFailure* failure)
{
    std::unique_ptr<HistoryStore> store(new HistoryStore(address));
    // The lambda returns nullptr, which converts to the empty unique_ptr that open returns.
    const auto fail = [&](const QString& reason, HistoryOpenFailure why) {
        if (error) {
            *error = reason;
        }
        if (failure) {
            *failure = why;
        }
        return nullptr;
    };
    if (failure) {
        *failure = HistoryOpenFailure::None;
    }
    // address.server alone chooses PostgreSQL over a SQLite file. dialect() makes the same choice
    // for the schema statements.
    const QString driver = address.server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        // Qt's drivers are plugins in packages of their own: say which one is missing.
        const QString package =
            address.server ? QStringLiteral("libqt6sql6-psql") : QStringLiteral("libqt6sql6-sqlite");
        return fail(QStringLiteral("нет драйвера базы данных %1 (Qt SQL); установите пакет %2: sudo apt install %2")
                        .arg(driver, package),
                    HistoryOpenFailure::Unreachable);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, store->connectionName_);
    if (address.server) {
        db.setHostName(address.host);
        db.setPort(address.port);
        db.setDatabaseName(address.database);
        db.setUserName(address.user);
        db.setPassword(address.password);
        db.setConnectOptions(address.connectOptions());
    } else {
        const QFileInfo file(address.filePath);
        // The busy time-out lets a SQLite statement wait up to opening.busyTimeoutMs for another
        // program's lock before it fails.
        QStringList options{QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(opening.busyTimeoutMs)};
        if (opening.readOnly) {
            // A read-only store never creates a file. A missing file gives a store marked empty_,
            // whose list, load and unpushedIds return nothing without touching the connection that
            // was added but never opened.
            if (!file.exists()) {
                // Nothing kept yet: an empty history, and no file made for it.
                store->empty_ = true;
                return store;
            }
            options.append(QStringLiteral("QSQLITE_OPEN_READONLY"));
        } else if (!QDir().mkpath(file.absolutePath())) {
            return fail(QStringLiteral("нет папки ") + file.absolutePath(), HistoryOpenFailure::Unreachable);
        }
        db.setDatabaseName(address.filePath);
        // Several programs may write at once: a write waits for the file's lock.
        db.setConnectOptions(options.join(QLatin1Char(';')));
    }
    if (!db.open()) {
        QString reason = db.lastError().text();
        // A driver's error text may quote the connection parameters, so every occurrence of the
        // password is masked before the reason leaves open.
        if (!address.password.isEmpty()) {
            reason.replace(address.password, QStringLiteral("***"));
        }
        return fail(reason, HistoryOpenFailure::Unreachable);
    }
    if (!address.server) {
        // SQLite holds a point, path or coefficient to its run only when asked.
        QSqlQuery pragma(db);
        if (!pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"))) {
            return fail(pragma.lastError().text(), HistoryOpenFailure::Unreachable);
        }
    }
    // Unreachable is the default for schema failures; prepareSchema overwrites it with Refused
    // when it turns the database down.
    HistoryOpenFailure why = HistoryOpenFailure::Unreachable;
    if (!store->prepareSchema(opening.readOnly, &why)) {
        return fail(store->lastError_, why);
    }
    return store;
}

// A writer holds one transaction, and on a server an advisory lock as well, around the whole
// check, create and upgrade, so two benches opening a new database at once cannot both create the
// tables. Readers take no lock and change nothing. On success schemaVersion_ holds the version the
// tables have.
bool HistoryStore::prepareSchema(bool readOnly, HistoryOpenFailure* failure)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    const bool sqlite = !address_.server;
    // Only a store that writes takes the lock: benches starting at once
    // create the schema one after the other.
    std::optional<Transaction> transaction;
    if (!readOnly) {
        transaction.emplace(db, sqlite);
        if (!transaction->begun(&lastError_)) {
            return false;
        }
    }
    QSqlQuery q(db);
    const auto exec = [&](const QString& statement) {
        if (!q.exec(statement)) {
            lastError_ = q.lastError().text();
            return false;
        }
        return true;
    };
    // The server's notes that a table exists already are not worth printing.
    if (address_.server && (!exec(QStringLiteral("SET client_min_messages = warning")) ||
                            (!readOnly && !exec(QStringLiteral("SELECT pg_advisory_xact_lock(5160310)"))))) {
        return false;
    }
    if (!exec(sqlite ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")
                     : QStringLiteral("SELECT table_name FROM information_schema.tables "
                                      "WHERE table_schema = current_schema()"))) {
        return false;
    }
    QStringList tables;
    while (q.next()) {
        tables.append(q.value(0).toString());
    }
    int version = 0;
    // Only when both the version table and the runs table are absent is the database taken as new.
    // A runs table without history_schema goes to the check below, where it is refused.
    if (!tables.contains(QStringLiteral("history_schema")) && !tables.contains(QStringLiteral("runs"))) {
        if (readOnly) {
            empty_ = true; // a database nothing was written to yet
            return true;
        }
        for (const QString& statement : historySchemaStatements(dialect())) {
            if (!exec(statement)) {
                return false;
            }
        }
        version = kSchemaVersion;
    } else {
        // Exactly one row holding a version this program knows; anything
        // else is a database it cannot read, refused as a newer one is.
        QStringList found;
        if (tables.contains(QStringLiteral("history_schema"))) {
            // Failing to read the version table counts as a schema this program cannot read, so it
            // is refused rather than reported as unreachable.
            if (!exec(QStringLiteral("SELECT version FROM history_schema"))) {
                *failure = HistoryOpenFailure::Refused;
                lastError_ = newerSchemaText(lastError_);
                return false;
            }
            while (q.next()) {
                found.append(q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString());
            }
        }
        // Examples: one row holding 2 gives version 2. Two rows, a NULL, text such as 2a, or no
        // row at all give 0 and are refused, and the message lists what was found, or says none
        // when nothing was.
        const bool plain = found.size() == 1 &&
                           QRegularExpression(QStringLiteral("^[0-9]{1,9}$")).match(found.first()).hasMatch();
        version = plain ? found.first().toInt() : 0;
        if (version < 1 || version > kSchemaVersion) {
            *failure = HistoryOpenFailure::Refused;
            lastError_ = newerSchemaText(found.isEmpty() ? QStringLiteral("нет") : found.join(QStringLiteral(", ")));
            return false;
        }
    }
    // A reader accepts any version from 1 up to kSchemaVersion. selectedRunColumns uses
    // schemaVersion_ to ask for the time columns in the form that version stores them.
    if (readOnly) {
        // An older schema is read as it is; upgrading is a write's business.
        schemaVersion_ = version;
        return true;
    }
    // Example: a database at version 2 with kSchemaVersion 4 runs the upgrade statements for
    // version 2, sets the version to 3, then runs those for version 3 and sets it to 4. Every step
    // is undone together if any statement fails, because the Transaction then rolls back.
    for (; version < kSchemaVersion; ++version) {
        // Every step in the one transaction: a step that fails leaves the
        // database as it was, readable by the version it had.
        for (const QString& statement : historyUpgradeStatements(version, dialect())) {
            if (!exec(statement)) {
                lastError_ = QStringLiteral("журнал не обновлён до схемы %1: %2").arg(version + 1).arg(lastError_);
                return false;
            }
        }
        if (!exec(QStringLiteral("UPDATE history_schema SET version = %1").arg(version + 1))) {
            return false;
        }
    }
    // This is reached only by a writer, so transaction holds a value here. If the commit fails,
    // open discards the store, so the version recorded on it is not used.
    schemaVersion_ = version;
    return transaction->commit(&lastError_);
}

int HistoryStore::schemaVersion() const
{
    return schemaVersion_;
}

HistoryDialect HistoryStore::dialect() const
{
    return address_.server ? HistoryDialect::Postgres : HistoryDialect::Sqlite;
}

// Time columns, the ones ending in _utc, are passed through historyTimeColumn with the schema
// version and dialect. The two memory columns at the end of runColumnNames are dropped, so the
// result has exactly the columns runFromRow reads when withMemory is false.
QString HistoryStore::selectedRunColumns() const
{
    QStringList columns;
    for (const QString& name : runColumnNames()) {
        columns.append(name.endsWith(QStringLiteral("_utc")) ? historyTimeColumn(name, schemaVersion_, dialect())
                                                            : name);
    }
    return columns.mid(0, columns.size() - 2).join(QStringLiteral(", "));
}

namespace {

// Runs an already prepared and bound query, and puts the driver's error text in *error when it
// fails.
bool execBound(QSqlQuery& q, QString* error)
{
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

// The started row stores memory_before but not memory_after. memory_after is written only when the
// run completes, in writeCompletion.
bool insertRunRow(QSqlDatabase db, const RunRecord& r, QString* error)
{
    QSqlQuery q(db);
    QStringList marks;
    // One placeholder for each of the 32 names in kRunColumns; the extra ? added after the join is
    // for memory_before. The values below must follow the same order, 33 in all.
    for (int i = 0; i < 32; ++i) {
        marks.append(QStringLiteral("?"));
    }
    q.prepare(QStringLiteral("INSERT INTO runs (") + kRunColumns + QStringLiteral(", memory_before) VALUES (") +
              marks.join(QLatin1Char(',')) + QStringLiteral(", ?)"));
    const QVariant values[] = {r.id,
                               runKindName(r.kind),
                               utcText(r.started),
                               utcValue(r.ended),
                               runResultName(r.result),
                               text(r.message),
                               r.deviceKind,
                               text(r.deviceType),
                               text(r.family),
                               text(r.firmware),
                               text(r.serial),
                               text(r.port),
                               r.address,
                               r.baud,
                               text(r.calibratorModel),
                               text(r.calibratorPort),
                               r.calibratorAddress,
                               text(r.classText),
                               r.admissibleError,
                               r.coef07,
                               text(r.modes.join(QLatin1Char(','))),
                               r.inputChannel,
                               r.outputChannel,
                               r.settlingAdc,
                               r.settlingDac,
                               r.settlingDacMode,
                               r.timeBetweenMeasurements,
                               r.measurementSamples,
                               nullable(r.temperature),
                               text(r.operatorName),
                               text(r.computer),
                               text(r.programVersion),
                               QString::fromLatin1(r.memoryBefore.toBase64())};
    for (const QVariant& value : values) {
        q.addBindValue(value);
    }
    return execBound(q, error);
}

// sequence is stored as seq, and load returns the points ordered by it. The optional measurements
// bind as typed NULLs when they are absent.
bool insertPointRow(QSqlDatabase db, const QString& runId, int sequence, const RunPoint& p, QString* error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO run_points (run_id, seq, path, channel, nominal, calibrator_value, "
                             "device_value, error, admissible, passed) VALUES (?,?,?,?,?,?,?,?,?,?)"));
    for (const QVariant& value : {QVariant(runId), QVariant(sequence), text(p.path), QVariant(p.channel),
                                  QVariant(p.nominal), nullable(p.calibratorValue), nullable(p.deviceValue),
                                  nullable(p.error), nullable(p.admissible), nullable(p.passed)}) {
        q.addBindValue(value);
    }
    return execBound(q, error);
}

// The outcome, the end, the paths, the coefficients and the memory after.
bool writeCompletion(QSqlDatabase db, const RunRecord& r, QString* error)
{
    // The parts first: once the run row says it completed, its parts are
    // closed to additions.
    for (int i = 0; i < r.paths.size(); ++i) {
        const RunPathResult& p = r.paths.at(i);
        QSqlQuery path(db);
        path.prepare(QStringLiteral("INSERT INTO run_paths (run_id, seq, field, path, channel, error_text, error, "
                                    "admissible, passed) VALUES (?,?,?,?,?,?,?,?,?)"));
        for (const QVariant& value : {QVariant(r.id), QVariant(i), text(p.field), text(p.path), QVariant(p.channel),
                                      text(p.errorText), QVariant(p.error), QVariant(p.admissible),
                                      QVariant(p.passed)}) {
            path.addBindValue(value);
        }
        if (!execBound(path, error)) {
            return false;
        }
    }
    for (int i = 0; i < r.coefficients.size(); ++i) {
        const RunCoefficient& c = r.coefficients.at(i);
        QSqlQuery coefficient(db);
        coefficient.prepare(QStringLiteral("INSERT INTO run_coefficients (run_id, seq, name, before_value, "
                                           "after_value) VALUES (?,?,?,?,?)"));
        for (const QVariant& value :
             {QVariant(r.id), QVariant(i), text(c.name), nullable(c.before), nullable(c.after)}) {
            coefficient.addBindValue(value);
        }
        if (!execBound(coefficient, error)) {
            return false;
        }
    }
    QSqlQuery q(db);
    // With the conditions a run states after its start (class, modes, temperature).
    q.prepare(QStringLiteral("UPDATE runs SET ended_utc = ?, outcome = ?, message = ?, serial = ?, class_text = ?, "
                             "admissible = ?, coef07 = ?, modes = ?, temperature = ?, "
                             "memory_before = ?, memory_after = ? WHERE id = ?"));
    for (const QVariant& value :
         {utcValue(r.ended), QVariant(runResultName(r.result)), text(r.message), text(r.serial),
          text(r.classText), QVariant(r.admissibleError), QVariant(r.coef07),
          text(r.modes.join(QLatin1Char(','))), nullable(r.temperature),
          QVariant(QString::fromLatin1(r.memoryBefore.toBase64())),
          QVariant(QString::fromLatin1(r.memoryAfter.toBase64())), QVariant(r.id)}) {
        q.addBindValue(value);
    }
    if (!execBound(q, error)) {
        return false;
    }
    // Zero affected rows means no started row has this id. It is reported as an error, and the
    // caller's Transaction then rolls back the paths and coefficients already inserted.
    if (q.numRowsAffected() != 1) {
        *error = QStringLiteral("нет записи о начале процедуры ") + r.id;
        return false;
    }
    return true;
}

} // namespace

// The run is stored as interrupted with no end whatever the record says. A run whose program stops
// before complete() therefore stays in the history as interrupted.
bool HistoryStore::insertStarted(const RunRecord& record)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    Transaction transaction(db, !address_.server);
    RunRecord started = record;
    started.result = RunResult::Interrupted;
    started.ended = QDateTime();
    return transaction.begun(&lastError_) && insertRunRow(db, started, &lastError_) && transaction.commit(&lastError_);
}

// Each point is committed in its own transaction, so every point recorded before a crash or a lost
// connection stays stored.
bool HistoryStore::insertPoint(const QString& runId, int sequence, const RunPoint& point)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    Transaction transaction(db, !address_.server);
    return transaction.begun(&lastError_) && insertPointRow(db, runId, sequence, point, &lastError_) &&
           transaction.commit(&lastError_);
}

// The paths, the coefficients and the final state of the run row are written in one transaction,
// so a failure in any of them leaves the run as insertStarted and insertPoint left it.
bool HistoryStore::complete(const RunRecord& record)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    Transaction transaction(db, !address_.server);
    return transaction.begun(&lastError_) && writeCompletion(db, record, &lastError_) &&
           transaction.commit(&lastError_);
}

// Returns false only on a database error. *inserted tells whether the run was written: it stays
// false for a run that is already there and completed, so calling this again for the same record
// changes nothing.
bool HistoryStore::insertWhole(const RunRecord& record, bool* inserted)
{
    *inserted = false;
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    Transaction transaction(db, !address_.server);
    if (!transaction.begun(&lastError_)) {
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT outcome FROM runs WHERE id = ?"));
    q.addBindValue(record.id);
    if (!execBound(q, &lastError_)) {
        return false;
    }
    if (q.next()) {
        // A stored outcome other than interrupted means the run already completed in this store.
        // It is kept as it is, and the call still succeeds.
        if (q.value(0).toString() != runResultName(RunResult::Interrupted)) {
            return true; // there already, completed
        }
        // Begun here and never completed (the connection was lost during the
        // run, which went on in the local file): the whole run replaces it.
        q.finish();
        // The child tables are cleared before the run row, so the row is never deleted while
        // points, paths or coefficients still refer to it.
        for (const char* table : {"run_points", "run_paths", "run_coefficients"}) {
            QSqlQuery remove(db);
            remove.prepare(QStringLiteral("DELETE FROM %1 WHERE run_id = ?").arg(QLatin1String(table)));
            remove.addBindValue(record.id);
            if (!execBound(remove, &lastError_)) {
                return false;
            }
        }
        QSqlQuery remove(db);
        remove.prepare(QStringLiteral("DELETE FROM runs WHERE id = ?"));
        remove.addBindValue(record.id);
        if (!execBound(remove, &lastError_)) {
            return false;
        }
    }
    q.finish();
    // Begun, its points, then completed, as a recorder writes it: a run
    // completed takes no more parts.
    RunRecord started = record;
    started.result = RunResult::Interrupted;
    started.ended = QDateTime();
    if (!insertRunRow(db, started, &lastError_)) {
        return false;
    }
    // Points take their position in record.points as their sequence number, so load lists them in
    // the same order.
    for (int i = 0; i < record.points.size(); ++i) {
        if (!insertPointRow(db, record.id, i, record.points.at(i), &lastError_)) {
            return false;
        }
    }
    // A run that never completed keeps its interrupted state.
    if (record.result != RunResult::Interrupted && !writeCompletion(db, record, &lastError_)) {
        return false;
    }
    if (!transaction.commit(&lastError_)) {
        return false;
    }
    *inserted = true;
    return true;
}

namespace {

// The first moment of a local date as stored (UTC text); nothing when it
// lies outside the times a record can hold, which bounds nothing then.
std::optional<QString> dayStartText(const QDate& date)
{
    const QDateTime start = date.startOfDay().toUTC();
    if (!start.isValid() || start.date().year() < 1 || start.date().year() > 9999) {
        return std::nullopt;
    }
    return utcText(start);
}

} // namespace

// Returns the rows that could be read even when some could not. In that case lastError_ lists one
// reason per unreadable row, separated by newlines. A failed query gives an empty list with its
// error in lastError_.
QList<RunRecord> HistoryStore::list(const HistoryFilter& filter) const
{
    lastError_.clear();
    QList<RunRecord> runs;
    if (empty_) {
        return runs;
    }
    QStringList where;
    QVariantList values;
    // Every condition binds its value to a placeholder. An empty serial and an unset optional
    // leave that field unfiltered.
    if (!filter.serial.isEmpty()) {
        where.append(QStringLiteral("serial = ?"));
        values.append(filter.serial);
    }
    if (filter.deviceKind) {
        where.append(QStringLiteral("device_kind = ?"));
        values.append(*filter.deviceKind);
    }
    if (filter.procedure) {
        where.append(QStringLiteral("procedure = ?"));
        values.append(runKindName(*filter.procedure));
    }
    if (filter.outcome) {
        where.append(QStringLiteral("outcome = ?"));
        values.append(runResultName(*filter.outcome));
    }
    // Dates are local: from the start of the first day to the end of the
    // last. A bound beyond the times a record can hold bounds nothing (a
    // since before them all) or everything (an until past them all).
    if (filter.since.isValid()) {
        if (const auto since = dayStartText(filter.since)) {
            where.append(QStringLiteral("started_utc >= ?"));
            values.append(*since);
        } else if (filter.since.year() > 1) {
            return runs;
        }
    }
    if (filter.until.isValid()) {
        // The until day is included by comparing against the start of the next local day. Example:
        // until D keeps runs whose start is before local midnight at the end of D, converted to
        // UTC.
        if (const auto until = dayStartText(filter.until.addDays(1))) {
            where.append(QStringLiteral("started_utc < ?"));
            values.append(*until);
        } else if (filter.until.year() < 9999) {
            return runs;
        }
    }
    QString statement = QStringLiteral("SELECT ") + selectedRunColumns() + QStringLiteral(" FROM runs");
    if (!where.isEmpty()) {
        statement += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    }
    // Newest first. The id settles ties, so runs that started at the same millisecond always come
    // back in the same order.
    statement += QStringLiteral(" ORDER BY started_utc DESC, id");
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.setForwardOnly(true);
    if (!q.prepare(statement)) {
        lastError_ = q.lastError().text();
        return runs;
    }
    for (const QVariant& value : values) {
        q.addBindValue(value);
    }
    if (!execBound(q, &lastError_)) {
        return runs;
    }
    QStringList unreadable;
    while (q.next()) {
        QString why;
        // Rows are read without their memory columns, which the SELECT does not ask for.
        if (auto run = runFromRow(q, &why, false)) {
            runs.append(*run);
        } else {
            unreadable.append(why);
        }
    }
    if (!unreadable.isEmpty()) {
        lastError_ = unreadable.join(QLatin1Char('\n'));
    }
    return runs;
}

// id may be just the beginning of a run's id. Exactly one run must start with it. Example: ab
// finds ab12 alone but is refused when ab34 exists too. Any unreadable point, path or coefficient
// fails the whole load.
std::optional<RunRecord> HistoryStore::load(const QString& id) const
{
    lastError_.clear();
    if (id.isEmpty() || empty_) {
        lastError_ = QStringLiteral("нет записи ") + id;
        return std::nullopt;
    }
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // The beginning compared as text, so that no character of it is a wildcard.
    q.prepare(QStringLiteral("SELECT ") + selectedRunColumns() +
              QStringLiteral(", memory_before, memory_after FROM runs WHERE substr(id, 1, ?) = ? ORDER BY id"));
    // substr compares the first id.size() characters to the given text as they are. A LIKE pattern
    // would have let % or _ in the id match other characters.
    q.addBindValue(static_cast<int>(id.size()));
    q.addBindValue(id);
    if (!execBound(q, &lastError_)) {
        return std::nullopt;
    }
    if (!q.next()) {
        lastError_ = QStringLiteral("нет записи ") + id;
        return std::nullopt;
    }
    QString why;
    // The first row is read before the check for a second row, but an ambiguous prefix is reported
    // ahead of an unreadable first row.
    std::optional<RunRecord> found = runFromRow(q, &why, true);
    if (q.next()) {
        lastError_ = QStringLiteral("несколько записей начинаются с ") + id;
        return std::nullopt;
    }
    if (!found) {
        lastError_ = why;
        return std::nullopt;
    }
    RunRecord& r = *found;
    // The lambda returns nullopt, which converts to the empty optional that load returns. The
    // message names the run and the part that failed.
    const auto partFailed = [&](const QString& part, const QString& reason) {
        lastError_ = QStringLiteral("запись ") + r.id + QStringLiteral(" не читается (") + part +
                     QStringLiteral(": ") + reason + QLatin1Char(')');
        return std::nullopt;
    };

    QSqlQuery points(db);
    points.setForwardOnly(true);
    if (!points.prepare(QStringLiteral("SELECT path, channel, nominal, calibrator_value, device_value, error, admissible, "
                                  "passed FROM run_points WHERE run_id = ? ORDER BY seq"))) {
        return partFailed(QStringLiteral("точки"), points.lastError().text());
    }
    points.addBindValue(r.id);
    QString error;
    if (!execBound(points, &error)) {
        return partFailed(QStringLiteral("точки"), error);
    }
    // Names in the SELECT's order, used only to label a failing column. This list and the query
    // must change together.
    const QStringList pointColumns{"path", "channel", "nominal", "calibrator_value", "device_value",
                                   "error", "admissible", "passed"};
    while (points.next()) {
        RowReader read(points, pointColumns);
        RunPoint p;
        p.path = read.text();
        p.channel = read.integer(0, kIntMax);
        p.nominal = read.real();
        p.calibratorValue = read.optionalReal();
        p.deviceValue = read.optionalReal();
        p.error = read.optionalReal();
        p.admissible = read.optionalReal();
        // A point may lack its measurements and verdict. Its path, channel and nominal value are
        // required.
        p.passed = read.optionalFlag();
        if (!read.ok()) {
            return partFailed(QStringLiteral("точки"), read.error());
        }
        r.points.append(p);
    }
    QSqlQuery paths(db);
    paths.setForwardOnly(true);
    if (!paths.prepare(QStringLiteral("SELECT field, path, channel, error_text, error, admissible, passed FROM run_paths "
                                 "WHERE run_id = ? ORDER BY seq"))) {
        return partFailed(QStringLiteral("погрешности"), paths.lastError().text());
    }
    paths.addBindValue(r.id);
    if (!execBound(paths, &error)) {
        return partFailed(QStringLiteral("погрешности"), error);
    }
    // Names in the SELECT's order, used only to label a failing column.
    const QStringList pathColumns{"field", "path", "channel", "error_text", "error", "admissible", "passed"};
    while (paths.next()) {
        RowReader read(paths, pathColumns);
        RunPathResult p;
        p.field = read.text();
        p.path = read.text();
        p.channel = read.integer(0, kIntMax);
        p.errorText = read.text();
        p.error = read.real();
        p.admissible = read.real();
        // Unlike a point, a path result must have its error, its admissible error and its verdict,
        // because it is written only at completion.
        p.passed = read.flag();
        if (!read.ok()) {
            return partFailed(QStringLiteral("погрешности"), read.error());
        }
        r.paths.append(p);
    }
    QSqlQuery coefficients(db);
    coefficients.setForwardOnly(true);
    if (!coefficients.prepare(QStringLiteral("SELECT name, before_value, after_value FROM run_coefficients "
                                        "WHERE run_id = ? ORDER BY seq"))) {
        return partFailed(QStringLiteral("коэффициенты"), coefficients.lastError().text());
    }
    coefficients.addBindValue(r.id);
    if (!execBound(coefficients, &error)) {
        return partFailed(QStringLiteral("коэффициенты"), error);
    }
    // Names in the SELECT's order, used only to label a failing column.
    const QStringList coefficientColumns{"name", "before_value", "after_value"};
    while (coefficients.next()) {
        RowReader read(coefficients, coefficientColumns);
        RunCoefficient c;
        c.name = read.text();
        c.before = read.optionalReal();
        c.after = read.optionalReal();
        if (!read.ok()) {
            return partFailed(QStringLiteral("коэффициенты"), read.error());
        }
        r.coefficients.append(c);
    }
    return found;
}

// A completed run waits to be pushed at once. An interrupted run waits only once it started before
// staleBefore, so a run that may still be recording is left alone. Oldest first. A failed query
// returns no ids and puts its error in lastError_.
QStringList HistoryStore::unpushedIds(const QDateTime& staleBefore) const
{
    QStringList ids;
    if (empty_) {
        return ids;
    }
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.prepare(QStringLiteral("SELECT id FROM runs WHERE NOT pushed AND (outcome <> ? OR started_utc < ?) "
                             "ORDER BY started_utc, id"));
    q.addBindValue(runResultName(RunResult::Interrupted));
    // Comparing this text works because every stored start has utcText's fixed-width form. An
    // invalid staleBefore binds a null string.
    q.addBindValue(utcText(staleBefore));
    if (q.exec()) {
        while (q.next()) {
            ids.append(q.value(0).toString());
        }
    } else {
        lastError_ = q.lastError().text();
    }
    return ids;
}

// An id with no row updates nothing, and the call still succeeds.
bool HistoryStore::markPushed(const QString& id)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    Transaction transaction(db, !address_.server);
    QSqlQuery q(db);
    if (!transaction.begun(&lastError_)) {
        return false;
    }
    q.prepare(QStringLiteral("UPDATE runs SET pushed = ? WHERE id = ?"));
    q.addBindValue(true);
    q.addBindValue(id);
    return execBound(q, &lastError_) && transaction.commit(&lastError_);
}

} // namespace velt
