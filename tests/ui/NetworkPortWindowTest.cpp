// Network ports in the window: listed after the local ports, a port named
// by the settings file offered, and one added from the window kept in the
// file.
#include "WindowFixture.h"

#include "link/NetworkPortSettings.h"

#include <QComboBox>
#include <QListWidget>

namespace velt::test {
namespace {

class NetworkPortWindowTest : public WindowFixture {
protected:
    QStringList entries(const char* combo) const
    {
        QStringList out;
        const auto* box = find<QComboBox>(combo);
        for (int i = 0; box != nullptr && i < box->count(); ++i) {
            out.append(box->itemText(i));
        }
        return out;
    }
    QStringList searchEntries() const
    {
        QStringList out;
        const auto* list = find<QListWidget>("clbPortSearchList");
        for (int i = 0; list != nullptr && i < list->count(); ++i) {
            out.append(list->item(i)->text());
        }
        return out;
    }
};

TEST_F(NetworkPortWindowTest, ListsAndAddsNetworkPorts)
{
    writeSettings("[Connection]\r\nPort=/dev/ttyVELTA\r\nPortKALM=rfc2217://kalm-box:4003\r\n"
                  "ExtraPorts=/dev/ttyVELTA;/dev/ttyVELTB\r\n"
                  "NetworkPorts=tcp://bench-2:4002;rfc2217://bench-1:4001\r\n");
    MainWindow& window = open();
    const QStringList network{QStringLiteral("tcp://bench-2:4002"), QStringLiteral("rfc2217://bench-1:4001"),
                              QStringLiteral("rfc2217://kalm-box:4003")};
    for (const QStringList& list : {entries("cbPORTI"), entries("cbPORTIKALM"), searchEntries()}) {
        ASSERT_GE(list.size(), 5);
        EXPECT_EQ(list.mid(list.size() - 3), network);
        EXPECT_LT(list.indexOf(QStringLiteral("/dev/ttyVELTB")), list.size() - 3);
    }
    EXPECT_EQ(find<QComboBox>("cbPORTIKALM")->currentText(), QStringLiteral("rfc2217://kalm-box:4003"));

    // A name that is no network port is refused with a message; a good one
    // joins every list, becomes the device's port and stays in the file.
    EXPECT_FALSE(window.addNetworkPort(QStringLiteral("rfc2217://no-port")));
    ASSERT_EQ(op_.messages().size(), 1);
    EXPECT_EQ(op_.messages().first().caption, QStringLiteral("Сетевой порт"));
    EXPECT_TRUE(window.addNetworkPort(QStringLiteral(" tcp://10.0.0.9:4001 ")));
    EXPECT_EQ(op_.messages().size(), 1);
    const QString added = QStringLiteral("tcp://10.0.0.9:4001");
    EXPECT_EQ(entries("cbPORTI").last(), added);
    EXPECT_EQ(entries("cbPORTIKALM").last(), added);
    EXPECT_EQ(searchEntries().last(), added);
    EXPECT_EQ(find<QListWidget>("clbPortSearchList")->item(searchEntries().size() - 1)->checkState(), Qt::Checked);
    EXPECT_EQ(find<QComboBox>("cbPORTI")->currentText(), added);
    EXPECT_EQ(readNetworkPortSettings(settingsPath_).ports,
              (QStringList{QStringLiteral("tcp://bench-2:4002"), QStringLiteral("rfc2217://bench-1:4001"), added}));

    // Closing writes the chosen network port as the device's port.
    closeWindow();
    QFile file(settingsPath_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Port=tcp://10.0.0.9:4001"));
}

} // namespace
} // namespace velt::test
