#pragma once

#include "device/MemoryAccess.h"
#include "device/MemoryPages.h"

#include <functional>

namespace velt {

class RunRecorder;

// Work that lives in other parts of the program, handed to the procedures.
// An empty member falls back to the built-in operation (the connection, the
// whole-memory read, the coefficient transfers and the other-settings write
// from the image); only the verification list has none. Every member
// returns true on success.
struct ProcedureHooks {
    // The reconnect step: the connection of btnConnect.
    std::function<bool()> reconnect;
    // btnEEPROMRead: the whole memory into the image (and the pages).
    std::function<bool()> readWholeMemory;
    // Shows what a whole-memory read filled (the window's pages).
    std::function<void(const MemoryPages& pages)> memoryRead;
    // Coefficient segments written from the image / read into the image.
    std::function<bool()> writeAdcCoefficients;
    std::function<bool()> readAdcCoefficients;
    std::function<bool()> writeTemperatureCoefficients;
    std::function<bool()> readTemperatureCoefficients;
    std::function<bool()> writeDacCoefficients; // the whole DAC segment
    std::function<bool(int channel)> readDacCoefficients;
    std::function<bool(ProgressRange progress)> writeManualCorrection;
    // The other-settings step: the other settings written from the image.
    std::function<bool()> writeOtherSettings;
    // The calibrator measurement step of a verification run: the
    // verification step list moves on.
    std::function<void()> advanceVerificationSteps;
    // Where the run is recorded; none: not recorded.
    RunRecorder* recorder = nullptr;
};

} // namespace velt
