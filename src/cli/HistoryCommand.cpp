/*
 * Serves the history and certificate commands over the configured run store. With no positional
 * word the runs are listed under the filter options in table, CSV or JSON. "show ID" prints one
 * run's details, "push" sends the local runs on and prints the counts, and the certificate command
 * saves a run's certificate to a file. Every argument is checked before the store is opened.
 * Failures after that are shown through the operator and return 1.
 */
#include "cli/CliCommands.h"
#include "records/Certificate.h"
#include "records/HistoryAccess.h"
#include "records/HistoryFormats.h"
#include "shell/Operator.h"

#include <QRegularExpression>

#include <cstdio>

namespace velt {

namespace {

// The exit status of a failure after the arguments were accepted; argument errors return
// printUsage's status instead.
constexpr int kExitFailed = 1;

void print(const QByteArray& bytes)
{
    // fwrite with the byte count writes the output as it is, including any '%' or zero byte that
    // printf would treat differently, and the flush pushes it out at once.
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// A date written exactly as YYYY-MM-DD; an invalid date for any other text.
QDate dateOf(const QString& text)
{
    // The pattern fixes the width of each part, so a month written as 1 instead of 01 fails here;
    // fromString then rejects a month 13 or a day 32.
    if (!QRegularExpression(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$")).match(text).hasMatch()) {
        return {};
    }
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

int listRuns(CliContext& context, const CommandOptions& options)
{
    HistoryFilter filter;
    filter.serial = options.value(QStringLiteral("--serial")).value_or(QString());
    if (const auto kind = options.value(QStringLiteral("--kind"))) {
        // One digit 0-4, as documented: no sign, space or leading zero.
        if (!QRegularExpression(QStringLiteral("^[0-4]$")).match(*kind).hasMatch()) {
            return printUsage();
        }
        filter.deviceKind = kind->toInt();
    }
    if (const auto procedure = options.value(QStringLiteral("--procedure"))) {
        // Unknown procedure or outcome names come back empty and print the usage.
        filter.procedure = runKindFromName(*procedure);
        if (!filter.procedure) {
            return printUsage();
        }
    }
    if (const auto outcome = options.value(QStringLiteral("--outcome"))) {
        filter.outcome = runResultFromName(*outcome);
        if (!filter.outcome) {
            return printUsage();
        }
    }
    // Both date bounds share one check: each given text is parsed into the filter through the
    // pointer and must be a valid date.
    for (const auto& [name, date] : {std::pair{QStringLiteral("--since"), &filter.since},
                                     std::pair{QStringLiteral("--until"), &filter.until}}) {
        if (const auto text = options.value(name)) {
            *date = dateOf(*text);
            if (!date->isValid()) {
                return printUsage();
            }
        }
    }
    // Without --format the table is printed, and any value other than the three names prints the
    // usage.
    const QString format = options.value(QStringLiteral("--format")).value_or(QStringLiteral("table"));
    if (format != QLatin1String("table") && format != QLatin1String("csv") && format != QLatin1String("json")) {
        return printUsage();
    }
    auto store = openConfiguredHistory(context.history, context.op);
    if (!store) {
        return kExitFailed;
    }
    const QList<RunRecord> runs = store->list(filter);
    // Runs that cannot be read whole are left out of the list and named.
    const QString unreadable = store->lastError();
    // When nothing was read and there was an error, only the error is shown. When some runs were
    // read, they are printed first and the error follows, still failing the command.
    if (!unreadable.isEmpty() && runs.isEmpty()) {
        context.op.showMessage(unreadable, QStringLiteral("Журнал"), MessageIcon::Error);
        return kExitFailed;
    }
    if (format == QLatin1String("csv")) {
        print(historyCsv(runs, false));
    } else if (format == QLatin1String("json")) {
        print(historyJson(runs));
    } else {
        print(historyTable(runs).toUtf8());
    }
    if (!unreadable.isEmpty()) {
        context.op.showMessage(unreadable, QStringLiteral("Журнал"), MessageIcon::Error);
        return kExitFailed;
    }
    return 0;
}

// The run with this id (or unique beginning of it), after a message when
// there is none.
std::optional<RunRecord> loadRun(CliContext& context, const QString& id)
{
    auto store = openConfiguredHistory(context.history, context.op);
    if (!store) {
        return std::nullopt;
    }
    auto run = store->load(id);
    if (!run) {
        // The store's last error is shown as the reason, and the empty result makes the caller
        // return 1.
        context.op.showMessage(store->lastError(), QStringLiteral("Журнал"), MessageIcon::Error);
    }
    return run;
}

} // namespace

int runHistory(CliContext& context, const QStringList& words)
{
    const QStringList valued{QStringLiteral("--serial"),  QStringLiteral("--kind"),  QStringLiteral("--procedure"),
                             QStringLiteral("--outcome"), QStringLiteral("--since"), QStringLiteral("--until"),
                             QStringLiteral("--format")};
    // At most two positional words: none lists the runs, and "show ID" or "push" select the other
    // forms.
    const auto options = parseCommandOptions(words, valued, {}, 2);
    if (!options) {
        return printUsage();
    }
    const QStringList& positional = options->positional;
    if (positional.isEmpty()) {
        return listRuns(context, *options);
    }
    // The filter options only apply to the list; given with show or push, they print the usage.
    if (!options->values.isEmpty()) {
        return printUsage();
    }
    if (positional.first() == QLatin1String("show") && positional.size() == 2) {
        const auto run = loadRun(context, positional.at(1));
        if (!run) {
            return kExitFailed;
        }
        print(runDetailsText(*run).toUtf8());
        return 0;
    }
    if (positional.first() == QLatin1String("push") && positional.size() == 1) {
        // On success the number of runs sent and the number the target already had are printed as
        // key=value lines.
        const PushOutcome outcome = pushLocalRuns(context.history, context.op);
        if (!outcome.done) {
            return kExitFailed;
        }
        std::printf("sent=%d\nalready=%d\n", outcome.sent, outcome.present);
        return 0;
    }
    return printUsage();
}

int runCertificate(CliContext& context, const QStringList& words)
{
    const auto options = parseCommandOptions(words, {QStringLiteral("--output")}, {}, 1);
    // One run id and --output are both required.
    if (!options || options->positional.size() != 1 || !options->value(QStringLiteral("--output"))) {
        return printUsage();
    }
    const auto run = loadRun(context, options->positional.first());
    if (!run) {
        return kExitFailed;
    }
    const QString path = *options->value(QStringLiteral("--output"));
    // A failed write is shown with the path. On success the path is printed as certificate=PATH.
    if (!saveCertificate(*run, path)) {
        context.op.showMessage(QStringLiteral("Не удалось записать файл ") + path, QStringLiteral("Сертификат"),
                               MessageIcon::Error);
        return kExitFailed;
    }
    std::printf("certificate=%s\n", path.toUtf8().constData());
    return 0;
}

} // namespace velt
