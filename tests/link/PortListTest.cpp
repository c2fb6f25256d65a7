// The port list: system ports, extra device paths, exact names, plain-text order.
#include "link/PortList.h"

#include <QSerialPortInfo>

#include <gtest/gtest.h>

#include <algorithm>

using namespace velt;

TEST(PortList, EachPortOnceByExactNameInPlainTextOrder)
{
    // Each system port is given as a name and a device path; the merged list shows the name, and
    // an extra matching either one adds nothing.
    const QList<SystemPort> system{{"ttyS0", "/dev/ttyS0"}, {"ttyUSB0", "/dev/ttyUSB0"}};
    const struct {
        const char* what;
        QList<SystemPort> system;
        QStringList extra;
        QStringList expected;
    } cases[] = {
        {"system ports alone", system, {}, {"ttyS0", "ttyUSB0"}},
        {"extra path of a system port", system, {"/dev/ttyUSB0"}, {"ttyS0", "ttyUSB0"}},
        {"extra name of a system port", system, {"ttyS0"}, {"ttyS0", "ttyUSB0"}},
        {"other letter case is another device", system, {"/dev/ttyusb0"}, {"/dev/ttyusb0", "ttyS0", "ttyUSB0"}},
        {"extras once each, empty ones dropped",
         {},
         {"/tmp/velt", "", "/tmp/VELT", "/tmp/velt"},
         {"/tmp/VELT", "/tmp/velt"}},
        {"COM10 before COM2", {{"COM2", "COM2"}}, {"COM10"}, {"COM10", "COM2"}},
    };
    // Comparison is by exact text: in the last case '1' sorts before '2', so COM10 comes ahead of
    // COM2.
    for (const auto& c : cases) {
        EXPECT_EQ(mergePortList(c.system, c.extra), c.expected) << c.what;
    }
}

TEST(PortList, SortedAsPlainText)
{
    // The result also holds this machine's ports, so only relative facts are checked: COM2 appears
    // once though passed twice, and the list equals its own std::sort order.
    const QStringList list = buildPortList({QStringLiteral("COM2"), QStringLiteral("COM10"), QStringLiteral("COM2")});
    EXPECT_EQ(list.count(QStringLiteral("COM2")), 1);
    EXPECT_LT(list.indexOf(QStringLiteral("COM10")), list.indexOf(QStringLiteral("COM2")));
    QStringList sorted = list;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(list, sorted);
}

TEST(PortList, ExtraPathOfAPortOnThisMachineIsListedOnce)
{
    const QList<QSerialPortInfo> ports = QSerialPortInfo::availablePorts();
    // The test depends on the machine's real serial ports, so there is nothing to check where none
    // exist.
    if (ports.isEmpty()) {
        GTEST_SKIP() << "this machine has no serial port";
    }
    const QStringList plain = buildPortList({});
    for (const QSerialPortInfo& port : ports) {
        // Passing a port's own device path as an extra must leave the list exactly as it is
        // without extras.
        EXPECT_EQ(buildPortList({port.systemLocation()}), plain) << port.systemLocation().toStdString();
    }
}
