// The usage, the manual pages and the bash completion come from the one
// command table of the program: every command and option it lists is in each
// of them, and the completion offers what the program takes.
#include "support/SimulatorProcess.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using velt::test::CliRun;
using velt::test::runCli;

namespace {

// Checks that the usage text, the English and Russian manual pages built into
// VELT_PACKAGING_BUILD_DIR and the bash completion script agree with what the CLI itself lists
// through --list-commands and --list-options. readText loads a page as UTF-8 and returns an empty
// string when the file cannot be opened, which the test then turns into a failure; listed runs the
// CLI, expects exit 0 and splits its output into non-empty lines; roff escapes hyphens the way
// roff source writes them. complete sources the real completion function under bash with stub
// helpers and returns what it offers, one word per line.
QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QStringList listed(const QStringList& arguments)
{
    const CliRun run = runCli(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Skipping empty parts drops the trailing newline, so a two-line output gives a two-item list.
    return run.out.split(u'\n', Qt::SkipEmptyParts);
}

// What roff source shows as a hyphen.
QString roff(QString text)
{
    // text is taken by value, so the caller's string is untouched; "page-write" becomes
    // "page\-write".
    return text.replace(u'-', QStringLiteral("\\-"));
}

// page is a path under the packaging build folder; heading starts the generated command section
// inside it.
struct Manual {
    const char* page;
    const char* heading;
};

TEST(CliCommandDocs, UsageAndManualPagesNameEveryCommandAndOption)
{
    const QStringList commands = listed({QStringLiteral("--list-commands")});
    // A spot check of known commands, so an empty --list-commands cannot pass the loops below
    // vacuously.
    for (const char* expected : {"ports", "memory-read", "page-write", "verify", "history", "certificate"}) {
        EXPECT_TRUE(commands.contains(QLatin1String(expected))) << expected;
    }
    const CliRun help = runCli({QStringLiteral("--help")});
    // The same section is checked in both languages, each found by its own heading.
    const Manual manuals[] = {{"velt-orn-cli.1", ".SH COMMANDS"}, {"ru/velt-orn-cli.1", ".SH КОМАНДЫ"}};
    for (const Manual& manual : manuals) {
        const QString page = readText(QStringLiteral(VELT_PACKAGING_BUILD_DIR "/") + QLatin1String(manual.page));
        ASSERT_FALSE(page.isEmpty()) << manual.page;
        // The placeholder left in the page would mean the command table was never substituted at
        // build time.
        EXPECT_FALSE(page.contains(QStringLiteral("@VELT_CLI_COMMANDS@"))) << manual.page;
        // The generated section: from its heading to the next one.
        const qsizetype start = page.indexOf(QString::fromUtf8(manual.heading));
        ASSERT_GE(start, 0) << manual.page;
        // The section runs to the next "\n.SH "; when none follows, indexOf gives -1, the length
        // comes out negative and mid returns the rest of the page.
        const QString section = page.mid(start, page.indexOf(QStringLiteral("\n.SH "), start + 1) - start);
        for (const QString& command : commands) {
            // Each command must open a bold entry, written as .B followed by a quote and the
            // escaped name.
            EXPECT_TRUE(section.contains(QStringLiteral(".B \"") + roff(command))) << manual.page << ": " << command.toStdString();
            // In the usage text each command starts an indented line, two spaces after a newline.
            EXPECT_TRUE(help.out.contains(QStringLiteral("\n  ") + command)) << command.toStdString();
            // Every word --list-options prints for the command must appear in both the manual
            // section and the usage text.
            for (const QString& word : listed({QStringLiteral("--list-options"), command})) {
                EXPECT_TRUE(section.contains(roff(word))) << manual.page << ": " << command.toStdString() << " "
                                                          << word.toStdString();
                EXPECT_TRUE(help.out.contains(word)) << command.toStdString() << " " << word.toStdString();
            }
        }
    }
    // What the hand-written parts tell of.
    const QString cli = readText(QStringLiteral(VELT_PACKAGING_BUILD_DIR "/velt-orn-cli.1"));
    // These strings are already in roff form, hyphens escaped, as they appear in the hand-written
    // part of the page.
    for (const char* told : {"history show", "history push", "certificate", "\\-\\-no\\-coef07", "\\-\\-bad\\-reading",
                             ":unplugged", "history.sqlite"}) {
        EXPECT_TRUE(cli.contains(QString::fromUtf8(told))) << told;
    }
    // The manual pages of the window program, in both languages, must mention the history and
    // certificate features.
    for (const char* page : {"velt-orn.1", "ru/velt-orn.1"}) {
        const QString window = readText(QStringLiteral(VELT_PACKAGING_BUILD_DIR "/") + QLatin1String(page));
        EXPECT_TRUE(window.contains(QStringLiteral("Журнал"))) << page;
        EXPECT_TRUE(window.contains(QStringLiteral("Сертификат"))) << page;
    }
}

// The completion script run as bash runs it on TAB, with stand-ins for the
// helpers of the bash-completion package.
QStringList complete(const QStringList& typed)
{
    // _init_completion and _filedir stand in for the bash-completion helpers; after shift, $@
    // holds the program path followed by the typed words, and COMP_CWORD points at the last one.
    // Typing {"hi"} gives COMP_WORDS=(program, hi), COMP_CWORD=1, cur="hi".
    QString script = QStringLiteral(
        "_init_completion() { words=(\"${COMP_WORDS[@]}\"); cword=$COMP_CWORD; cur=${COMP_WORDS[COMP_CWORD]};"
        " prev=${COMP_WORDS[COMP_CWORD-1]}; }\n"
        "_filedir() { :; }\n"
        "source \"$1\"\n"
        "shift\n"
        "COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1))\n"
        "_velt_orn_cli\n"
        "printf '%s\\n' \"${COMPREPLY[@]}\"\n");
    QProcess bash;
    // "bash" fills $0, the completion file becomes $1, and VELT_CLI_PATH becomes the first
    // completion word, as the command name would be.
    bash.start(QStringLiteral("bash"), QStringList{QStringLiteral("-c"), script, QStringLiteral("bash"),
                                                   QStringLiteral(VELT_PACKAGING_SOURCE_DIR "/velt-orn-cli.bash-completion"),
                                                   QStringLiteral(VELT_CLI_PATH)} +
                                           typed);
    // Allows the script a minute before counting it as hung.
    EXPECT_TRUE(bash.waitForFinished(60000));
    EXPECT_EQ(bash.exitCode(), 0) << bash.readAllStandardError().toStdString();
    // Empty lines are dropped, so an empty COMPREPLY gives an empty list.
    return QString::fromUtf8(bash.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(CliCommandDocs, CompletionOffersWhatTheProgramTakes)
{
    const QStringList commands = listed({QStringLiteral("--list-commands")});
    // An empty word after the program name must offer every command, in the same order as
    // --list-commands.
    EXPECT_EQ(complete({QString()}), commands);

    struct Case {
        QStringList typed;
        QStringList offered;
    };
    // Each case gives the typed words, the last being the one under completion, and the exact list
    // offered; an empty last word asks for everything that fits there.
    const Case cases[] = {
        {{QStringLiteral("hi")}, {QStringLiteral("history")}},
        {{QStringLiteral("ce")}, {QStringLiteral("certificate")}},
        {{QStringLiteral("verify"), QStringLiteral("--no-c")}, {QStringLiteral("--no-coef07")}},
        {{QStringLiteral("accept"), QStringLiteral("--coe")}, {QStringLiteral("--coef07")}},
        {{QStringLiteral("simulate"), QStringLiteral("--bad")}, {QStringLiteral("--bad-reading")}},
        {{QStringLiteral("history"), QString()}, {QStringLiteral("show"), QStringLiteral("push")}},
        {{QStringLiteral("history"), QStringLiteral("--format"), QString()},
         {QStringLiteral("table"), QStringLiteral("csv"), QStringLiteral("json")}},
        {{QStringLiteral("calibrate"), QString()}, {QStringLiteral("adc"), QStringLiteral("dac"), QStringLiteral("all")}},
        {{QStringLiteral("--he")}, {QStringLiteral("--help")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(complete(c.typed), c.offered) << c.typed.join(u' ').toStdString();
    }
    // Every option of every command is offered after its "--".
    for (const QString& command : commands) {
        // A bare "--" as the word being completed asks for every option of the command.
        const QStringList offered = complete({command, QStringLiteral("--")});
        for (const QString& word : listed({QStringLiteral("--list-options"), command})) {
            // Words listed without "--", such as the actions of a command, are not options and are
            // left out of this check.
            if (word.startsWith(QLatin1String("--"))) {
                EXPECT_TRUE(offered.contains(word)) << command.toStdString() << " " << word.toStdString();
            }
        }
    }
}

} // namespace
