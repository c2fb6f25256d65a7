/*
 * Pins the behaviour of IniFile, which parses raw settings bytes into sections and keys, answers
 * value and sectionLines lookups, changes keys with setValue and renders the text again with
 * toBytes, with load and save for files on disk. Lookups ignore the letter case of section and key
 * names, and a section that appears twice is read from its first appearance only. An unchanged
 * parse renders back every byte. An edit rewrites only the lines of the keys it sets, and new
 * keys, new sections and their line endings follow the file's own layout.
 */
#include "shell/IniFile.h"

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace velt {
namespace {

// Holds every kind of line the reader meets: a comment, a key before any section, padded and
// quoted values, a line without '=', stray non-ASCII bytes, an empty value, the same section again
// in another letter case, a padded section header, values holding '=', blank lines and a last line
// with no line ending.
const QByteArray kSample = "; settings\r\n"
                           "orphan=before any section\r\n"
                           "[Connection]\r\n"
                           "Port = COM3 \r\n"
                           "speed=19200\r\n"
                           "Quoted=\"  spaced  \"\r\n"
                           "Single='x'\r\n"
                           "broken line without equals\r\n"
                           "\x98\xFF garbage\r\n"
                           "Empty=\r\n"
                           "[connection]\r\n"
                           "Port=COM9\r\n"
                           "Extra=second\r\n"
                           "[Precision]\r\n"
                           "\xD1oef07=0\r\n"
                           "[ Spaced Section ]\r\n"
                           "Key=a=b\r\n"
                           "[ExtraUnits]\r\n"
                           "; comment=1\r\n"
                           "psi = 0.145\r\n"
                           "\r\n"
                           "junk\r\n"
                           "a=b=2\r\n"
                           "\tkgf\t=\tabc";

TEST(IniFile, ReadsValuesAsTheProfileRulesSay)
{
    const IniFile ini(kSample);
    // expected is nullopt where the key must be absent, and an empty QString where the key exists
    // with nothing after '=', so the two cases stay apart.
    const struct {
        const char* section;
        QString key;
        std::optional<QString> expected;
    } cases[] = {
        {"Connection", "Port", QStringLiteral("COM3")},
        {"CONNECTION", "SPEED", QStringLiteral("19200")},
        {"Connection", "Quoted", QStringLiteral("  spaced  ")},
        {"Connection", "Single", QStringLiteral("x")},
        {"Connection", "Empty", QString()},
        {"Connection", "orphan", std::nullopt}, // line before any section
        {"Connection", "Extra", std::nullopt},  // a repeated section is not read
        {"Connection", "broken line without equals", std::nullopt},
        {"Precision", QStringLiteral("Сoef07"), QStringLiteral("0")},
        {"Precision", QStringLiteral("сOEF07"), QStringLiteral("0")}, // Cyrillic letter case aside
        {"Precision", QStringLiteral("Coef07"), std::nullopt},        // Latin C is another key
        {"Spaced Section", "key", QStringLiteral("a=b")},
        {"Missing", "Port", std::nullopt},
    };
    // All rows run in one test, so the streamed section and key name the row that fails.
    for (const auto& c : cases) {
        EXPECT_EQ(ini.value(c.section, c.key), c.expected) << c.section << " / " << c.key.toStdString();
    }
}

TEST(IniFile, SectionLinesAreEveryLineButBlanksAndCommentsInFileOrder)
{
    const IniFile ini(kSample);
    // Spaces and tabs around '=' are dropped, so 'psi = 0.145' becomes 'psi=0.145' and
    // '\tkgf\t=\tabc' becomes 'kgf=abc'. A line without '=' and a line with two '=' come back
    // whole, and the comment and the blank line are left out. The section name matches regardless
    // of case.
    EXPECT_EQ(ini.sectionLines("extraunits"), QStringList({QStringLiteral("psi=0.145"), QStringLiteral("junk"),
                                                           QStringLiteral("a=b=2"), QStringLiteral("kgf=abc")}));
    EXPECT_TRUE(ini.sectionLines("Missing").isEmpty());
}

TEST(IniFile, UnchangedFileIsReproducedByteForByte)
{
    // A fixed seed gives the same 50 random inputs on every run, so a failure can be repeated.
    std::mt19937 random(1251);
    // Bytes weighted towards the ones that give a file its structure.
    const QByteArray structural = "\r\n=[]; ";
    // Besides the sample: no bytes at all, line endings alone in mixed order, and lone CR and lone
    // LF endings with a last line that has none.
    QList<QByteArray> inputs{kSample, QByteArray(), "\n\r\r\n", "[A]\rk=1\n\rz"};
    for (int n = 0; n < 50; ++n) {
        QByteArray bytes;
        // Sizes run from 0 to 399, so some random inputs are empty.
        const int size = static_cast<int>(random() % 400);
        for (int i = 0; i < size; ++i) {
            const auto r = random();
            // For r = 12, 12 % 4 is 0, and 12 / 4 % 7 is 3, which picks ']'. For r = 13 the byte
            // is taken from bits 8 and up of r instead.
            bytes.append(r % 4 == 0 ? structural[static_cast<qsizetype>(r / 4 % structural.size())]
                                    : static_cast<char>(r >> 8));
        }
        inputs.append(bytes);
    }
    for (const QByteArray& input : inputs) {
        // Parsing and rendering with no edit in between must give back every byte, garbage and
        // mixed line endings included.
        EXPECT_EQ(IniFile(input).toBytes(), input);
    }
}

TEST(IniFile, WritingChangesOnlyTheKeysItSets)
{
    IniFile ini("; keep me\r\n"
                "[Connection]\r\n"
                "Port=COM5\r\n"
                "Custom = hand edited\r\n"
                "\x98 broken\r\n"
                "\r\n"
                "[Other]\r\n"
                "X=1\r\n"
                "[Measure]\r\n"
                "NumSignesToDisplay1=2");
    // Replacing a key rewrites only its line, as key=value without the file's spacing. The
    // hand-written Custom line and the broken line stay as they are.
    ini.setValue("Connection", "Port", "COM7");
    // A new key in an existing section goes after the section's last non-blank line, so it lands
    // before the blank line that separates the section from [Other].
    ini.setValue("Connection", "Speed", "19200");
    // The last line of [Measure] has no line ending. Adding a key after it first ends that line
    // with CRLF.
    ini.setValue("Measure", "NumSignesToDisplay2", "5");
    // A section that does not exist yet is appended at the end of the file.
    ini.setValue("Interface", "EnableMessages", "0");
    // The section and key are found regardless of case, and the rewritten line takes the spelling
    // passed here, 'x', not the file's 'X'.
    ini.setValue("other", "x", "2");

    EXPECT_EQ(ini.toBytes(), QByteArray("; keep me\r\n"
                                        "[Connection]\r\n"
                                        "Port=COM7\r\n"
                                        "Custom = hand edited\r\n"
                                        "\x98 broken\r\n"
                                        "Speed=19200\r\n"
                                        "\r\n"
                                        "[Other]\r\n"
                                        "x=2\r\n"
                                        "[Measure]\r\n"
                                        "NumSignesToDisplay1=2\r\n"
                                        "NumSignesToDisplay2=5\r\n"
                                        "[Interface]\r\n"
                                        "EnableMessages=0\r\n"));
}

TEST(IniFile, NewLinesFollowTheFileAndStayOnOneLine)
{
    const struct {
        QByteArray input;
        QByteArray expected;
    } cases[] = {
        {"", "[A]\r\nk=x  y\r\n"},
        {"[A]", "[A]\r\nk=x  y\r\n"},
        {"[A]\nold=1\n", "[A]\nold=1\nk=x  y\n"},
        {"[B]\nz=1", "[B]\nz=1\n[A]\nk=x  y\n"},
    };
    for (const auto& c : cases) {
        // A new line takes the file's own ending: LF when the file's lines end in LF, and CRLF
        // when the file has no line ending to follow, as for an empty file or a lone '[A]'.
        IniFile ini(c.input);
        // CR and LF in a value each become a space, so 'x\r\ny' is written as 'x  y' with two
        // spaces and cannot split the line.
        ini.setValue("A", "k", "x\r\ny");
        EXPECT_EQ(ini.toBytes(), c.expected);
        // Reading the written bytes again gives the two-space value under the same key.
        EXPECT_EQ(IniFile(ini.toBytes()).value("A", "k"), QStringLiteral("x  y"));
    }
}

TEST(IniFile, SavesAndLoadsFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("new.ini");

    bool ok = false;
    // A file that does not exist loads as an empty IniFile and still reports success.
    EXPECT_EQ(IniFile::load(path, &ok).toBytes(), QByteArray());
    EXPECT_TRUE(ok) << "a missing file reads as empty";

    IniFile ini;
    ini.setValue(QStringLiteral("Связь"), QStringLiteral("Порт"), QStringLiteral("№1"));
    // save creates the file, because nothing existed at the path before.
    ASSERT_TRUE(ini.save(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The saved bytes are compared whole, which fixes both the single-byte encoding of the
    // Cyrillic text and the CRLF endings.
    EXPECT_EQ(file.readAll(), QByteArray("[\xD1\xE2\xFF\xE7\xFC]\r\n\xCF\xEE\xF0\xF2=\xB9\x31\r\n"));
    // The load matches the section and key in another letter case, and this holds for Cyrillic
    // names as well.
    EXPECT_EQ(IniFile::load(path, &ok).value(QStringLiteral("связь"), QStringLiteral("ПОРТ")), QStringLiteral("№1"));

    // save fails rather than creating the missing folders.
    EXPECT_FALSE(ini.save(dir.filePath("no/such/folder/x.ini")));
    // Loading a folder path sets ok to false.
    IniFile::load(dir.path(), &ok);
    EXPECT_FALSE(ok) << "a folder is not a readable file";
}

} // namespace
} // namespace velt
