// The history commands against histories they cannot read honestly: a
// schema version the program does not know, a run that cannot be read
// whole, a server that cannot be reached, a malformed address. Each is
// refused with a message that says what is wrong and exit 1; nothing is
// listed, shown or certified in its place, and nothing is written.
#include "records/HistoryFormats.h"
#include "records/HistoryStore.h"
#include "records/RunRecordSamples.h"
#include "support/SimulatorProcess.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace velt;
using velt::test::CliRun;
using velt::test::runCli;
using velt::test::sampleRun;

namespace {

// Each test starts from a fresh temporary directory holding a settings file that points at a
// SQLite history with two runs recorded one minute apart. The tests then damage that file or
// repoint the settings at a server.
class HistoryRefusalCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The settings must name the same file the store fills below; otherwise the commands under
        // test would read a different history.
        setDatabase(file);
        DatabaseAddress address;
        address.filePath = file;
        // The store is a local of SetUp, so it is released when SetUp returns, before any command
        // opens the same file.
        auto store = HistoryStore::open(address, nullptr);
        ASSERT_TRUE(store);
        bool inserted = false;
        const QDateTime t0(QDate(2026, 6, 1), QTime(10, 0), Qt::UTC);
        // The tests later name these runs by the prefixes "1111" and "2222".
        ASSERT_TRUE(store->insertWhole(sampleRun(QStringLiteral("11111111-aaaa"), t0), &inserted));
        ASSERT_TRUE(store->insertWhole(sampleRun(QStringLiteral("22222222-bbbb"), t0.addSecs(60)), &inserted));
    }

    void setDatabase(const QString& database)
    {
        QFile ini(settings);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Truncate makes a second call replace the address rather than add a second Database line.
        // A test can therefore switch from the file to a server address part-way through.
        ini.write("[History]\r\nDatabase=" + database.toUtf8() + "\r\n");
    }

    // The file changed behind the program's back by a tool that does not
    // keep to its checks (SQLite lets any connection turn them off) and
    // drops the triggers that keep recorded runs from being changed.
    void mutate(const QStringList& statements)
    {
        {
            // A named connection keeps this one apart from Qt's default connection. The
            // surrounding block destroys db and q before removeDatabase, because Qt warns when a
            // connection is removed while still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("mutate"));
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            // This lets the statements store values that the schema's checks would reject, such as
            // the unknown outcome used in a later test.
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA ignore_check_constraints = ON")));
            QStringList triggers;
            // The names are collected before any are dropped because q is reused for each DROP,
            // and running another statement on q would end this SELECT part-way through.
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'")));
            while (q.next()) {
                triggers.append(q.value(0).toString());
            }
            for (const QString& trigger : triggers) {
                // With the triggers gone, the UPDATE and ALTER statements below can change rows
                // and columns that the triggers would otherwise protect.
                ASSERT_TRUE(q.exec(QStringLiteral("DROP TRIGGER ") + trigger));
            }
            for (const QString& statement : statements) {
                ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("mutate"));
    }
    void mutate(const QString& statement) { mutate(QStringList{statement}); }

    // The SHA-256 of the whole file lets a test prove that a command wrote nothing. The result is
    // an empty array when the file cannot be opened.
    QByteArray fileHash() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    }

    // The --settings option goes before the command words, so every command reads this fixture's
    // file.
    CliRun cli(const QStringList& words) { return runCli(QStringList{QStringLiteral("--settings"), settings} + words); }

    QTemporaryDir dir;
    // dir is declared first, so it is constructed before these two initialisers call dir.filePath.
    QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    QString file = dir.filePath(QStringLiteral("history.sqlite"));
};

TEST_F(HistoryRefusalCommandTest, UnknownSchemaVersionsAreRefusedWithoutACrashOrAWrite)
{
    // Text is no number the layout takes: a tool puts it in a table of its own.
    const QStringList text = {QStringLiteral("DROP TABLE history_schema"),
                              QStringLiteral("CREATE TABLE history_schema (version)"),
                              QStringLiteral("INSERT INTO history_schema VALUES ('x')")};
    // The changes accumulate on one file. The text case drops the table and recreates it with an
    // untyped column, and the final UPDATE then sets 99 in that new table.
    for (const QStringList& change : {QStringList{QStringLiteral("UPDATE history_schema SET version = -1")},
                                      QStringList{QStringLiteral("UPDATE history_schema SET version = 0")}, text,
                                      QStringList{QStringLiteral("UPDATE history_schema SET version = 99")}}) {
        SCOPED_TRACE(change.join(QLatin1Char(';')).toStdString());
        mutate(change);
        // The hash is taken after the mutation, so only writes made by the commands can change it.
        const QByteArray before = fileHash();
        for (const QStringList& words : {QStringList{QStringLiteral("history")},
                                         QStringList{QStringLiteral("history"), QStringLiteral("show"),
                                                     QStringLiteral("1111")}}) {
            const CliRun run = cli(words);
            EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(QStringLiteral("более новой версией"))) << run.err.toStdString();
            // The refusal must carry the version message and must not carry the other fragment as
            // well.
            EXPECT_FALSE(run.err.contains(QStringLiteral("сохраняется"))) << run.err.toStdString();
            EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        }
        EXPECT_EQ(fileHash(), before);
    }
}

