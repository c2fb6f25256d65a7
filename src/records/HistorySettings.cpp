#include "records/HistorySettings.h"

#include "shell/IniFile.h"

namespace velt {

HistorySettings readHistorySettings(const QString& settingsPath)
{
    const IniFile ini = IniFile::load(settingsPath);
    const QString section = QStringLiteral("History");
    HistorySettings settings;
    settings.database = ini.value(section, QStringLiteral("Database")).value_or(QString()).trimmed();
    settings.operatorName = ini.value(section, QStringLiteral("Operator")).value_or(QString()).trimmed();
    return settings;
}

} // namespace velt
