#include "records/HistorySettings.h"

#include "records/DatabaseAddress.h"
#include "shell/IniFile.h"

#include <QFile>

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

QString exposedPasswordWarning(const QString& settingsPath, const HistorySettings& settings)
{
    const auto address = parseDatabaseAddress(settings.database);
    if (!address || !address->server || address->password.isEmpty()) {
        return {};
    }
    const QFile::Permissions mode = QFile::permissions(settingsPath);
    if (!(mode & (QFileDevice::ReadGroup | QFileDevice::ReadOther))) {
        return {};
    }
    return QStringLiteral("Файл настроек ") + settingsPath +
           QStringLiteral(" хранит пароль сервера журнала ([History] Database) и доступен для чтения другим "
                          "пользователям. Уберите пароль из адреса и запишите его в ~/.pgpass (права 600) "
                          "или закройте файл от других (chmod 600).");
}

} // namespace velt
