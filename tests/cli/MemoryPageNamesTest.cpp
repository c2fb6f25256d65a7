// memory-read and page-read name every control alike: what the whole read
// prints under a page's heading is what page-read prints for that page, name
// by name and value by value, and page-write takes those names back.
#include "support/SimulatorProcess.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

using velt::test::CliRun;
using velt::test::runCli;
using velt::test::SimulatorProcess;

namespace {

// One page as memory-read printed it. The heading is the bracket text with the brackets stripped.
// The values map is sorted by name, so order keeps the names in the order they were printed.
struct Section {
    QString heading; // the page-read arguments, "params --channel 1"
    QMap<QString, QString> values;
    QStringList order;
};

// Splits each "name=value" line at its first '=', so "a=b=c" gives "a" with the value "b=c". Lines
// with no '=', or with '=' first, are skipped silently. A repeated name keeps its last value in
// the map but appears twice in order. Only the names go to order, and only when order is given.
QMap<QString, QString> valuesOf(const QStringList& lines, QStringList* order = nullptr)
{
    QMap<QString, QString> values;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0) {
            values.insert(line.left(eq), line.mid(eq + 1));
            if (order != nullptr) {
                order->append(line.left(eq));
            }
        }
    }
    return values;
}

// Splits memory-read's output at its "[page arguments]" lines; a control
// line before the first heading fails the test.
QList<Section> sectionsOf(const QString& text)
{
    QList<Section> sections;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        // A heading is any line that both starts with '[' and ends with ']'. "[params --channel
        // 1]" becomes the heading "params --channel 1", and the control lines after it belong to
        // it.
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections.append(Section{line.mid(1, line.size() - 2), {}, {}});
            continue;
        }
        if (sections.isEmpty()) {
            ADD_FAILURE() << "a control before any page heading: " << line.toStdString();
            continue;
        }
        // The EXPECT reports a line without a name before '=' but lets parsing go on, so one bad
        // line does not hide the checks on the rest.
        const qsizetype eq = line.indexOf(u'=');
        EXPECT_GT(eq, 0) << line.toStdString();
        Section& section = sections.last();
        // Each name may appear once per heading. A second one is reported, then overwrites the map
        // value, while order gets a second entry.
        EXPECT_FALSE(section.values.contains(line.left(eq))) << "twice under one heading: " << line.toStdString();
        section.values.insert(line.left(eq), line.mid(eq + 1));
        section.order.append(line.left(eq));
    }
    return sections;
}

// gtest builds a new fixture for each test, so every test has its own temporary folder, settings
// file and simulator process. The settings file is written before the simulator starts, because
// the simulator is given its path.
class CliMemoryPageNamesTest : public ::testing::Test {
protected:
    CliMemoryPageNamesTest()
    {
        {
            QFile file(settings);
            if (file.open(QIODevice::WriteOnly)) {
                file.write("[Connection]\r\nDeviceTypeVELT4Chanel=42\r\nDeviceTypeVELT2Chanel=49\r\n"
                           "DeviceTypeVELT1Chanel=50\r\n");
            }
        }
        // Every kind, and the four-channel converter's "41" variant.
        simulator = std::make_unique<SimulatorProcess>(
            QStringList{QStringLiteral("0:1:9600"), QStringLiteral("1:2:9600"), QStringLiteral("41:3:9600"),
                        QStringLiteral("2:4:9600"), QStringLiteral("3:5:9600"), QStringLiteral("4:6:9600")},
            settings);
    }

    // Puts the fixture's settings, the simulator's link as the port and the numeric address before
    // the command's own arguments, which are appended last.
    CliRun run(const QString& command, int address, const QStringList& more = {})
    {
        return runCli(QStringList{QStringLiteral("--settings"), settings, command, QStringLiteral("--port"),
                                  simulator->link(), QStringLiteral("--address"), QString::number(address)} +
                      more);
    }

    // dir must be declared before settings, because members are initialized in declaration order
    // and settings calls dir.filePath. Reverse destruction stops the simulator before the folder
    // is removed.
    QTemporaryDir dir;
    QString settings = dir.filePath(QStringLiteral("VELT_ORN.ini"));
    std::unique_ptr<SimulatorProcess> simulator;
};

