#include "records/HistorySettings.h"

#include "shell/IniFile.h"

namespace velt {

HistorySettings readHistorySettings(const QString& settingsPath)
{
    return readHistorySection(IniFile::load(settingsPath));
}

} // namespace velt