TEST_F(HistoryRefusalCommandTest, ARunThatCannotBeReadWholeIsNeitherShownNorCertified)
{
    // The check bypass in mutate lets an outcome the reader does not accept be stored, so the run
    // can no longer be read whole.
    mutate(QStringLiteral("UPDATE runs SET outcome = 'excellent' WHERE id = '22222222-bbbb'"));
    const CliRun show = cli({QStringLiteral("history"), QStringLiteral("show"), QStringLiteral("2222")});
    EXPECT_EQ(show.exitCode, 1);
    EXPECT_TRUE(show.err.contains(QStringLiteral("не читается"))) << show.err.toStdString();
    EXPECT_TRUE(show.out.isEmpty());

    const QString pdf = dir.filePath(QStringLiteral("c.pdf"));
    const CliRun certificate = cli({QStringLiteral("certificate"), QStringLiteral("2222"), QStringLiteral("--output"), pdf});
    EXPECT_EQ(certificate.exitCode, 1);
    // A refused certificate leaves no file behind, not even a partial one.
    EXPECT_FALSE(QFile::exists(pdf));

    // The list shows the run it can read, names the other and fails.
    const CliRun list = cli({QStringLiteral("history")});
    EXPECT_EQ(list.exitCode, 1);
    EXPECT_TRUE(list.out.contains(QStringLiteral("11111111")));
    EXPECT_FALSE(list.out.contains(QStringLiteral("22222222")));
    // The unreadable run is named by its full id on stderr, while stdout lists only the run that
    // could be read.
    EXPECT_TRUE(list.err.contains(QStringLiteral("22222222-bbbb"))) << list.err.toStdString();

    // A points column renamed: the whole run is refused, not shown without its points.
    mutate(QStringLiteral("ALTER TABLE run_points RENAME COLUMN nominal TO value"));
    const CliRun pointless = cli({QStringLiteral("history"), QStringLiteral("show"), QStringLiteral("1111")});
    EXPECT_EQ(pointless.exitCode, 1);
    EXPECT_TRUE(pointless.out.isEmpty()) << pointless.out.toStdString();
    EXPECT_TRUE(pointless.err.contains(QStringLiteral("точки"))) << pointless.err.toStdString();
}

TEST_F(HistoryRefusalCommandTest, AServerThatCannotBeReachedOrAMalformedAddressIsSaid)
{
    // libpq treats a host that is a path as a Unix-socket directory. No server listens in this
    // empty temporary path, so the connection fails.
    setDatabase(QStringLiteral("postgresql://postgres@/postgres?host=") + dir.filePath(QStringLiteral("nowhere")));
    const CliRun unreachable = cli({QStringLiteral("history")});
    EXPECT_EQ(unreachable.exitCode, 1);
    EXPECT_TRUE(unreachable.err.contains(QStringLiteral("недоступен"))) << unreachable.err.toStdString();
    EXPECT_FALSE(unreachable.err.contains(QStringLiteral("сохраняется"))) << unreachable.err.toStdString();
    // The raw Qt driver text must not reach the user; only the program's own message should.
    EXPECT_FALSE(unreachable.err.contains(QStringLiteral("database not open"))) << unreachable.err.toStdString();
    EXPECT_TRUE(unreachable.out.isEmpty());

    // 65536 is one above the largest TCP port, 65535, so the address is rejected before any
    // connection is tried, and the bad value is quoted in the message.
    setDatabase(QStringLiteral("postgresql://u@h:65536/db"));
    const CliRun malformed = cli({QStringLiteral("history")});
    EXPECT_EQ(malformed.exitCode, 1);
    EXPECT_TRUE(malformed.err.contains(QStringLiteral("неверный порт \"65536\""))) << malformed.err.toStdString();
}

