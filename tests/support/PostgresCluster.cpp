/*
 * Starts a throwaway PostgreSQL cluster in a temporary folder for tests. The constructor checks
 * for the server programs, hands the folder to the postgres user when run as root, then runs
 * initdb and starts the server; on any failure, reason_ holds the cause and started_ stays false.
 * The server listens only on a Unix socket in that folder, so address() puts the folder in the
 * host parameter. run() executes each server program, through runuser as postgres when the process
 * is root. requirePassword switches local logins to password authentication, and stop and the
 * destructor shut the server down in immediate mode.
 */
#include "support/PostgresCluster.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <pwd.h>
#include <unistd.h>

namespace velt::test {

namespace {

const QString kServerBin = QStringLiteral("/usr/lib/postgresql/15/bin");

} // namespace

PostgresCluster::PostgresCluster() : bin_(kServerBin)
{
    // Both initdb and pg_ctl must be executable in the fixed folder; otherwise nothing is created.
    installed_ = QFileInfo(bin_ + QStringLiteral("/initdb")).isExecutable() &&
                 QFileInfo(bin_ + QStringLiteral("/pg_ctl")).isExecutable();
    if (!installed_) {
        reason_ = QStringLiteral("no PostgreSQL server programs in ") + bin_;
        return;
    }
    if (!dir_.isValid()) {
        reason_ = QStringLiteral("no temporary folder");
        return;
    }
    if (geteuid() == 0) {
        // The server refuses to run as root: the cluster belongs to postgres.
        const passwd* postgres = getpwnam("postgres");
        // The folder is given to postgres, so the server, run through runuser as that user, can
        // write its data there.
        if (!postgres || chown(dir_.path().toLocal8Bit().constData(), postgres->pw_uid, postgres->pw_gid) != 0) {
            reason_ = QStringLiteral("no postgres user to run the server as");
            return;
        }
    }
    const QString data = dir_.filePath(QStringLiteral("data"));
    // Trust authentication and --no-sync keep the setup fast and free of passwords; started_ is
    // true only when both initdb and start succeed.
    started_ = run(QStringLiteral("initdb"), {QStringLiteral("-D"), data, QStringLiteral("-U"), QStringLiteral("postgres"),
                                              QStringLiteral("--auth=trust"), QStringLiteral("--no-sync"),
                                              QStringLiteral("-E"), QStringLiteral("UTF8")}) &&
               start();
}

bool PostgresCluster::start()
{
    // The -w option makes pg_ctl wait until the server is ready. The server takes no TCP
    // connections (listen_addresses is empty), puts its socket in the folder and skips fsync.
    started_ = run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-w"),
                    QStringLiteral("-l"), dir_.filePath(QStringLiteral("server.log")), QStringLiteral("-o"),
                    QStringLiteral("-k %1 -c listen_addresses='' -c fsync=off").arg(dir_.path()),
                    QStringLiteral("start")});
    return started_;
}

bool PostgresCluster::psql(const QString& statement)
{
    QProcess psql;
    psql.start(bin_ + QStringLiteral("/psql"),
               {QStringLiteral("-h"), dir_.path(), QStringLiteral("-U"), QStringLiteral("postgres"),
                QStringLiteral("-d"), QStringLiteral("postgres"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-c"), statement});
    // A time-out, a crash or a nonzero exit code counts as a failure, and psql's error output is
    // kept in reason_.
    if (!psql.waitForFinished(60000) || psql.exitStatus() != QProcess::NormalExit || psql.exitCode() != 0) {
        reason_ = QStringLiteral("psql failed: ") + QString::fromLocal8Bit(psql.readAllStandardError());
        return false;
    }
    return true;
}

bool PostgresCluster::createDatabase(const QString& name)
{
    return psql(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
}

bool PostgresCluster::requirePassword(const QString& password)
{
    // The password is set first, while trust authentication still lets psql in without one; only
    // then is pg_hba.conf replaced.
    if (!psql(QStringLiteral("ALTER USER postgres PASSWORD '%1'").arg(password))) {
        return false;
    }
    QFile hba(dir_.filePath(QStringLiteral("data/pg_hba.conf")));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        reason_ = QStringLiteral("pg_hba.conf not written");
        return false;
    }
    // The file is rewritten with only this line, so local socket logins need a password from now
    // on.
    hba.write("local all all scram-sha-256\n");
    hba.close();
    // A reload makes the server read the new pg_hba.conf without a restart.
    return run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("reload")});
}

bool PostgresCluster::stop()
{
    const bool stopped = run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")),
                                                        QStringLiteral("-w"), QStringLiteral("-m"),
                                                        QStringLiteral("immediate"), QStringLiteral("stop")});
    // started_ is cleared only when the stop succeeds, so the destructor tries again otherwise.
    started_ = started_ && !stopped;
    return stopped;
}

PostgresCluster::~PostgresCluster()
{
    // Only a running server is stopped; any failure here leaves just a message in reason_.
    if (started_) {
        run(QStringLiteral("pg_ctl"), {QStringLiteral("-D"), dir_.filePath(QStringLiteral("data")), QStringLiteral("-w"),
                                       QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
    }
}

bool PostgresCluster::run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    const QString path = bin_ + QLatin1Char('/') + program;
    if (geteuid() == 0) {
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                             QStringLiteral("--"), path} +
                                                     arguments);
    } else {
        process.start(path, arguments);
    }
    // Each program gets up to two minutes, and a nonzero exit code records the program's name and
    // its error output.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        reason_ = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    return true;
}

QString PostgresCluster::address(const QString& database) const
{
    // The host part of the URI is empty; the host parameter points at the socket folder instead.
    return QStringLiteral("postgresql://postgres@/") + database + QStringLiteral("?host=") + dir_.path();
}

QString PostgresCluster::unreachableAddress() const
{
    // The socket folder given here is a subfolder that the cluster never creates, so connecting to
    // it fails.
    return QStringLiteral("postgresql://postgres@/postgres?host=") + dir_.filePath(QStringLiteral("nowhere"));
}

} // namespace velt::test
