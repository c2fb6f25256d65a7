#pragma once

#include "device/MemoryPages.h"
#include "ui/services/PageServices.h"

#include <QObject>
#include <QString>
#include <memory>

class QAbstractButton;
class QWidget;

namespace velt {

class ConnectionPage;
class PageController;
class ParametersPage;

// The device memory commands of the window: the whole-memory read
// (btnEEPROMRead, mnuEEPROMRead), the memory file (EEPROMToFile,
// FileToEEPROM), the header block (btnZagolovokRead, btnZagolovokWrite,
// memNotes), the connection settings write (btnConnectionWrite) and the
// factory settings (btnFactorySettings, btnFactorySettingsOTK), which end
// in a whole-memory read. The
// device work runs in the core on the framing's worker; the pages it fills
// are shown by binding each control state to the widget of that object name.
class MemoryActions : public QObject {
    Q_OBJECT
public:
    MemoryActions(PageServices& services, ParametersPage& parameters, ConnectionPage& connection);
    ~MemoryActions() override;

    void readWholeMemory();
    void saveMemoryToChosenFile();
    void loadMemoryFromChosenFile();
    void btnConnectionWriteClick();
    void portChosen(int index);
    // The factory settings, then the whole memory read back; pressed shows the caption.
    void writeFactorySettings(QAbstractButton* pressed);

    // Shows a read of the pages in the widgets that exist (by object name).
    void showPages(const MemoryPages& pages);
    // What the last whole-memory read (or file load, or factory settings) decoded.
    const MemoryPages& pages() const { return pages_; }
    // Shows control states in the widgets of the window that carry their names.
    void showState(const ControlState& state);
    // The header page's read and write (btnZagolovokRead, btnZagolovokWrite).
    PageController& header() const { return *header_; }
    // Another device was connected: nothing read before belongs to it.
    void forgetPages();

    // The folder the memory file dialogs open in before any file was chosen,
    // and the settings' last dialog folder, which a choice updates.
    void setFileFolder(const QString& folder) { fileFolder_ = folder; }
    void setLastFolder(QString* lastFolder) { lastFolder_ = lastFolder; }

    // The name a file dialog's choice is used under (tests replace the dialog).
    std::function<QString(bool save)> chooseFile;

Q_SIGNALS:
    void memoryRead();

private:
    QWidget* window() const;
    void countNotesLeft();
    void showDateLock();
    // The header page over the page controller: the notes as the device
    // holds them, the serial number's width and the date lock are its own.
    std::unique_ptr<PageController> makeHeader();
    // The notes as the device gets them: the text last read or written
    // while the memo still shows it unchanged (its CR LF line ends kept),
    // otherwise the memo's text with CR LF line ends.
    QString notesForDevice() const;
    QString askFileName(bool save);
    // Takes over the session's address and speed into edAdres, updAddres and cbSpeed.
    void showConnectionSettings();

    PageServices& services_;
    ParametersPage& parameters_;
    ConnectionPage& connection_;
    MemoryPages pages_;
    QString deviceNotes_; // the notes as the device holds them
    QString shownNotes_;  // what the memo made of them
    QString fileFolder_;
    QString* lastFolder_ = nullptr;
    std::unique_ptr<PageController> header_;
};

} // namespace velt