TEST_F(HistoryRefusalCommandTest, FiltersTakeOnlyTheDocumentedForms)
{
    // Each form differs from a plain zero-padded date or bare number by one detail: trailing text,
    // slashes, a time part, unpadded fields, a leading space or sign, or a leading zero. Each must
    // end with usage exit 64.
    const QList<QStringList> refused = {
        {QStringLiteral("--since"), QStringLiteral("2026-06-01x")},
        {QStringLiteral("--since"), QStringLiteral("2026/06/01")},
        {QStringLiteral("--until"), QStringLiteral("2026-06-01T23:00")},
        {QStringLiteral("--until"), QStringLiteral("2026-6-1")},
        {QStringLiteral("--kind"), QStringLiteral(" 0")},
        {QStringLiteral("--kind"), QStringLiteral("+0")},
        {QStringLiteral("--kind"), QStringLiteral("00")},
    };
    for (const QStringList& filter : refused) {
        EXPECT_EQ(cli(QStringList{QStringLiteral("history")} + filter).exitCode, 64) << filter.join(' ').toStdString();
    }
    // The widest dates the form allows, with kind 0, take in both runs, so the accepted forms are
    // shown to filter nothing away.
    const CliRun all = cli({QStringLiteral("history"), QStringLiteral("--since"), QStringLiteral("0001-01-01"),
                            QStringLiteral("--until"), QStringLiteral("9999-12-31"), QStringLiteral("--kind"),
                            QStringLiteral("0")});
    ASSERT_EQ(all.exitCode, 0) << all.err.toStdString();
    EXPECT_TRUE(all.out.contains(QStringLiteral("11111111")));
    EXPECT_TRUE(all.out.contains(QStringLiteral("22222222")));
    // "%" and "_" are SQL LIKE wildcards. If a lookup passed them through, it would match the
    // sample runs instead of reporting that there is no such record.
    for (const char* wildcard : {"%", "_", "1111%"}) {
        const CliRun show = cli({QStringLiteral("history"), QStringLiteral("show"), QString::fromLatin1(wildcard)});
        EXPECT_EQ(show.exitCode, 1) << wildcard;
        EXPECT_TRUE(show.err.contains(QStringLiteral("нет записи"))) << show.err.toStdString();
    }
}

TEST_F(HistoryRefusalCommandTest, TheCertificateKeepsTheReadingsAsReadAndLabelsTheCalibrationTemperature)
{
    const QDateTime start(QDate(2026, 12, 13), QTime(16, 12, 25), Qt::UTC);
    RunRecord run = sampleRun(QStringLiteral("33333333-cccc"), start);
    run.kind = RunKind::AdcCalibration;
    run.result = RunResult::Passed;
    // The port holds %2, which a QString::arg substitution would replace. It must print literally
    // beside the address.
    run.port = QStringLiteral("p%2");
    run.points = {{QStringLiteral("АЦП"), 1, 4, 4.0, 3.89309, std::nullopt, std::nullopt, std::nullopt}};
    run.coefficients.append({QStringLiteral("ManualScaleFactor"), 12, 0});
    {
        DatabaseAddress address;
        address.filePath = file;
        auto store = HistoryStore::open(address, nullptr);
        ASSERT_TRUE(store);
        bool inserted = false;
        ASSERT_TRUE(store->insertWhole(run, &inserted));
    }
    const QString pdf = dir.filePath(QStringLiteral("c.pdf"));
    const CliRun certificate = cli({QStringLiteral("certificate"), QStringLiteral("3333"), QStringLiteral("--output"), pdf});
    ASSERT_EQ(certificate.exitCode, 0) << certificate.err.toStdString();
    QProcess process;
    // pdftotext -layout from poppler must be on PATH. Its text is read from stdout because the
    // output file is given as "-".
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    // The reading must appear with all of its digits, as stored.
    EXPECT_TRUE(text.contains(QStringLiteral("3.89309"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("p%2, адрес 3")));
    EXPECT_TRUE(text.contains(QStringLiteral("Температура термокоррекции")));
    EXPECT_TRUE(text.contains(QStringLiteral("ManualScaleFactor")));
    EXPECT_TRUE(text.contains(QStringLiteral("коэффициент 0.7")));
    // The date must be printed day first with dots and followed by a space; the ISO form must not
    // appear.
    EXPECT_TRUE(text.contains(QStringLiteral(".12.2026 ")));
    EXPECT_FALSE(text.contains(QStringLiteral("2026-12-13")));
    // A space inside one of these words would mean the PDF's glyphs are spaced so that pdftotext
    // splits the word.
    for (const char* broken : {"Кан ал", "Погреш ность", "Сужд ение"}) {
        EXPECT_FALSE(text.contains(QString::fromUtf8(broken))) << broken;
    }
}

} // namespace
