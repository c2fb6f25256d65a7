#include "records/HistoryAccess.h"

#include "shell/Operator.h"
#include "records/HistorySettings.h"

namespace velt {

namespace {

const QString kCaption = QStringLiteral("Журнал");

// A run that has not completed a day after its start never will.
constexpr int kStaleRunDays = 1;

std::unique_ptr<HistoryStore> openLocal(Operator& op)
{
    DatabaseAddress local;
    local.filePath = defaultHistoryFile();
    QString error;
    auto store = HistoryStore::open(local, &error);
    if (!store) {
        op.showMessage(QStringLiteral("Не удалось открыть журнал ") + local.filePath + QStringLiteral(": ") + error,
                       kCaption, MessageIcon::Error);
    }
    return store;
}

} // namespace

std::unique_ptr<HistoryStore> openConfiguredHistory(const HistorySettings& settings, Operator& op)
{
    QString error;
    const auto address = parseDatabaseAddress(settings.database, &error);
    if (!address) {
        op.showMessage(QStringLiteral("Адрес журнала в настройках ([History] Database) не распознан: ") + error +
                           QLatin1Char('.'),
                       kCaption, MessageIcon::Error);
        return nullptr;
    }
    HistoryOpening opening;
    opening.readOnly = true;
    opening.busyTimeoutMs = settings.busyTimeoutMs;
    HistoryOpenFailure failure = HistoryOpenFailure::None;
    auto store = HistoryStore::open(*address, &error, opening, &failure);
    if (!store) {
        // What is listed is the configured history and nothing else: the
        // local file in its place would pass for it.
        const QString what = address->server && failure == HistoryOpenFailure::Unreachable
                                 ? QStringLiteral("Сервер журнала ") + address->shown() + QStringLiteral(" недоступен: ")
                                 : QStringLiteral("Не удалось открыть журнал ") + address->shown() + QStringLiteral(": ");
        op.showMessage(what + error.trimmed(), kCaption, MessageIcon::Error);
    }
    return store;
}

PushOutcome pushLocalRuns(const HistorySettings& settings, Operator& op)
{
    PushOutcome outcome;
    QString error;
    const auto address = parseDatabaseAddress(settings.database, &error);
    if (address && !address->server) {
        error = QStringLiteral("не задан сервер журнала");
    }
    if (!address || !address->server) {
        op.showMessage(QStringLiteral("В настройках ([History] Database) ") + error + QLatin1Char('.'), kCaption,
                       MessageIcon::Error);
        return outcome;
    }
    auto server = HistoryStore::open(*address, &error);
    if (!server) {
        op.showMessage(QStringLiteral("Сервер журнала ") + address->shown() + QStringLiteral(" недоступен: ") +
                           error.trimmed(),
                       kCaption, MessageIcon::Error);
        return outcome;
    }
    auto local = openLocal(op);
    if (!local) {
        return outcome;
    }
    const QStringList ids = local->unpushedIds(QDateTime::currentDateTimeUtc().addDays(-kStaleRunDays));
    for (const QString& id : ids) {
        const auto record = local->load(id);
        bool inserted = false;
        if (!record || !server->insertWhole(*record, &inserted) || !local->markPushed(id)) {
            const QString reason = !record ? local->lastError() : server->lastError() + local->lastError();
            op.showMessage(QStringLiteral("Запись ") + id + QStringLiteral(" не отправлена: ") + reason, kCaption,
                           MessageIcon::Error);
            return outcome;
        }
        ++(inserted ? outcome.sent : outcome.present);
    }
    outcome.done = true;
    return outcome;
}

} // namespace velt