TEST_F(CliMemoryPageNamesTest, EveryPageOfTheWholeReadIsWhatPageReadPrints)
{
    ASSERT_TRUE(simulator->ready());
    struct Device {
        int address;
        const char* what;
        QStringList mustHave; // headings every device of the kind has
    };
    // mustHave is a minimum: a device may print more headings than those listed, and every printed
    // heading is compared below anyway.
    const Device devices[] = {
        {1, "two-channel", {"header", "params --channel 1", "params --channel 2"}},
        {2, "four-channel", {"header", "params --channel 4", "indication"}},
        {3, "four-channel 41", {"header", "params --channel 4", "indication"}},
        {4, "one-channel", {"header", "params --channel 1", "other"}},
        {5, "indicator", {"header", "params --channel 1", "other"}},
        {6, "one input, two outputs", {"header", "params --input 1 --output 1", "relays", "other"}},
    };
    for (const Device& device : devices) {
        SCOPED_TRACE(device.what);
        const CliRun whole = run(QStringLiteral("memory-read"), device.address);
        ASSERT_EQ(whole.exitCode, 0) << whole.err.toStdString();
        const QList<Section> sections = sectionsOf(whole.out);
        QStringList headings;
        for (const Section& section : sections) {
            headings.append(section.heading);
        }
        for (const QString& heading : device.mustHave) {
            EXPECT_TRUE(headings.contains(heading)) << heading.toStdString() << " not in "
                                                    << headings.join(u'|').toStdString();
        }
        // removeDuplicates returns how many entries it removed, so zero means no heading was
        // printed twice.
        EXPECT_EQ(headings.removeDuplicates(), 0);

        for (const Section& section : sections) {
            SCOPED_TRACE(section.heading.toStdString());
            // The heading is passed back word by word as page-read's arguments, so "params --input
            // 1 --output 1" becomes four arguments.
            const QStringList pageArguments = section.heading.split(u' ');
            const CliRun page = run(QStringLiteral("page-read"), device.address, pageArguments);
            ASSERT_EQ(page.exitCode, 0) << page.err.toStdString();
            QStringList pageOrder;
            const QMap<QString, QString> pageValues = valuesOf(page.out.split(u'\n', Qt::SkipEmptyParts), &pageOrder);
            // An empty page would pass both loops below without checking anything, hence this
            // check.
            EXPECT_FALSE(pageValues.isEmpty());
            // Name by name and value by value, both ways.
            for (auto it = section.values.cbegin(); it != section.values.cend(); ++it) {
                // The fallback text is one no control prints. A name missing from page-read then
                // fails as a visible mismatch instead of as an empty string, which could equal an
                // empty printed value.
                EXPECT_EQ(pageValues.value(it.key(), QStringLiteral("<not printed by page-read>")), it.value())
                    << it.key().toStdString();
            }
            // This is the reverse direction. Only the names are checked here, because the values
            // of shared names were already compared above.
            for (auto it = pageValues.cbegin(); it != pageValues.cend(); ++it) {
                EXPECT_TRUE(section.values.contains(it.key())) << "memory-read lacks " << it.key().toStdString();
            }
        }
    }
}

// A script reads a page with memory-read and writes one of its values back
// with page-write under the same name: the write takes it.
TEST_F(CliMemoryPageNamesTest, PageWriteTakesTheNamesOfTheWholeRead)
{
    ASSERT_TRUE(simulator->ready());
    struct Case {
        int address;
        const char* heading;
        const char* name;
        const char* value;
    };
    // The value is given as the page prints it, because the check after the write compares text.
    // For example, "-5" must read back as "-5".
    const Case cases[] = {
        {6, "params --input 1 --output 1", "edInputMax", "75"},
        {6, "params --input 1 --output 1", "edNumUsred", "3"},
        {3, "indication", "edIndicationTime", "7"},
        {1, "params --channel 2", "edInputMin2", "-5"},
    };
    for (const Case& c : cases) {
        const QString heading = QString::fromLatin1(c.heading);
        const QString name = QString::fromLatin1(c.name);
        SCOPED_TRACE(heading.toStdString() + " " + c.name);
        // The exit code is not checked here: a failed read yields no sections, and the ASSERT
        // below fails on that.
        QList<Section> sections = sectionsOf(run(QStringLiteral("memory-read"), c.address).out);
        const auto section = std::find_if(sections.cbegin(), sections.cend(),
                                          [&](const Section& s) { return s.heading == heading; });
        ASSERT_NE(section, sections.cend());
        ASSERT_TRUE(section->values.contains(name));

        // The page's arguments followed by one "name=value" pair, in the form page-write takes.
        const CliRun written = run(QStringLiteral("page-write"), c.address,
                                   heading.split(u' ') + QStringList{name + u'=' + QLatin1String(c.value)});
        ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
        // The value is read back through memory-read, not page-read, so the check ties the write
        // to the whole read's names.
        sections = sectionsOf(run(QStringLiteral("memory-read"), c.address).out);
        const auto after = std::find_if(sections.cbegin(), sections.cend(),
                                        [&](const Section& s) { return s.heading == heading; });
        ASSERT_NE(after, sections.cend());
        EXPECT_EQ(after->values.value(name), QLatin1String(c.value));
    }
}

} // namespace
