// The system's serial ports are listed after the window is shown, on a
// thread of their own, and join the port lists between operations.
#include "WindowFixture.h"

#include "shell/SettingsFile.h"
#include "ui/PortListing.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QListWidget>

#include <atomic>

namespace velt::test {
namespace {

class PortListingWindowTest : public WindowFixture {
protected:
    // The system's ports as the fake lister reports them; every call counted.
    MainWindow& openWithSystemPorts(const QStringList& arguments = {})
    {
        MainWindow& window = open(arguments);
        listing(window).setLister([this] {
            ++listings_;
            return QList<SystemPort>{{QStringLiteral("ttyUSB0"), QStringLiteral("/dev/ttyUSB0")},
                                     {QStringLiteral("ttyS1"), QStringLiteral("/dev/ttyS1")}};
        });
        return window;
    }

    // Runs the event loop until the condition holds (at most 5 s).
    template <class Condition> bool waitFor(Condition condition)
    {
        QElapsedTimer clock;
        clock.start();
        while (!condition() && clock.elapsed() < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return condition();
    }

    static PortListing& listing(MainWindow& window)
    {
        auto* found = window.findChild<PortListing*>();
        EXPECT_NE(found, nullptr);
        return *found;
    }

    QStringList entries(const char* combo)
    {
        QStringList list;
        auto* box = find<QComboBox>(combo);
        for (int i = 0; i < box->count(); ++i) {
            list.append(box->itemText(i));
        }
        return list;
    }

    QStringList searchEntries(Qt::CheckState state)
    {
        QStringList list;
        auto* search = find<QListWidget>("clbPortSearchList");
        for (int i = 0; i < search->count(); ++i) {
            if (search->item(i)->checkState() == state) {
                list.append(search->item(i)->text());
            }
        }
        return list;
    }

    std::atomic<int> listings_{0};
};

// The window is built without asking the system; once shown, the system's
// ports join the lists in order, the stored port that only the system knows
// is chosen, and the exchanges keep their port while its index moves.
TEST_F(PortListingWindowTest, SystemPortsJoinTheListsOnceTheWindowIsShown)
{
    writeSettings("[Connection]\r\nPort=ttyUSB0\r\nPortKALM=ttyX9\r\nExtraPorts=ttyX9\r\n");
    MainWindow& window = openWithSystemPorts();
    EXPECT_EQ(listings_, 0);
    EXPECT_EQ(entries("cbPORTI"), QStringList{QStringLiteral("ttyX9")});
    window.session().selectedPortIndex = 0; // connected on ttyX9

    window.show();
    ASSERT_TRUE(waitFor([&] { return listing(window).listed(); }));
    EXPECT_EQ(listings_, 1);
    const QStringList all{QStringLiteral("ttyS1"), QStringLiteral("ttyUSB0"), QStringLiteral("ttyX9")};
    EXPECT_EQ(entries("cbPORTI"), all);
    EXPECT_EQ(entries("cbPORTIKALM"), all);
    EXPECT_EQ(window.session().portList, all);
    EXPECT_EQ(searchEntries(Qt::Checked), all);
    EXPECT_EQ(find<QComboBox>("cbPORTI")->currentText(), QStringLiteral("ttyUSB0"));
    EXPECT_EQ(find<QComboBox>("cbPORTIKALM")->currentText(), QStringLiteral("ttyX9"));
    EXPECT_EQ(window.session().selectedPortIndex, 2);
    EXPECT_EQ(window.session().currentPort(), QStringLiteral("ttyX9"));
}

// Work in progress reads the list and its indexes: the ports wait until it
// has ended. What the person unchecked for the search stays unchecked, and
// a new port is not searched when not every port was.
TEST_F(PortListingWindowTest, PortsWaitForTheWorkInProgressAndKeepTheChoices)
{
    MainWindow& window = openWithSystemPorts();
    find<QListWidget>("clbPortSearchList")->item(1)->setCheckState(Qt::Unchecked);
    find<QComboBox>("cbPORTI")->setCurrentIndex(1); // the person's choice
    window.session().searchRunning = true;

    window.show();
    ASSERT_TRUE(waitFor([&] { return listings_ == 1; }));
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 600) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_FALSE(listing(window).listed());
    EXPECT_EQ(entries("cbPORTI"), (QStringList{QLatin1String(kPortA), QLatin1String(kPortB)}));

    window.session().searchRunning = false;
    ASSERT_TRUE(waitFor([&] { return listing(window).listed(); }));
    EXPECT_EQ(entries("cbPORTI").size(), 4);
    EXPECT_EQ(find<QComboBox>("cbPORTI")->currentText(), QLatin1String(kPortB));
    EXPECT_EQ(searchEntries(Qt::Checked), QStringList{QLatin1String(kPortA)});
    EXPECT_EQ(searchEntries(Qt::Unchecked),
              (QStringList{QLatin1String(kPortB), QStringLiteral("ttyS1"), QStringLiteral("ttyUSB0")}));
}

// A stored port that is not listed yet may be one of the system's: closed
// before the listing, the window keeps it unless the person chose another;
// after the listing it writes what it shows.
TEST_F(PortListingWindowTest, StoredPortSurvivesAWindowClosedBeforeTheListing)
{
    const struct {
        const char* name;
        bool shown;
        bool chosen;
        const char* saved;
    } cases[] = {
        {"closed before the listing", false, false, "ttyACM7"},
        {"closed before the listing, another port chosen", false, true, kPortB},
        {"closed after the listing", true, false, kPortA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeSettings("[Connection]\r\nPort=ttyACM7\r\nExtraPorts=/dev/ttyVELTA;/dev/ttyVELTB\r\n");
        MainWindow& window = openWithSystemPorts();
        if (c.chosen) {
            find<QComboBox>("cbPORTI")->setCurrentIndex(1);
        }
        if (c.shown) {
            window.show();
            ASSERT_TRUE(waitFor([&] { return listing(window).listed(); }));
        }
        closeWindow();
        ScriptedOperator reader;
        EXPECT_EQ(loadSettings(settingsPath_, reader).port, QString::fromLatin1(c.saved));
    }
}

} // namespace
} // namespace velt::test
