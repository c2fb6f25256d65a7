/*
 * Runs the device-memory operations of the parameters and connection pages: the whole-memory read,
 * saving to and loading from a .bin file, the header page, the connection write and the factory
 * settings write. Each operation is an OperationRequest run by services_.framing. An optional
 * check gathers inputs into shared_ptr holders, work talks to the device through an Operator, and
 * finished shows the results. Work steps fill a copy of pages_, and showPages pushes it into the
 * named widgets of the whole window. The notes are kept both as the device sent them and as shown,
 * so an unedited memo is sent back exactly as received.
 */
#include "ui/pages/MemoryActions.h"

#include "device/Connect.h"
#include "device/FactorySettings.h"
#include "procedures/ProcedureRecording.h"
#include "procedures/RunRecording.h"
#include "records/StoreRecorder.h"
#include "device/HeaderPage.h"
#include "device/MemoryFile.h"
#include "device/NetworkSettings.h"
#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "shell/Settings.h"
#include "ui/pages/ConnectionPage.h"
#include "ui/pages/ParametersPage.h"
#include "ui/services/DialogFolder.h"
#include "ui/services/OperationFraming.h"
#include "ui/services/RangeCheck.h"
#include "ui/binding/ControlAdapter.h"
#include "ui/pages/PageController.h"
#include "ui/widgets/UpDown.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

