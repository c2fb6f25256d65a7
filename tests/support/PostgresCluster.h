#pragma once

#include <QString>
#include <QTemporaryDir>

namespace velt::test {

// A throw-away PostgreSQL server for one test suite: a cluster made with
// initdb in a temporary folder, listening only on a Unix socket there, run
// as the "postgres" user when the tests run as root; stopped and removed at
// the end. available() is false, with the reason, when the server programs
// are not installed (the tests then skip) or the server did not start.
class PostgresCluster {
public:
    PostgresCluster();
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    bool available() const { return started_; }
    bool installed() const { return installed_; }
    QString reason() const { return reason_; }
    // postgresql://postgres@/DATABASE?host=SOCKETDIR
    QString address(const QString& database = QStringLiteral("postgres")) const;
    // A new empty database on the server; false with the reason.
    bool createDatabase(const QString& name);
    // The same address with a socket folder where no server listens.
    QString unreachableAddress() const;
    // The server stopped at once (as a crash or a lost line would end it)
    // and started again on the same data; false with the reason.
    bool stop();
    bool start();
    // From now on a connection must give the password of "postgres"; false
    // with the reason.
    bool requirePassword(const QString& password);

private:
    // Runs one statement with psql as postgres; false with the reason.
    bool psql(const QString& statement);
    // Runs a server program (as postgres when root); false with the reason.
    bool run(const QString& program, const QStringList& arguments);

    QTemporaryDir dir_;
    QString bin_;
    bool installed_ = false;
    bool started_ = false;
    QString reason_;
};

} // namespace velt::test
