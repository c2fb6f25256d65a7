/*
 * Entry point of the command-line tool. It creates a core or GUI application, consumes the global
 * options that precede the command word, and finds the command by name in a fixed table. It then
 * loads the settings, builds a CliContext from them, and runs the command with the remaining
 * words. A successful command whose run was not recorded turns into kExitNotRecorded.
 */
#include "cli/CliArgs.h"
#include "cli/CliCommands.h"
#include "cli/CliOperator.h"
#include "cli/CommandDocs.h"
#include "shell/AppPaths.h"
#include "shell/AppVersion.h"
#include "shell/SettingsFile.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <array>
#include <memory>
#include <string_view>
#include <utility>
#include <cstdio>

using namespace velt;

namespace {

struct Command {
    const char* name;
    int (*run)(CliContext&, const QStringList&);
};

// Lookup is by name, so the order of entries does not matter.
constexpr std::array<Command, 19> kCommands{{
    {"ports", runPorts},
    {"exchange", runExchange},
    {"identify", runIdentify},
    {"search", runSearch},
    {"simulate", runSimulate},
    {"calibrator", runCalibrator},
    {"memory-read", runMemoryRead},
    {"memory-save", runMemorySave},
    {"memory-load", runMemoryLoad},
    {"connection-write", runConnectionWrite},
    {"page-read", runPageRead},
    {"page-write", runPageWrite},
    {"readings", runReadings},
    {"factory-settings", runFactorySettings},
    {"verify", runVerify},
    {"accept", runAccept},
    {"calibrate", runCalibrate},
    {"history", runHistory},
    {"certificate", runCertificate},
}};

// The certificate draws its text with fonts, which takes a GUI application;
// without a display it draws off screen.
std::unique_ptr<QCoreApplication> makeApplication(int& argc, char** argv)
{
    // Every argument is scanned, not only the command word, so "certificate" anywhere selects the
    // GUI application.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "certificate") {
            // A platform the user already set is kept; offscreen is only the fallback.
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
                qputenv("QT_QPA_PLATFORM", "offscreen");
            }
            return std::make_unique<QGuiApplication>(argc, argv);
        }
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace

int main(int argc, char** argv)
{
    const auto app = makeApplication(argc, argv);
    // Drops the program name, leaving the options and command words.
    QStringList words = app->arguments().mid(1);

    // The settings path is taken from the full arguments first; the loop below only skips those
    // options.
    QString settingsPath = settingsPathFromArgs(app->arguments());
    bool answerYes = false;
    const auto isHelp = [](const QString& word) {
        return word == QStringLiteral("--help") || word == QStringLiteral("-h");
    };
    // Global options come before the command.
    while (!words.isEmpty() && (words.first().startsWith(QStringLiteral("--")) || isHelp(words.first()))) {
        const QString option = words.takeFirst();
        if (isHelp(option)) {
            return printHelp();
        } else if (option == QStringLiteral("--settings") && !words.isEmpty()) {
            words.removeFirst(); // already taken by settingsPathFromArgs
        } else if (option.startsWith(QStringLiteral("--settings="))) {
            // already taken by settingsPathFromArgs
        } else if (option == QStringLiteral("--yes")) {
            answerYes = true;
        } else if (option == QStringLiteral("--list-commands")) {
            // For the shell completion: the commands, the options and words of one.
            std::printf("%s\n", commandNames().join(u'\n').toUtf8().constData());
            return 0;
        } else if (option == QStringLiteral("--list-options") && !words.isEmpty()) {
            const QString command = words.takeFirst();
            const QStringList all = commandOptions(command) + commandWords(command);
            std::printf("%s\n", all.join(u'\n').toUtf8().constData());
            return 0;
        } else if (option == QStringLiteral("--manual-commands") && !words.isEmpty()) {
            // For the build: the command section of the manual page, "en" or "ru".
            std::fputs(manualCommands(words.takeFirst()).toUtf8().constData(), stdout);
            return 0;
        } else if (option == QStringLiteral("--version")) {
            std::printf("velt-orn-cli %s\n", applicationVersion().toUtf8().constData());
            return 0;
        } else {
            return printUsage();
        }
    }
    // --yes is also accepted anywhere after the command word.
    if (words.removeAll(QStringLiteral("--yes")) > 0) {
        answerYes = true;
    }
    if (words.isEmpty()) {
        return printUsage();
    }

    // "COMMAND --help" asks for the usage too.
    if (words.size() == 2 && isHelp(words.at(1))) {
        return printHelp();
    }

    CliOperator op(answerYes);
    const QString commandName = words.takeFirst();
    // Only a command the usage, the manual and the completion describe runs.
    if (!commandNames().contains(commandName)) {
        return printUsage();
    }
    for (const Command& command : kCommands) {
        if (commandName == QLatin1String(command.name)) {
            bool settingsAccepted = false;
            // Settings are loaded only once a command matches, so help and the listings never read
            // the file.
            Settings settings = loadSettings(settingsPath, op, &settingsAccepted);
            if (!settingsAccepted) {
                return 1; // a command run with other settings than the file asked for could do harm
            }
            CliContext context{std::move(settings), op, readHistorySettings(settingsPath),
                               readNetworkPortSettings(settingsPath)};
            // The network delay is applied before the command runs.
            context.networkLines->setDelayMs(context.network.delayMs);
            if (const QString warning = exposedPasswordWarning(settingsPath, context.history); !warning.isEmpty()) {
                op.showMessage(warning, QStringLiteral("Журнал"), MessageIcon::Warning);
            }
            const int status = command.run(context, words);
            // Only a success is changed when the run was not recorded; failure statuses pass
            // through unchanged.
            return status == 0 && context.runNotRecorded ? kExitNotRecorded : status;
        }
    }
    return printUsage();
}