namespace velt {

namespace {

// The plain captions use a Latin "OK", while the file captions differ only in those two letters,
// so the two look alike on screen but are different strings.
const QString kRead = QStringLiteral("OK, прочитано!");
const QString kReadFile = QStringLiteral("ОК, прочитано!"); // the memory file's captions begin with Cyrillic "ОК"
const QString kWritten = QStringLiteral("OK, записано!");
const QString kWrittenFile = QStringLiteral("ОК, записано!");
// showValue parses date-edit values in this format; text in any other format gives an invalid
// QDate.
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

// One control state into the widget of that name, by the widget's type.
void showValue(QWidget* widget, const QString& value)
{
    const QSignalBlocker block(widget);
    if (auto* date = qobject_cast<QDateEdit*>(widget)) {
        date->setDate(QDate::fromString(value, kDateFormat));
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(widget)) {
        memo->setPlainText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // An editable combo (the error current) holds a value, not an item index.
        if (combo->isEditable()) {
            combo->setEditText(value);
        } else {
            // For a fixed combo the value is an item index, and a value that is not a number gives
            // 0.
            combo->setCurrentIndex(value.toInt());
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setChecked(value == QLatin1String("1"));
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        spin->setValue(value.toInt());
    }
}

} // namespace

MemoryActions::MemoryActions(PageServices& services, ParametersPage& parameters, ConnectionPage& connection)
    : services_(services), parameters_(parameters), connection_(connection)
{
    // If the parameters page has no such button, findChild returns null and nothing is connected.
    if (auto* button = parameters_.findChild<QPushButton*>(QStringLiteral("btnEEPROMRead"))) {
        connect(button, &QPushButton::clicked, this, &MemoryActions::readWholeMemory);
    }
    // makeHeader uses parameters_ and services_, which the initializer list has already set.
    header_ = makeHeader();
    connect(parameters_.memNotes, &QPlainTextEdit::textChanged, this, &MemoryActions::countNotesLeft);
    connect(parameters_.chbTire, &QAbstractButton::toggled, this,
            [this](bool hyphen) { parameters_.edSerialNo1->setFixedWidth(hyphen ? 33 : 129); });
    for (const char* name : {"btnFactorySettings", "btnFactorySettingsOTK"}) {
        // These buttons are searched for across the whole window, not only the parameters page.
        if (auto* button = window()->findChild<QAbstractButton*>(QLatin1String(name))) {
            // The pressed button is passed along so the operation reports on that particular
            // button.
            connect(button, &QAbstractButton::clicked, this, [this, button] { writeFactorySettings(button); });
        }
    }
    // This installs the handler as the connection page's hook; the destructor resets it so the
    // page does not call into a destroyed MemoryActions.
    connection_.btnConnectionWriteClick = [this] { btnConnectionWriteClick(); };
    connect(connection_.cbPORTI, &QComboBox::currentIndexChanged, this, &MemoryActions::portChosen);
}

// The connection settings can be written only to the device of the current
// connection, so only on its port.
void MemoryActions::portChosen(int index)
{
    // For example, when connected with selectedPortIndex 2, choosing index 2 enables the write,
    // while any other index, or no connection, disables it.
    connection_.btnConnectionWrite->setEnabled(services_.session.identity().connected &&
                                               index == services_.session.selectedPortIndex);
}

MemoryActions::~MemoryActions()
{
    connection_.btnConnectionWriteClick = nullptr;
}

QWidget* MemoryActions::window() const
{
    // The parameters page's top-level window is the root for every name lookup here.
    return parameters_.window();
}

void MemoryActions::showState(const ControlState& state)
{
    QWidget* top = window();
    for (const QString& name : state.names()) {
        // Names that are not found in the window are skipped.
        if (auto* widget = top->findChild<QWidget*>(name)) {
            showValue(widget, state.text(name));
        }
    }
    // The device's text is kept, and the memo's text after showing becomes the baseline that
    // notesForDevice compares against.
    if (const auto notes = state.value(QStringLiteral("memNotes"))) {
        deviceNotes_ = *notes;
        shownNotes_ = parameters_.memNotes->toPlainText();
    }
}

void MemoryActions::forgetPages()
{
    // With deviceNotes_ cleared, an unedited memo now gives an empty text for the device.
    pages_ = MemoryPages{};
    deviceNotes_.clear();
    shownNotes_ = parameters_.memNotes->toPlainText();
}

QString MemoryActions::notesForDevice() const
{
    QString text = parameters_.memNotes->toPlainText();
    // If the memo is unchanged since the last show, the device's own text goes back untouched,
    // whatever line endings it had.
    if (text == shownNotes_) {
        return deviceNotes_;
    }
    // Edited text has each \n turned into \r\n, so "a\nb" (3 characters) becomes "a\r\nb" (4
    // characters).
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void MemoryActions::showPages(const MemoryPages& pages)
{
    // The header is shown first, then the fields, so a name present in both ends up with the
    // fields' value.
    pages_ = pages;
    showState(pages.header);
    showState(pages.fields);
    // The width is set again here because showValue blocked signals, so the chbTire toggled
    // handler did not run.
    parameters_.edSerialNo1->setFixedWidth(parameters_.chbTire->isChecked() ? 33 : 129);
    showDateLock();
    // Everything the tree's pages hold was just read.
    parameters_.clearUnsavedMarks();
    // This is emitted after the marks are cleared, so listeners see a tree with nothing unsaved.
    Q_EMIT memoryRead();
    // The up-down arrows step on from the numbers just shown, on every page of the tree.
    for (UpDown* upDown : parameters_.findChildren<UpDown*>()) {
        followBuddy(*upDown);
    }
}

// In user mode the date of manufacture is the one read, and nothing else.
void MemoryActions::showDateLock()
{
    QDateEdit* date = parameters_.DateTimePicker1;
    if (services_.mode == WindowMode::UserMode) {
        // With the minimum and maximum both equal to the shown date, the picker cannot move; other
        // modes lift both limits.
        date->setDateRange(date->date(), date->date());
    } else {
        date->clearMinimumDate();
        date->clearMaximumDate();
    }
}

void MemoryActions::countNotesLeft()
{
    const DeviceIdentity identity = services_.session.identity();
    // For example, a limit of 100 with 30 characters to send leaves 70; each edited line break
    // counts as two, and the result can go below zero.
    const int left = notesLimit(identity.kind, identity.familyMajVer) - notesForDevice().size();
    if (auto* counter = window()->findChild<QLineEdit*>(QStringLiteral("edCharactersRemain"))) {
        counter->setText(QString::number(left));
    }
}

std::unique_ptr<PageController> MemoryActions::makeHeader()
{
    PageTexts texts;
    texts.readCaption = QStringLiteral("Чтение заголовка прибора");
    texts.writeCaption = QStringLiteral("Запись заголовка прибора");
    texts.readSuccess = kRead;
    texts.writeSuccess = kWritten;
    PageHooks hooks;
    hooks.marking = headerControls(DeviceKind::Indicator); // every control of the header, the notes included
    hooks.setMark = [this](bool marked) { parameters_.setUnsavedMark(QStringLiteral("Заголовок"), marked); };
    // Before a header write the memo text is replaced by notesForDevice, so an unedited memo sends
    // the device's original text.
    hooks.collectOwn = [this](ControlState& state) {
        if (state.contains(QStringLiteral("memNotes"))) {
            state.set(QStringLiteral("memNotes"), notesForDevice());
        }
    };
    hooks.showOwn = [this](const ControlState& state) {
        if (const auto notes = state.value(QStringLiteral("memNotes"))) {
            deviceNotes_ = *notes;
            shownNotes_ = parameters_.memNotes->toPlainText();
        }
    };
    hooks.afterRead = [this](const ParamTarget&, const ControlState& state, bool) {
        // Merges the header values just read into pages_, so operations that later copy pages_
        // carry them.
        pages_.header.merge(state);
        // This does the same width and date lock refresh as a whole-memory read.
        parameters_.edSerialNo1->setFixedWidth(parameters_.chbTire->isChecked() ? 33 : 129);
        showDateLock();
    };
    // The serial number edits show what the encoding made of them.
    hooks.afterWrite = [this](const ParamTarget&, const ControlState& state, bool) { pages_.header.merge(state); };
    // The result of findPage is dereferenced, so a "header" page must exist.
    auto header = std::make_unique<PageController>(services_, *findPage(QStringLiteral("header")), &parameters_,
                                                   texts, std::move(hooks));
    header->addButtons(parameters_.findChild<QPushButton*>(QStringLiteral("btnZagolovokRead")),
                       parameters_.findChild<QPushButton*>(QStringLiteral("btnZagolovokWrite")));
    return header;
}

void MemoryActions::readWholeMemory()
{
    // Work fills a copy held by a shared_ptr; pages_ changes only in finished, on the GUI side,
    // and only on success.
    auto pages = std::make_shared<MemoryPages>(pages_);
    OperationRequest operation;
    operation.button = parameters_.findChild<QPushButton*>(QStringLiteral("btnEEPROMRead"));
    operation.buttonCaption = kRead;
    operation.messageCaption = QStringLiteral("Чтение ППЗУ");
    operation.work = [this, pages](Operator& op) {
        OperationOutcome outcome;
        outcome.success = eepromRead(services_.exchange, {0, 100}, *pages);
        // The data counts as valid exactly when the read succeeded.
        outcome.dataValid = outcome.success;
        op.setProgress(0);
        return outcome;
    };
    operation.finished = [this, pages](const OperationOutcome& outcome) {
        if (outcome.success) {
            showPages(*pages);
        }
    };
    services_.framing.runOperation(std::move(operation));
}

QString MemoryActions::askFileName(bool save)
{
    // A set chooseFile hook replaces the dialog entirely, and the folder is then not remembered.
    if (chooseFile) {
        return chooseFile(save);
    }
    const QString filter = QStringLiteral("Бинарные файлы (*.bin);;Все файлы (*.*)");
    // Without a lastFolder_ record, the dialog opens at fileFolder_.
    const QString folder = lastFolder_ != nullptr ? dialogFolder(*lastFolder_, fileFolder_) : fileFolder_;
    // The chosen name is taken whichever filter is selected.
    const QString chosen = save ? QFileDialog::getSaveFileName(window(), QString(), folder, filter)
                                : QFileDialog::getOpenFileName(window(), QString(), folder, filter);
    if (lastFolder_ != nullptr) {
        // This is also called when the dialog was cancelled and chosen is empty.
        rememberDialogFolder(*lastFolder_, chosen);
    }
    return chosen;
}

void MemoryActions::saveMemoryToChosenFile()
{
    // The check fills this path before work runs, and both lambdas share it through the
    // shared_ptr.
    auto path = std::make_shared<QString>();
    OperationRequest operation;
    operation.buttonCaption = kWrittenFile;
    operation.messageCaption = QStringLiteral("Сохранение памяти прибора в файл");
    operation.check = [this, path] {
        const QString chosen = askFileName(true);
        // Cancelling the dialog gives an empty name and stops the operation before any device
        // exchange.
        if (chosen.isEmpty()) {
            return false;
        }
        *path = withBinExtension(chosen);
        return true;
    };
    operation.work = [this, path](Operator& op) {
        OperationOutcome outcome;
        outcome.success = saveMemoryToFile(services_.exchange, *path);
        op.setProgress(0);
        return outcome;
    };
    services_.framing.runOperation(std::move(operation));
}

void MemoryActions::loadMemoryFromChosenFile()
{
    auto path = std::make_shared<QString>();
    auto pages = std::make_shared<MemoryPages>(pages_);
    OperationRequest operation;
    operation.buttonCaption = kReadFile;
    operation.messageCaption = QStringLiteral("Загрузка памяти прибора из файла");
    operation.check = [this, path] {
        const QString chosen = askFileName(false);
        if (chosen.isEmpty()) {
            return false;
        }
        *path = withBinExtension(chosen);
        return true;
    };
    operation.work = [this, path, pages](Operator& op) {
        OperationOutcome outcome;
        // Success is the read-back after the load, not the load alone.
        outcome.success = loadMemoryFromFile(services_.exchange, *path, *pages).readBack;
        outcome.dataValid = outcome.success;
        op.setProgress(0);
        return outcome;
    };
    operation.finished = [this, pages](const OperationOutcome& outcome) {
        // The device may have moved even when the read-back failed.
        showConnectionSettings();
        if (outcome.success) {
            showPages(*pages);
        }
    };
    services_.framing.runOperation(std::move(operation));
}

void MemoryActions::btnConnectionWriteClick()
{
    // check fills these from the page and work reads them; they stay 0 until check runs.
    auto address = std::make_shared<int>(0);
    auto speedIndex = std::make_shared<int>(0);
    OperationRequest operation;
    operation.button = connection_.btnConnectionWrite;
    operation.buttonCaption = kWritten;
    operation.messageCaption = QStringLiteral("Запись параметров подключения прибора");
    operation.check = [this, address, speedIndex] {
        const AddressRange range{connection_.updAddres->minimum(), connection_.updAddres->maximum()};
        // The range check says true for a value out of range (it has reported it).
        if (services_.rangeCheck.ProverkaTEditParam(connection_.edAdres, 0, false, connectAddressMessage(range),
                                                    range.max, range.min)) {
            // When the value is refused, the link buttons are turned back on before the operation
            // is abandoned.
            linkButtonsBackOn(services_.op);
            return false;
        }
        *address = connection_.edAdres->text().trimmed().toInt();
        *speedIndex = connection_.cbSpeed->currentIndex();
        return true;
    };
    operation.work = [this, address, speedIndex](Operator& op) {
        OperationOutcome outcome;
        outcome.success = connectionWrite(services_.exchange, *address, *speedIndex);
        op.setProgress(0);
        if (!outcome.success) {
            // A failed write turns the link buttons back on from the worker, through its Operator.
            linkButtonsBackOn(op);
        }
        return outcome;
    };
    operation.finished = [this](const OperationOutcome& outcome) {
        if (outcome.success) {
            // Search is enabled again only after a successful write.
            services_.op.setEnabled(QStringLiteral("btnSearch"), true);
        }
    };
    services_.framing.runOperation(std::move(operation));
}

void MemoryActions::writeFactorySettings(QAbstractButton* pressed)
{
    auto pages = std::make_shared<MemoryPages>(pages_);
    OperationRequest operation;
    operation.button = pressed;
    // This operation sets its own button caption and also a message text.
    operation.buttonCaption = QStringLiteral("Записано!");
    operation.messageText = kWritten;
    operation.messageCaption = QStringLiteral("Запись заводских параметров");
    operation.work = [this, pages](Operator& op) {
        OperationOutcome outcome;
        StoreRecorder recorder(services_.history, op);
        RunRecording recording(&recorder, services_.session, services_.settings);
        // The factory write gets a RunRecording built on a StoreRecorder over services_.history
        // and the worker's Operator.
        const FactoryOutcome factory =
            recordedFactorySettings(services_.exchange, services_.settings.factoryPassword, *pages, recording);
        // For example, if the read-back succeeds but the write fails, success is false yet
        // dataValid is true, so the pages read back are still shown.
        outcome.success = factory.written && factory.readBack;
        outcome.dataValid = factory.readBack;
        op.setProgress(0);
        return outcome;
    };
    operation.finished = [this, pages](const OperationOutcome& outcome) {
        // The device answers at the factory address and speed once written.
        showConnectionSettings();
        if (outcome.dataValid) {
            showPages(*pages);
        }
    };
    services_.framing.runOperation(std::move(operation));
}

void MemoryActions::showConnectionSettings()
{
    // The session's address and speed index are the source here, not the page's edits; the up-down
    // is set directly along with the edit.
    const int address = services_.session.address;
    connection_.edAdres->setText(QString::number(address));
    connection_.updAddres->setValue(address);
    connection_.cbSpeed->setCurrentIndex(services_.session.connectionSpeedIndex);
}

} // namespace velt
