#pragma once

#include "shell/HistorySection.h"

#include <QString>

namespace velt {

// The section [History] as the settings file at path holds it; a missing file
// or key reads as empty.
HistorySettings readHistorySettings(const QString& settingsPath);

} // namespace velt
