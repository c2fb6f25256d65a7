/*
 * Splits a command's words into valued options, flags and positional words, reads option values
 * back out of the result, and turns a typed or default speed into an index of a speed list. Each
 * rejection comes back as an empty optional so that the caller prints the usage.
 */
#include "cli/CliArgs.h"

#include <cstdio>

namespace velt {

QStringList CommandOptions::all(const QString& name) const
{
    QStringList out;
    for (const auto& [option, text] : values) {
        if (option == name) {
            out.append(text);
        }
    }
    return out;
}

std::optional<QString> CommandOptions::value(const QString& name) const
{
    const QStringList given = all(name);
    // The last value given wins: "--port a --port b" gives "b".
    return given.isEmpty() ? std::nullopt : std::optional<QString>(given.last());
}

std::optional<CommandOptions> parseCommandOptions(const QStringList& words, const QStringList& valued,
                                                  const QStringList& flags, int maxPositional)
{
    CommandOptions options;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& word = words.at(i);
        if (valued.contains(word)) {
            // A value that starts with "--" counts as missing, so "--port --speed 9600" is
            // refused. A flag given twice collapses in the set.
            if (i + 1 >= words.size() || words.at(i + 1).startsWith(QStringLiteral("--"))) {
                return std::nullopt;
            }
            options.values.append({word, words.at(++i)});
        } else if (flags.contains(word)) {
            options.flags.insert(word);
        } else if (!word.startsWith(QStringLiteral("--")) && options.positional.size() < maxPositional) {
            options.positional.append(word);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

std::optional<int> speedIndexOf(const std::optional<QString>& given, int defaultBaud, const QStringList& list)
{
    // The default baud is turned into text so that both paths search the list's texts alike; for
    // example, 9600 looks for "9600".
    const QString text = given.value_or(QString::number(defaultBaud));
    const qsizetype index = list.indexOf(text);
    if (index < 0) {
        std::fprintf(stderr, "speed %s is not in the speed list\n", text.toUtf8().constData());
        return std::nullopt;
    }
    return static_cast<int>(index);
}

} // namespace velt
