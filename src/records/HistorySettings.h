#pragma once

#include <QString>

namespace velt {

// The section [History] of the settings file (only read, never written
// back): where runs are kept (empty: the file in the user's data folder; a
// file path; a postgresql:// address) and who runs them (empty: the login
// name).
struct HistorySettings {
    QString database;
    QString operatorName;
    // How long a write waits for another program's lock on the file; not a
    // key of the file (tests shorten it).
    int busyTimeoutMs = 30000;
};

// The section as the settings file at path holds it; a missing file or key
// reads as empty.
HistorySettings readHistorySettings(const QString& settingsPath);

// The warning to give once when the settings file at path holds a server
// password in [History] Database and users other than its owner may read
// the file; empty otherwise. The password itself is never in it.
QString exposedPasswordWarning(const QString& settingsPath, const HistorySettings& settings);

} // namespace velt
