#pragma once

#include <QString>

namespace velt {

class IniFile;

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

// The section as the file holds it; a missing key reads as empty.
HistorySettings readHistorySection(const IniFile& ini);

} // namespace velt
