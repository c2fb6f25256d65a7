#pragma once

#include "shell/DeviceKind.h"

#include <QString>

namespace velt {

// Who the connected device is, as one value: what a connection or a search
// identifies and what every later operation reads (the kind selects the
// memory image, layout, checksum width and block size). The session replaces
// it as a whole, so no reader sees half an update.
struct DeviceIdentity {
    DeviceKind kind = DeviceKind::TwoChannel;
    QString familyMajVer; // text cut out of the version: selects kinds 2-4, the XX variant, the units
    QString versionText;
    QString versionTail;
    int typeCode = 0; // what the device answered to the type request; 0 until one is read
    int channelCount = 4;
    int checksumWidth = 2;
    int blockSize = 8;
    bool connected = false;  // the type code was accepted; cleared when a connection starts
    bool identified = false; // a connection got past the type check; never cleared
};

} // namespace velt
