#pragma once

#include <QString>
#include <optional>

namespace velt {

// Where the history is kept, from the setting [History] Database: empty for
// the file in the user's data folder, a file path, or a PostgreSQL server as
// postgresql://USER[:PASSWORD]@HOST[:PORT]/DB or
// postgresql://USER@/DB?host=SOCKETDIR.
struct DatabaseAddress {
    bool server = false;
    QString filePath; // SQLite file
    QString user;
    QString password;
    QString host; // a host name, or the socket folder
    int port = 5432;
    QString database;

    // The address as shown and logged: never the password.
    QString shown() const;
};

// Nothing for a postgresql:// address that lacks its user or database or
// has a bad port.
std::optional<DatabaseAddress> parseDatabaseAddress(const QString& setting);

// The SQLite file used when the setting is empty, and where runs go when the
// server cannot be reached: velt-orn/history.sqlite in the user's data folder.
QString defaultHistoryFile();

} // namespace velt
