/*
 * Exercises the device-memory features through the main window against a simulated bus: the
 * automatic read on connecting, the read button, the device header write and read, saving memory
 * to a file and loading it back, and writing new connection settings. Each test opens a window
 * connected to the simulated device at the address it names. Before each step whose messages it
 * checks, it clears the recorded messages in op_. It then drives the buttons or menu actions
 * through runOperation and compares the page fields, the session state and the bus devices with
 * what the simulated device holds.
 */
#include "DemoWindowFixture.h"
#include "device/MemoryAccess.h"
#include "ui/pages/MemoryActions.h"
#include "ui/pages/ParametersPage.h"
#include "ui/widgets/UpDown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>

using namespace velt;
using namespace velt::test;

namespace {

// The fixture adds only a shortcut to the parameters page of the open window.
class MemoryWindowTest : public DemoWindowFixture {
protected:
    // Dereferences without a check, so call it only after a window has been opened.
    ParametersPage& parameters() const { return *window_->parametersPage(); }
};

TEST_F(MemoryWindowTest, AutomaticReadAfterConnectingShowsTheHeaderAndLocksTheDate)
{
    openConnected(QStringLiteral("3"), true, {}, false);
    EXPECT_TRUE(showedOnly(op_, QStringLiteral("Связь установлена. Параметры прочитаны."),
                           QStringLiteral("Установка связи"), MessageIcon::Information));
    EXPECT_EQ(parameters().edSerialNo1->text(), QStringLiteral("05"));
    EXPECT_EQ(parameters().edSerialNo2->text(), QStringLiteral("0042"));
    EXPECT_TRUE(parameters().chbTire->isChecked());
    EXPECT_EQ(parameters().DateTimePicker1->date(), QDate(2024, 3, 15));
    // With the minimum and the maximum both on the read date, the picker cannot be moved off it.
    EXPECT_EQ(parameters().DateTimePicker1->minimumDate(), QDate(2024, 3, 15)); // user mode: locked
    EXPECT_EQ(parameters().DateTimePicker1->maximumDate(), QDate(2024, 3, 15));
    EXPECT_TRUE(parameters().memNotes->toPlainText().startsWith(QStringLiteral("Имитатор")));
    // The remaining-characters counter must equal the notes limit for the connected kind and
    // family minus the length of the notes read.
    EXPECT_EQ(
        find<QLineEdit>("edCharactersRemain")->text(),
        QString::number(notesLimit(window_->session().identity().kind, window_->session().identity().familyMajVer) -
                        parameters().memNotes->toPlainText().size()));
    EXPECT_TRUE(window_->session().memoryReadDone);
}

TEST_F(MemoryWindowTest, ReadButtonAndHeaderWriteThroughTheWindow)
{
    openConnected(QStringLiteral("2"), false);
    // Drops the messages left by connecting, so showedOnly sees only those of the read.
    op_.clear();
    ASSERT_TRUE(runOperation([this] { find<QPushButton>("btnEEPROMRead")->click(); }));
    EXPECT_TRUE(
        showedOnly(op_, QStringLiteral("OK, прочитано!"), QStringLiteral("Чтение ППЗУ"), MessageIcon::Information));
    EXPECT_EQ(parameters().edSerialNo2->text(), QStringLiteral("0042"));

    op_.clear();
    parameters().edSerialNo1->setText(QStringLiteral("7"));
    parameters().memNotes->setPlainText(QStringLiteral("Заметка"));
    // The note has seven characters, so a counter of 248 means this device's limit is 255.
    EXPECT_EQ(find<QLineEdit>("edCharactersRemain")->text(), QStringLiteral("248"));
    ASSERT_TRUE(runOperation([this] { find<QPushButton>("btnZagolovokWrite")->click(); }));
    EXPECT_TRUE(showedOnly(op_, QStringLiteral("OK, записано!"), QStringLiteral("Запись заголовка прибора"),
                           MessageIcon::Information));
    // The write shows the serial field two digits wide, the same form the read gives ("05").
    EXPECT_EQ(parameters().edSerialNo1->text(), QStringLiteral("07"));

    // Clearing the fields before the header read proves the values come back from the device and
    // are not just left in the widgets.
    parameters().edSerialNo1->clear();
    parameters().memNotes->clear();
    op_.clear();
    ASSERT_TRUE(runOperation([this] { find<QPushButton>("btnZagolovokRead")->click(); }));
    EXPECT_EQ(parameters().edSerialNo1->text(), QStringLiteral("07"));
    EXPECT_EQ(parameters().memNotes->toPlainText(), QStringLiteral("Заметка"));
}

TEST_F(MemoryWindowTest, MemoryFileFromTheMenu)
{
    MainWindow& window = openConnected(QStringLiteral("1"), false);
    const QString typed = dir_.filePath(QStringLiteral("copy"));
    // Replaces the file dialog with a lambda that ignores its flag and returns a path without an
    // extension; the save appends ".bin".
    window.memoryActions().chooseFile = [&typed](bool) { return typed; };
    op_.clear();
    ASSERT_TRUE(runOperation([&window] { window.menu().EEPROMToFile->trigger(); }));
    EXPECT_TRUE(showedOnly(op_, QStringLiteral("ОК, записано!"), QStringLiteral("Сохранение памяти прибора в файл"),
                           MessageIcon::Information));
    EXPECT_EQ(QFile(typed + QStringLiteral(".bin")).size(), 96);

    op_.clear();
    ASSERT_TRUE(runOperation([&window] { window.menu().FileToEEPROM->trigger(); }));
    EXPECT_TRUE(showedOnly(op_, QStringLiteral("ОК, прочитано!"), QStringLiteral("Загрузка памяти прибора из файла"),
                           MessageIcon::Information));
    // Loading the file puts the address stored in it (the device at 1) back into the connection
    // page.
    EXPECT_EQ(page().edAdres->text(), QStringLiteral("1"));

    // A damaged file: the window asks, and No writes nothing.
    QFile file(typed + QStringLiteral(".bin"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Flipping the low bit of byte 20 falls inside bytes 9-56, so the checksum of segment 2 must
    // no longer match.
    bytes[20] = static_cast<char>(bytes.at(20) ^ 0x01);
    file.seek(0);
    file.write(bytes);
    file.close();
    op_.clear();
    ASSERT_TRUE(runOperation([&window] { window.menu().FileToEEPROM->trigger(); }));
    // The damaged load must raise exactly one message, and it must be a question.
    ASSERT_EQ(op_.messages().size(), 1);
    EXPECT_TRUE(op_.messages().first().question);
    EXPECT_TRUE(op_.messages().first().text.contains(QStringLiteral("сегмент 2 (байты 9-56): контрольная сумма не совпадает")))
        << op_.messages().first().text.toStdString();
    // The device must still read normally afterwards, which shows the refused load left it
    // working.
    ASSERT_TRUE(runOperation([this] { find<QPushButton>("btnEEPROMRead")->click(); }));
    EXPECT_EQ(op_.messages().last().text, QStringLiteral("OK, прочитано!"));
}

TEST_F(MemoryWindowTest, ConnectionWriteMovesTheDeviceAndTheWindowFollows)
{
    MainWindow& window = openConnected(QStringLiteral("4"), false);
    // Only on the port of the connection.
    page().cbPORTI->addItem(QStringLiteral("SIM9"));
    // Selects the port just added, which differs from the session's connection port, so the
    // connection write must be disabled.
    page().cbPORTI->setCurrentIndex(page().cbPORTI->count() - 1);
    EXPECT_FALSE(page().btnConnectionWrite->isEnabled());
    page().cbPORTI->setCurrentIndex(window.session().selectedPortIndex);
    EXPECT_TRUE(page().btnConnectionWrite->isEnabled());

    op_.clear();
    // Address 300 is refused with an error caption, and the device stays at address 4.
    page().edAdres->setText(QStringLiteral("300"));
    ASSERT_TRUE(runOperation([this] { page().btnConnectionWrite->click(); }));
    ASSERT_EQ(op_.messages().size(), 1);
    EXPECT_EQ(op_.messages().first().caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(bus()->deviceAt(4)->address(), 4);

    op_.clear();
    page().edAdres->setText(QStringLiteral("9"));
    page().cbSpeed->setCurrentIndex(7); // 38400
    ASSERT_TRUE(runOperation([this] { page().btnConnectionWrite->click(); }));
    EXPECT_TRUE(showedOnly(op_, QStringLiteral("OK, записано!"),
                           QStringLiteral("Запись параметров подключения прибора"), MessageIcon::Information));
    // After a good write the simulated device answers at address 9 at the new speed, and the
    // session records both values.
    ASSERT_TRUE(bus()->deviceAt(9));
    EXPECT_EQ(bus()->deviceAt(9)->baud(), 38400);
    EXPECT_EQ(window.session().address, 9);
    EXPECT_EQ(window.session().connectionSpeedIndex, 7);

    op_.clear();
    // A read straight after the move succeeds, so the window now talks at the new address and
    // speed.
    ASSERT_TRUE(runOperation([this] { find<QPushButton>("btnEEPROMRead")->click(); }));
    EXPECT_TRUE(
        showedOnly(op_, QStringLiteral("OK, прочитано!"), QStringLiteral("Чтение ППЗУ"), MessageIcon::Information));
}

} // namespace

namespace {

// After a whole-memory read every up-down stands at the number its edit
// shows, on the channel pages as on the settings groups: each first stood
// at its far end, where no number read puts it.
TEST_F(MemoryWindowTest, WholeMemoryReadMovesEveryUpDownToItsEdit)
{
    // Runs once for each of the six simulated devices, so every kind's pages are covered.
    for (const char* address : {"1", "2", "3", "4", "5", "6"}) {
        SCOPED_TRACE(address);
        openConnected(QString::fromLatin1(address), false, {QStringLiteral("/mxa")});
        const QList<UpDown*> upDowns = parameters().findChildren<UpDown*>();
        for (UpDown* upDown : upDowns) {
            // Blocking the up-down's signals keeps the forced maximum from reaching its buddy
            // edit, so only the read can set the edit and move the up-down.
            const QSignalBlocker quiet(upDown);
            upDown->setValue(upDown->maximum());
        }
        ASSERT_TRUE(runOperation([this] { find<QPushButton>("btnEEPROMRead")->click(); }));
        int following = 0;
        for (UpDown* upDown : upDowns) {
            bool number = false;
            const int shown = upDown->buddy()->text().toInt(&number);
            // Skips up-downs whose edit shows no number or one outside the range below the
            // maximum, since those cannot show that the up-down moved.
            if (!number || shown < upDown->minimum() || shown >= upDown->maximum()) {
                continue;
            }
            EXPECT_EQ(upDown->value(), shown) << upDown->objectName().toStdString();
            ++following;
        }
        // At least two matching up-downs are required, so a page where every one was skipped still
        // fails.
        EXPECT_GT(following, 1);
        // Destroys the window before the next address opens a new one.
        window_.reset();
    }
}

} // namespace
