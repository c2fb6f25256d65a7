/*
 * Reads the Database and Operator keys of [History], trimmed; a missing key or section gives an
 * empty string, and busyTimeoutMs keeps its default.
 */
#include "shell/HistorySection.h"

#include "shell/IniFile.h"

namespace velt {

HistorySettings readHistorySection(const IniFile& ini)
{
    const QString section = QStringLiteral("History");
    HistorySettings settings;
    settings.database = ini.value(section, QStringLiteral("Database")).value_or(QString()).trimmed();
    settings.operatorName = ini.value(section, QStringLiteral("Operator")).value_or(QString()).trimmed();
    return settings;
}

} // namespace velt
