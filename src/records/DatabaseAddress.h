#pragma once

#include <QList>
#include <QString>
#include <utility>
#include <optional>

namespace velt {

// Where the history is kept, from the setting [History] Database: empty for
// the file in the user's data folder, a file path, or a PostgreSQL server as
// postgresql://USER[:PASSWORD]@HOST[:PORT]/DB[?OPTION=VALUE&...] (HOST may
// be [IPv6]) or postgresql://USER@/DB?host=SOCKETDIR.
struct DatabaseAddress {
    bool server = false;
    QString filePath; // SQLite file
    QString user;
    QString password;
    QString host; // a host name, or the socket folder
    int port = 5432;
    QString database;
    // Further connection options PostgreSQL defines (sslmode=require, ...),
    // in the order given.
    QList<std::pair<QString, QString>> options;

    // The address as shown and logged, escaped so that it reads back as the
    // same server: never the password.
    QString shown() const;
    // The options as the server's client library takes them, with a
    // connection time-out of 5 s unless the address gives another.
    QString connectOptions() const;
};

// The setting read strictly. Nothing, with the reason naming the part at
// fault in error, for a postgresql:// address that lacks its user, server
// or database, has a bad port, a bad %XX escape (or one standing for a
// control character), a "#" fragment, several servers, or an option
// PostgreSQL does not define. The options PostgreSQL defines
// (?sslmode=require, ...) are passed to the server's client library.
std::optional<DatabaseAddress> parseDatabaseAddress(const QString& setting, QString* error = nullptr);

// The SQLite file used when the setting is empty, and where runs go when the
// server cannot be reached: velt-orn/history.sqlite in the user's data folder.
QString defaultHistoryFile();

} // namespace velt
