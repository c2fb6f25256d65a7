#pragma once

#include <QString>
#include <QStringList>
#include <span>

namespace velt {

// The one description of the command line: the usage, the manual pages'
// command sections and the shell completion are all made from it.
struct CommandDoc {
    const char* name;     // "memory-read", "history show"
    const char* synopsis; // what follows the name; "\n" starts a continued line
    const char* summary;  // English, "\n" between lines; empty: the next entry's summary covers it
    const char* summaryRu;
    const char* words; // words completed after the name ("adc dac all"), space-separated
};

std::span<const CommandDoc> commandDocs();

// The usage as --help prints it.
QString usageText();

// The top-level command names, in table order, each once.
QStringList commandNames();
// The options ("--port") and the words of a top-level command, from every
// entry of that command; empty for an unknown command.
QStringList commandOptions(const QString& command);
QStringList commandWords(const QString& command);

// The manual page's command section in roff, "en" or "ru".
QString manualCommands(const QString& language);

} // namespace velt
