#include "records/HistoryStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <QUuid>
#include <QVariant>

namespace velt {

namespace {

// The schema of version 1. Text, integers and doubles only, so that one set
// of statements serves SQLite and PostgreSQL; times are UTC ISO texts, which
// sort as they should; memory images are base64 text.
const char* const kSchemaV1[] = {
    "CREATE TABLE IF NOT EXISTS runs ("
    " id TEXT PRIMARY KEY, procedure TEXT NOT NULL, started_utc TEXT NOT NULL, ended_utc TEXT,"
    " outcome TEXT NOT NULL, message TEXT,"
    " device_kind INTEGER, device_type TEXT, family TEXT, firmware TEXT, serial TEXT,"
    " port TEXT, address INTEGER, baud INTEGER,"
    " calibrator_model TEXT, calibrator_port TEXT, calibrator_address INTEGER,"
    " class_text TEXT, admissible DOUBLE PRECISION, coef07 INTEGER, modes TEXT,"
    " input_channel INTEGER, output_channel INTEGER,"
    " settling_adc INTEGER, settling_dac INTEGER, settling_dac_mode INTEGER,"
    " time_between INTEGER, samples INTEGER, temperature DOUBLE PRECISION,"
    " memory_before TEXT, memory_after TEXT,"
    " operator_name TEXT, computer TEXT, program_version TEXT,"
    " pushed INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS runs_started ON runs (started_utc)",
    "CREATE INDEX IF NOT EXISTS runs_serial ON runs (serial)",
    "CREATE TABLE IF NOT EXISTS run_points ("
    " run_id TEXT NOT NULL, seq INTEGER NOT NULL, path TEXT, channel INTEGER,"
    " nominal DOUBLE PRECISION, calibrator_value DOUBLE PRECISION, device_value DOUBLE PRECISION,"
    " error DOUBLE PRECISION, admissible DOUBLE PRECISION, passed INTEGER,"
    " PRIMARY KEY (run_id, seq))",
    "CREATE TABLE IF NOT EXISTS run_paths ("
    " run_id TEXT NOT NULL, seq INTEGER NOT NULL, field TEXT, path TEXT, channel INTEGER,"
    " error_text TEXT, error DOUBLE PRECISION, admissible DOUBLE PRECISION, passed INTEGER,"
    " PRIMARY KEY (run_id, seq))",
    "CREATE TABLE IF NOT EXISTS run_coefficients ("
    " run_id TEXT NOT NULL, seq INTEGER NOT NULL, name TEXT, before_value DOUBLE PRECISION,"
    " after_value DOUBLE PRECISION, PRIMARY KEY (run_id, seq))",
};

// Upgrades from each older version, in order: upgrades[v - 1] lifts
// version v to v + 1. None yet.
const QList<QList<const char*>> kUpgrades = {};

const QString kRunColumns = QStringLiteral(
    "id, procedure, started_utc, ended_utc, outcome, message, device_kind, device_type, family, firmware, serial, "
    "port, address, baud, calibrator_model, calibrator_port, calibrator_address, class_text, admissible, coef07, "
    "modes, input_channel, output_channel, settling_adc, settling_dac, settling_dac_mode, time_between, samples, "
    "temperature, operator_name, computer, program_version");

QString utcText(const QDateTime& time)
{
    return time.isValid() ? time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")) : QString();
}

QDateTime fromUtcText(const QString& text)
{
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (time.isValid()) {
        time.setTimeZone(QTimeZone::utc());
    }
    return time;
}

QVariant nullable(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType(QMetaType::Double));
}

QVariant nullable(const std::optional<bool>& value)
{
    return value ? QVariant(*value ? 1 : 0) : QVariant(QMetaType(QMetaType::Int));
}

QVariant text(const QString& value)
{
    return value.isNull() ? QVariant(QString::fromLatin1("")) : QVariant(value);
}

std::optional<double> optionalDouble(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional<double>(value.toDouble());
}

std::optional<bool> optionalBool(const QVariant& value)
{
    return value.isNull() ? std::nullopt : std::optional<bool>(value.toInt() != 0);
}

// A run row of the list's columns (kRunColumns, in order).
RunRecord runFromRow(const QSqlQuery& q)
{
    RunRecord r;
    int c = 0;
    r.id = q.value(c++).toString();
    r.kind = runKindFromName(q.value(c++).toString()).value_or(RunKind::Verification);
    r.started = fromUtcText(q.value(c++).toString());
    r.ended = fromUtcText(q.value(c++).toString());
    r.result = runResultFromName(q.value(c++).toString()).value_or(RunResult::Interrupted);
    r.message = q.value(c++).toString();
    r.deviceKind = q.value(c++).toInt();
    r.deviceType = q.value(c++).toString();
    r.family = q.value(c++).toString();
    r.firmware = q.value(c++).toString();
    r.serial = q.value(c++).toString();
    r.port = q.value(c++).toString();
    r.address = q.value(c++).toInt();
    r.baud = q.value(c++).toInt();
    r.calibratorModel = q.value(c++).toString();
    r.calibratorPort = q.value(c++).toString();
    r.calibratorAddress = q.value(c++).toInt();
    r.classText = q.value(c++).toString();
    r.admissibleError = q.value(c++).toDouble();
    r.coef07 = q.value(c++).toInt() != 0;
    const QString modes = q.value(c++).toString();
    r.modes = modes.isEmpty() ? QStringList() : modes.split(QLatin1Char(','));
    r.inputChannel = q.value(c++).toInt();
    r.outputChannel = q.value(c++).toInt();
    r.settlingAdc = q.value(c++).toInt();
    r.settlingDac = q.value(c++).toInt();
    r.settlingDacMode = q.value(c++).toInt();
    r.timeBetweenMeasurements = q.value(c++).toInt();
    r.measurementSamples = q.value(c++).toInt();
    r.temperature = optionalDouble(q.value(c++));
    r.operatorName = q.value(c++).toString();
    r.computer = q.value(c++).toString();
    r.programVersion = q.value(c++).toString();
    return r;
}

// Runs statements as one transaction; rolls back at the first failure.
class Transaction {
public:
    explicit Transaction(QSqlDatabase db) : db_(std::move(db)), open_(db_.transaction()) {}
    ~Transaction()
    {
        if (open_) {
            db_.rollback();
        }
    }
    bool begun() const { return open_; }
    bool commit()
    {
        if (!open_) {
            return false;
        }
        open_ = false;
        return db_.commit();
    }

private:
    QSqlDatabase db_;
    bool open_;
};

} // namespace

