/*
 * Saves and restores the device's parameters around a run. saveDeviceParameters reads the whole
 * memory, through the readWholeMemory hook or a page read of the EEPROM, and then copies the
 * session's image into the procedure's SavedParameters. savedParametersKnown checks that copy
 * against the connected device's image size. putBackSavedParameters loads the saved bytes into the
 * session's image segment by segment. A failed read or write sets the session's errorFlag.
 */
#include "procedures/ParameterSave.h"

#include "device/MemoryPages.h"
#include "device/ParamPage.h"
#include "procedures/Procedure.h"
#include "procedures/RunDisplay.h"
#include "shell/DeviceSession.h"

#include <algorithm>

namespace velt {

bool saveDeviceParameters(Procedure& p, const StepControls& controls, bool markSaved)
{
    // Once the parameters are saved, no further read happens, so the kept copy stays the one taken
    // before the run changed anything.
    if (p.parameters.saved) {
        return true;
    }
    p.display.status(controls, QStringLiteral("Чтение текущих параметров прибора"));
    bool read = false;
    if (p.hooks.readWholeMemory) {
        read = p.hooks.readWholeMemory();
    } else {
        MemoryPages pages;
        read = eepromRead(p.exchange, {0, 100}, pages);
        // The memoryRead hook is only called on the built-in path, and only after a successful
        // read.
        if (read && p.hooks.memoryRead) {
            p.hooks.memoryRead(pages);
        }
    }
    if (!read) {
        p.session.errorFlag = true;
        return false;
    }
    p.parameters.image = p.session.image(p.session.identity().kind);
    // The recording receives the image exactly as read.
    p.recording.memoryRead(p.parameters.image);
    if (markSaved) {
        p.parameters.saved = true;
    }
    return true;
}

bool writeDeviceParameters(Procedure& p, ProgressRange progress)
{
    if (!ParamWrite(p.memory, progress)) {
        p.session.errorFlag = true;
        return false;
    }
    return true;
}

bool savedParametersKnown(const Procedure& p)
{
    const DeviceIdentity identity = p.session.identity();
    // The saved copy counts as known only while its size equals that of the session's image for
    // the current device kind.
    return identity.connected && p.parameters.image.size() == p.session.image(identity.kind).size();
}

void putBackSavedParameters(Procedure& p)
{
    DeviceSession& session = p.session;
    const DeviceIdentity identity = session.identity();
    const QByteArray& saved = p.parameters.image;
    // The saved bytes were read from this device during the run: they may
    // always go back, even into a segment whose write broke off meanwhile.
    const QList<ParamSegment> restored = paramReadSegments(identity.kind, identity.familyMajVer);
    for (const ParamSegment& segment : restored) {
        // Each read segment is taken from the saved bytes at its own position and length, as if
        // the device had sent it.
        session.takeFromDevice(identity.kind, segment.position, saved.mid(segment.position, segment.length));
    }
    // The other segments the parameter write sends came with the same read.
    for (const ParamSegment& segment : paramWriteSegments(identity.kind, identity.familyMajVer)) {
        // The match is exact on both position and length. A write segment that overlaps a read
        // segment but differs in length still goes to markHeld.
        const bool amongRestored = std::any_of(restored.cbegin(), restored.cend(), [&](const ParamSegment& r) {
            return r.position == segment.position && r.length == segment.length;
        });
        if (!amongRestored) {
            session.markHeld(identity.kind, segment.position, segment.length, true);
        }
    }
}

} // namespace velt
