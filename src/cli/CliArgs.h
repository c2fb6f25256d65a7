#pragma once

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace velt {

constexpr int kUsageExit = 64;

// The options of one command after its name, in the order given.
struct CommandOptions {
    QList<QPair<QString, QString>> values; // "--name", value
    QSet<QString> flags;
    QStringList positional;

    // Every value of a repeatable option, in order.
    QStringList all(const QString& name) const;
    // The last value of an option, if given.
    std::optional<QString> value(const QString& name) const;
    bool has(const QString& flag) const { return flags.contains(flag); }
};

// Splits the words into options that take a value, flags and at most
// maxPositional other words; nothing for an unknown option, a missing value
// or too many words (the caller prints the usage).
std::optional<CommandOptions> parseCommandOptions(const QStringList& words, const QStringList& valued,
                                                  const QStringList& flags, int maxPositional = 0);

// The index of a speed in a speed list: the given text, else the default
// speed; nothing (after a note on stderr) when it is not in the list.
std::optional<int> speedIndexOf(const std::optional<QString>& given, int defaultBaud, const QStringList& list);

// Prints the usage to stderr and returns the usage exit status.
int printUsage();
// Prints the usage to stdout (asked for with --help or -h); returns 0.
int printHelp();

} // namespace velt