HistoryStore::HistoryStore(const DatabaseAddress& address)
    : address_(address), connectionName_(QStringLiteral("history-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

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

std::unique_ptr<HistoryStore> HistoryStore::open(const DatabaseAddress& address, QString* error)
{
    std::unique_ptr<HistoryStore> store(new HistoryStore(address));
    const auto fail = [&](const QString& reason) {
        if (error) {
            *error = reason;
        }
        return nullptr;
    };
    const QString driver = address.server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE");
    if (!QSqlDatabase::isDriverAvailable(driver)) {
        // Qt's drivers are plugins in packages of their own: say which one is missing.
        const QString package =
            address.server ? QStringLiteral("libqt6sql6-psql") : QStringLiteral("libqt6sql6-sqlite");
        return fail(QStringLiteral("нет драйвера базы данных %1 (Qt SQL); установите пакет %2: sudo apt install %2")
                        .arg(driver, package));
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, store->connectionName_);
    if (address.server) {
        db.setHostName(address.host);
        db.setPort(address.port);
        db.setDatabaseName(address.database);
        db.setUserName(address.user);
        db.setPassword(address.password);
        db.setConnectOptions(QStringLiteral("connect_timeout=5"));
    } else {
        const QFileInfo file(address.filePath);
        if (!QDir().mkpath(file.absolutePath())) {
            return fail(QStringLiteral("нет папки ") + file.absolutePath());
        }
        db.setDatabaseName(address.filePath);
        // Several programs may write at once: wait for the file's lock.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!db.open()) {
        QString reason = db.lastError().text();
        if (!address.password.isEmpty()) {
            reason.replace(address.password, QStringLiteral("***"));
        }
        return fail(reason);
    }
    if (!store->prepareSchema()) {
        return fail(store->lastError_);
    }
    return store;
}

bool HistoryStore::prepareSchema()
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    Transaction transaction(db);
    QSqlQuery q(db);
    const auto exec = [&](const QString& statement) {
        if (!q.exec(statement)) {
            lastError_ = q.lastError().text();
            return false;
        }
        return true;
    };
    // Benches starting at once create the schema one after the other; the
    // server's notes that a table exists already are not worth printing.
    if (address_.server && (!exec(QStringLiteral("SET client_min_messages = warning")) ||
                            !exec(QStringLiteral("SELECT pg_advisory_xact_lock(5160310)")))) {
        return false;
    }
    if (!exec(QStringLiteral("CREATE TABLE IF NOT EXISTS history_schema (version INTEGER NOT NULL)")) ||
        !exec(QStringLiteral("SELECT version FROM history_schema"))) {
        return false;
    }
    int version = q.next() ? q.value(0).toInt() : 0;
    if (version > kSchemaVersion) {
        lastError_ = QStringLiteral("журнал создан более новой версией программы (схема %1)").arg(version);
        return false;
    }
    if (version == 0) {
        for (const char* statement : kSchemaV1) {
            if (!exec(QString::fromLatin1(statement))) {
                return false;
            }
        }
        if (!exec(QStringLiteral("INSERT INTO history_schema (version) VALUES (%1)").arg(kSchemaVersion))) {
            return false;
        }
        version = kSchemaVersion;
    }
    for (; version < kSchemaVersion; ++version) {
        for (const char* statement : kUpgrades.at(version - 1)) {
            if (!exec(QString::fromLatin1(statement))) {
                return false;
            }
        }
        if (!exec(QStringLiteral("UPDATE history_schema SET version = %1").arg(version + 1))) {
            return false;
        }
    }
    if (!transaction.commit()) {
        lastError_ = db.lastError().text();
        return false;
    }
    return true;
}

int HistoryStore::schemaVersion() const
{
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    return q.exec(QStringLiteral("SELECT version FROM history_schema")) && q.next() ? q.value(0).toInt() : 0;
}

namespace {

bool execBound(QSqlQuery& q, QString* error)
{
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

bool insertRunRow(QSqlDatabase db, const RunRecord& r, QString* error)
{
    QSqlQuery q(db);
    QStringList marks;
    for (int i = 0; i < 32; ++i) {
        marks.append(QStringLiteral("?"));
    }
    q.prepare(QStringLiteral("INSERT INTO runs (") + kRunColumns + QStringLiteral(", memory_before) VALUES (") +
              marks.join(QLatin1Char(',')) + QStringLiteral(", ?)"));
    const QVariant values[] = {r.id,
                               runKindName(r.kind),
                               utcText(r.started),
                               text(utcText(r.ended)),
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
                               r.coef07 ? 1 : 0,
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
    QSqlQuery q(db);
    // With the conditions a run states after its start (class, modes, temperature).
    q.prepare(QStringLiteral("UPDATE runs SET ended_utc = ?, outcome = ?, message = ?, serial = ?, class_text = ?, "
                             "admissible = ?, coef07 = ?, modes = ?, temperature = ?, "
                             "memory_before = ?, memory_after = ? WHERE id = ?"));
    for (const QVariant& value :
         {QVariant(utcText(r.ended)), QVariant(runResultName(r.result)), text(r.message), text(r.serial),
          text(r.classText), QVariant(r.admissibleError), QVariant(r.coef07 ? 1 : 0),
          text(r.modes.join(QLatin1Char(','))), nullable(r.temperature),
          QVariant(QString::fromLatin1(r.memoryBefore.toBase64())),
          QVariant(QString::fromLatin1(r.memoryAfter.toBase64())), QVariant(r.id)}) {
        q.addBindValue(value);
    }
    if (!execBound(q, error)) {
        return false;
    }
    if (q.numRowsAffected() != 1) {
        *error = QStringLiteral("нет записи о начале процедуры ") + r.id;
        return false;
    }
    for (int i = 0; i < r.paths.size(); ++i) {
        const RunPathResult& p = r.paths.at(i);
        QSqlQuery path(db);
        path.prepare(QStringLiteral("INSERT INTO run_paths (run_id, seq, field, path, channel, error_text, error, "
                                    "admissible, passed) VALUES (?,?,?,?,?,?,?,?,?)"));
        for (const QVariant& value : {QVariant(r.id), QVariant(i), text(p.field), text(p.path), QVariant(p.channel),
                                      text(p.errorText), QVariant(p.error), QVariant(p.admissible),
                                      QVariant(p.passed ? 1 : 0)}) {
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
    return true;
}

} // namespace

bool HistoryStore::insertStarted(const RunRecord& record)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    Transaction transaction(db);
    RunRecord started = record;
    started.result = RunResult::Interrupted;
    started.ended = QDateTime();
    return insertRunRow(db, started, &lastError_) && transaction.commit();
}

bool HistoryStore::insertPoint(const QString& runId, int sequence, const RunPoint& point)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    Transaction transaction(db);
    return insertPointRow(db, runId, sequence, point, &lastError_) && transaction.commit();
}

bool HistoryStore::complete(const RunRecord& record)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    Transaction transaction(db);
    return writeCompletion(db, record, &lastError_) && transaction.commit();
}

bool HistoryStore::insertWhole(const RunRecord& record, bool* inserted)
{
    *inserted = false;
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    Transaction transaction(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM runs WHERE id = ?"));
    q.addBindValue(record.id);
    if (!execBound(q, &lastError_) || !q.next()) {
        return false;
    }
    if (q.value(0).toInt() > 0) {
        return true;
    }
    if (!insertRunRow(db, record, &lastError_)) {
        return false;
    }
    for (int i = 0; i < record.points.size(); ++i) {
        if (!insertPointRow(db, record.id, i, record.points.at(i), &lastError_)) {
            return false;
        }
    }
    // A run that never completed keeps its interrupted state.
    if (record.result != RunResult::Interrupted && !writeCompletion(db, record, &lastError_)) {
        return false;
    }
    if (!transaction.commit()) {
        lastError_ = db.lastError().text();
        return false;
    }
    *inserted = true;
    return true;
}

QList<RunRecord> HistoryStore::list(const HistoryFilter& filter) const
{
    QStringList where;
    QVariantList values;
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
    // Dates are local: from the start of the first day to the end of the last.
    if (filter.since.isValid()) {
        where.append(QStringLiteral("started_utc >= ?"));
        values.append(utcText(filter.since.startOfDay()));
    }
    if (filter.until.isValid()) {
        where.append(QStringLiteral("started_utc < ?"));
        values.append(utcText(filter.until.addDays(1).startOfDay()));
    }
    QString statement = QStringLiteral("SELECT ") + kRunColumns + QStringLiteral(" FROM runs");
    if (!where.isEmpty()) {
        statement += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    }
    statement += QStringLiteral(" ORDER BY started_utc DESC, id");
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.setForwardOnly(true);
    q.prepare(statement);
    for (const QVariant& value : values) {
        q.addBindValue(value);
    }
    QList<RunRecord> runs;
    if (!execBound(q, &lastError_)) {
        return runs;
    }
    while (q.next()) {
        runs.append(runFromRow(q));
    }
    return runs;
}

std::optional<RunRecord> HistoryStore::load(const QString& id) const
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT ") + kRunColumns +
              QStringLiteral(", memory_before, memory_after FROM runs WHERE id LIKE ? ORDER BY id"));
    QString pattern = id;
    pattern.remove(QLatin1Char('%')).remove(QLatin1Char('_'));
    q.addBindValue(pattern + QLatin1Char('%'));
    if (id.isEmpty() || !execBound(q, &lastError_) || !q.next()) {
        lastError_ = QStringLiteral("нет записи ") + id;
        return std::nullopt;
    }
    RunRecord r = runFromRow(q);
    r.memoryBefore = QByteArray::fromBase64(q.value(32).toString().toLatin1());
    r.memoryAfter = QByteArray::fromBase64(q.value(33).toString().toLatin1());
    if (q.next()) {
        lastError_ = QStringLiteral("несколько записей начинаются с ") + id;
        return std::nullopt;
    }

    QSqlQuery points(db);
    points.prepare(QStringLiteral("SELECT path, channel, nominal, calibrator_value, device_value, error, admissible, "
                                  "passed FROM run_points WHERE run_id = ? ORDER BY seq"));
    points.addBindValue(r.id);
    if (execBound(points, &lastError_)) {
        while (points.next()) {
            r.points.append({points.value(0).toString(), points.value(1).toInt(), points.value(2).toDouble(),
                             optionalDouble(points.value(3)), optionalDouble(points.value(4)),
                             optionalDouble(points.value(5)), optionalDouble(points.value(6)),
                             optionalBool(points.value(7))});
        }
    }
    QSqlQuery paths(db);
    paths.prepare(QStringLiteral("SELECT field, path, channel, error_text, error, admissible, passed FROM run_paths "
                                 "WHERE run_id = ? ORDER BY seq"));
    paths.addBindValue(r.id);
    if (execBound(paths, &lastError_)) {
        while (paths.next()) {
            r.paths.append({paths.value(0).toString(), paths.value(1).toString(), paths.value(2).toInt(),
                            paths.value(3).toString(), paths.value(4).toDouble(), paths.value(5).toDouble(),
                            paths.value(6).toInt() != 0});
        }
    }
    QSqlQuery coefficients(db);
    coefficients.prepare(QStringLiteral("SELECT name, before_value, after_value FROM run_coefficients "
                                        "WHERE run_id = ? ORDER BY seq"));
    coefficients.addBindValue(r.id);
    if (execBound(coefficients, &lastError_)) {
        while (coefficients.next()) {
            r.coefficients.append({coefficients.value(0).toString(), optionalDouble(coefficients.value(1)),
                                   optionalDouble(coefficients.value(2))});
        }
    }
    return r;
}

QStringList HistoryStore::unpushedIds(const QDateTime& staleBefore) const
{
    QSqlQuery q(QSqlDatabase::database(connectionName_));
    q.prepare(QStringLiteral("SELECT id FROM runs WHERE pushed = 0 AND (outcome <> ? OR started_utc < ?) "
                             "ORDER BY started_utc, id"));
    q.addBindValue(runResultName(RunResult::Interrupted));
    q.addBindValue(utcText(staleBefore));
    QStringList ids;
    if (q.exec()) {
        while (q.next()) {
            ids.append(q.value(0).toString());
        }
    } else {
        lastError_ = q.lastError().text();
    }
    return ids;
}

bool HistoryStore::markPushed(const QString& id)
{
    QSqlDatabase db = QSqlDatabase::database(connectionName_);
    Transaction transaction(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE runs SET pushed = 1 WHERE id = ?"));
    q.addBindValue(id);
    return execBound(q, &lastError_) && transaction.commit();
}

} // namespace velt
