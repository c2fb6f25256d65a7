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
};

// The section as the settings file at path holds it; a missing file or key
// reads as empty.
HistorySettings readHistorySettings(const QString& settingsPath);

} // namespace velt
