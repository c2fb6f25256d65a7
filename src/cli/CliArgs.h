#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace velt {

constexpr int kUsageExit = 64;

// Command-line words after the global options, consumed left to right.
class CliArgs {
public:
    explicit CliArgs(QStringList words) : words_(std::move(words)) {}

    bool atEnd() const { return words_.isEmpty(); }
    QString peek() const { return words_.isEmpty() ? QString() : words_.first(); }
    QString take() { return words_.isEmpty() ? QString() : words_.takeFirst(); }

    // Takes the value after an option; nothing when it is missing.
    std::optional<QString> takeValue()
    {
        if (words_.isEmpty() || words_.first().startsWith(QStringLiteral("--"))) {
            return std::nullopt;
        }
        return words_.takeFirst();
    }

private:
    QStringList words_;
};

// Prints the usage to stderr and returns the usage exit status.
int printUsage();

} // namespace velt
