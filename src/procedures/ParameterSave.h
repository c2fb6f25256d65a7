#pragma once

#include "device/MemoryAccess.h"

#include <QByteArray>

namespace velt {

class Procedure;
struct StepControls;

// The device's memory as a run read it before changing anything: what its
// finish puts back.
struct SavedParameters {
    // This run has read (and keeps) the device's parameters.
    bool saved = false;
    // The image as the read left it.
    QByteArray image;
};

// Reads the whole memory unless this run already saved the parameters
// (the preparation and the DAC point set-up); markSaved records that the
// parameters are saved. False (ErrorFlag set) when the read failed.
bool saveDeviceParameters(Procedure& procedure, const StepControls& controls, bool markSaved);
// ParamWrite over the progress range; false (ErrorFlag set) on failure.
bool writeDeviceParameters(Procedure& procedure, ProgressRange progress);
// The device is connected and this run read its parameters.
bool savedParametersKnown(const Procedure& procedure);
// The parameter segments of the image back as the run read them.
void putBackSavedParameters(Procedure& procedure);

} // namespace velt
