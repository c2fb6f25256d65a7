/*
 * Reads the history section of the settings file and, where needed, builds a warning that a server
 * password is kept in a file other users can read.
 */
#include "records/HistorySettings.h"

#include "records/DatabaseAddress.h"
#include "shell/IniFile.h"

#include <QFile>

namespace velt {

HistorySettings readHistorySettings(const QString& settingsPath)
{
    return readHistorySection(IniFile::load(settingsPath));
}

QString exposedPasswordWarning(const QString& settingsPath, const HistorySettings& settings)
{
    const auto address = parseDatabaseAddress(settings.database);
    // No warning when the address does not parse, names no server, or carries no password.
    if (!address || !address->server || address->password.isEmpty()) {
        return {};
    }
    const QFile::Permissions mode = QFile::permissions(settingsPath);
    // Only the group and other read bits matter; a missing file reports no permissions, so it
    // gives no warning.
    if (!(mode & (QFileDevice::ReadGroup | QFileDevice::ReadOther))) {
        return {};
    }
    return QStringLiteral("Файл настроек ") + settingsPath +
           QStringLiteral(" хранит пароль сервера журнала ([History] Database) и доступен для чтения другим "
                          "пользователям. Уберите пароль из адреса и запишите его в ~/.pgpass (права 600) "
                          "или закройте файл от других (chmod 600).");
}

} // namespace velt
