// What the pages show belongs to the connected device: connecting another one
// takes every page back to its unread state, and the header write keeps the
// notes exactly as the device holds them.
#include "DemoWindowFixture.h"
#include "device/MemoryAccess.h"
#include "device/MemoryImage.h"
#include "ui/pages/ParametersPage.h"
#include "ui/widgets/PageControl.h"

#include <QPlainTextEdit>

using namespace velt;
using namespace velt::test;

namespace {

// Demonstration line addresses: 1 the two-channel converter, 4 the Т12-11,
// 6 the Т12-12.
const QString kTwoChannel = QStringLiteral("1");
const QString kOneChannel11 = QStringLiteral("4");
const QString kOneChannel12 = QStringLiteral("6");

class DeviceChangeWindowTest : public DemoWindowFixture {
protected:
    // The text of every edit and memo on every page but "Связь" (whose
    // address and port rightly follow the connection), by object name.
    QMap<QString, QString> shownTexts() const
    {
        QMap<QString, QString> texts;
        const QWidget* connection = window_->connectionPage();
        for (QLineEdit* edit : window_->PageControl1()->findChildren<QLineEdit*>()) {
            if (!edit->objectName().isEmpty() && !connection->isAncestorOf(edit)) {
                texts.insert(edit->objectName(), edit->text());
            }
        }
        for (QPlainTextEdit* memo : window_->PageControl1()->findChildren<QPlainTextEdit*>()) {
            if (!memo->objectName().isEmpty() && !connection->isAncestorOf(memo)) {
                texts.insert(memo->objectName(), memo->toPlainText());
            }
        }
        return texts;
    }

    static QStringList differing(const QMap<QString, QString>& a, const QMap<QString, QString>& b)
    {
        QStringList names;
        for (auto it = a.cbegin(); it != a.cend(); ++it) {
            if (b.value(it.key()) != it.value()) {
                names << it.key() + QStringLiteral("=") + b.value(it.key());
            }
        }
        return names;
    }

    // The notes block of a simulated device, sealed, holding text.
    static void putNotes(sim::SimDevice& device, const QByteArray& text)
    {
        QByteArray block(256, '\0');
        block.replace(0, text.size(), text);
        sealSegment(block, 0, block.size(), device.kind());
        device.writeMemory(SpaceNotes, 0, block);
    }
};

TEST_F(DeviceChangeWindowTest, ConnectingAnotherDeviceLeavesNothingOfThePreviousOneOnAnyPage)
{
    MainWindow& window = open({QStringLiteral("/mxa")});
    window.session().waitScale = 0;
    const QMap<QString, QString> unread = shownTexts();

    page().chbAutoEEPROMRead->setChecked(true);
    bool completed = false;
    ASSERT_TRUE(connectTo(kOneChannel11, &completed));
    ASSERT_TRUE(completed);
    // What a run and the readings leave on the other pages.
    window.windowOperator().setText(QStringLiteral("edRelError1ACP"), QStringLiteral("0,0123"));
    window.windowOperator().setJudged(QStringLiteral("edRelError1ACP"), false);
    window.windowOperator().appendLine(QStringLiteral("MemoOtchetPoverka"), QStringLiteral("[10:00:00]  4 мА"));
    window.windowOperator().setText(QStringLiteral("edCurrent1"), QStringLiteral("12,003"));
    const QMap<QString, QString> deviceA = shownTexts();
    const QStringList filled = differing(unread, deviceA);
    ASSERT_GE(filled.size(), 20) << filled.join(' ').toStdString();
    ASSERT_FALSE(deviceA.value(QStringLiteral("memNotes")).isEmpty());
    ASSERT_FALSE(deviceA.value(QStringLiteral("edInputMax1")).isEmpty());

    // Another device, without the automatic read: nothing is shown of either.
    page().chbAutoEEPROMRead->setChecked(false);
    ASSERT_TRUE(connectTo(kOneChannel12, &completed));
    ASSERT_TRUE(completed);
    EXPECT_EQ(differing(unread, shownTexts()), QStringList());
    EXPECT_EQ(find<QLineEdit>("edRelError1ACP")->styleSheet(),
              QStringLiteral("background: black; color: yellow; font-weight: bold"));
    EXPECT_FALSE(enabled("btnZagolovokWrite"));
    EXPECT_FALSE(enabled("btnParamWrite"));
}

TEST_F(DeviceChangeWindowTest, TheNotesBoxIsOfferedOnlyWhereTheDeviceHasNotesMemory)
{
    openConnected(kTwoChannel);
    EXPECT_TRUE(hidden("gbNotes"));
    ASSERT_TRUE(connectTo(kOneChannel11));
    EXPECT_FALSE(hidden("gbNotes"));
}

TEST_F(DeviceChangeWindowTest, AHeaderWriteKeepsTheNotesLineEndsOfTheDevice)
{
    open();
    window_->session().waitScale = 0;
    const std::shared_ptr<sim::SimDevice> device = bus()->deviceAt(kOneChannel11.toInt());
    putNotes(*device, "Line one\r\nLine two\r\n");
    const QByteArray notesBefore = device->memory(SpaceNotes);
    page().chbAutoEEPROMRead->setChecked(true);
    bool completed = false;
    ASSERT_TRUE(connectTo(kOneChannel11, &completed));
    ASSERT_TRUE(completed);
    ASSERT_TRUE(window_->parametersPage()->memNotes->toPlainText().startsWith(QStringLiteral("Line one")));
    // The counter counts what the device stores: CR LF is two characters.
    EXPECT_EQ(find<QLineEdit>("edCharactersRemain")->text(), QString::number(254 - 20));

    op_.clear();
    ASSERT_TRUE(runOperation([this] { find<QPushButton>("btnZagolovokWrite")->click(); }));
    for (const auto& message : op_.messages()) {
        EXPECT_NE(message.icon, MessageIcon::Error) << message.text.toStdString();
    }
    EXPECT_EQ(device->memory(SpaceNotes), notesBefore);

    // A line typed in the memo is stored with the device's line end.
    window_->parametersPage()->memNotes->appendPlainText(QStringLiteral("Line three"));
    ASSERT_TRUE(runOperation([this] { find<QPushButton>("btnZagolovokWrite")->click(); }));
    EXPECT_TRUE(device->memory(SpaceNotes).startsWith("Line one\r\nLine two\r\n\r\nLine three"))
        << device->memory(SpaceNotes).left(40).toStdString();
}

} // namespace
