#pragma once

#include "shell/HistorySection.h"

#include <QString>

namespace velt {

// The section [History] as the settings file at path holds it; a missing file
// or key reads as empty.
HistorySettings readHistorySettings(const QString& settingsPath);

// The warning to give once when the settings file at path holds a server
// password in [History] Database and users other than its owner may read
// the file; empty otherwise. The password itself is never in it.
QString exposedPasswordWarning(const QString& settingsPath, const HistorySettings& settings);

} // namespace velt
