#pragma once

#include "device/MemoryPages.h"
#include "shell/LineSpeeds.h"

#include <QString>
#include <functional>

namespace velt {

class Exchange;

// Window captions before and after a connection.
inline const QString kWindowCaption = QStringLiteral("Программа настройки  ВЕЛТ 5160, ОРН 310");
inline const QString kWindowCaptionConnected =
    QStringLiteral("Программа настройки  ВЕЛТ 5160, ОРН 310 [Связь установлена]");

// Allowed device addresses for a connection: the range of updAddres (1-254,
// 0-255 in factory mode), from 0 when a search result with address 0 was chosen.
struct AddressRange {
    int min = 1;
    int max = 254;
};
AddressRange connectAddressRange(bool factoryMode, bool address0Allowed);

// "Сетевой адрес прибора должен лежать в пределах 1-254!" for the range.
QString connectAddressMessage(const AddressRange& range);

// What the connection asks of the window beyond control properties. Every
// member may be empty; the connection then skips that part.
// They are called on the thread that runs the operation.
struct ConnectHooks {
    // Enability(enable, enableWrite): the operation controls.
    std::function<void(bool enable, bool enableWrite)> enability;
    // Selects an entry of chbSetPriborType without running its change handler.
    std::function<void(int entryIndex)> selectKindEntry;
    // Reshapes the window for the session's kind (with the unit lists of its family).
    std::function<void()> reshapeForKind;
    // Shows the pages the automatic memory read after the connection filled.
    std::function<void(const MemoryPages& pages)> memoryRead;
    // The session forgot the previous device's memory: every page goes back
    // to what it showed before anything was read.
    std::function<void()> deviceForgotten;
};

// What the window hands over once its own checks passed (busy guard, address
// range, captions restored, post-write pause waited out).
struct ConnectRequest {
    int address = 1;                     // edAdres, already range-checked
    int portIndex = 0;                   // index shown in cbPORTI
    int speedIndex = kDefaultSpeedIndex; // index shown in cbSpeed
    bool identityPageActive = true;      // the "Связь" page is shown: read version and temperature
    bool enableMessages = true;          // EnableMessages when the connection started (the menu stays live)
    bool readMemory = false;             // chbAutoEEPROMRead: read the whole memory once connected
    // A running procedure reconnects to its own device: what it read is
    // kept, the window keeps its shape and no success box is shown.
    bool procedureReconnect = false;
};

struct ConnectOutcome {
    bool completed = false;  // the connection ran to its end ("Связь установлена.")
    int typeCode = -1;       // the accepted type code (modulo 256), -1 before the type check
    QString temperatureText; // as the status bar shows it, empty when not read
};

// The connection of btnConnect: asks the type code, checks it, reads the
// firmware version and the temperature, identifies the kind and reports to
// the window through the exchange's operator and the hooks. Blocks the
// calling thread (a worker thread in the window). The caller starts the
// caption timer afterwards.
ConnectOutcome connectDevice(Exchange& exchange, const ConnectRequest& request, const ConnectHooks& hooks);

} // namespace velt
