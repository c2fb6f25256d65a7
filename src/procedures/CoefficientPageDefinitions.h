#pragma once

#include "device/MemoryPages.h"

#include <span>

namespace velt {

// The coefficient pages as the command line drives them: "adc", "dac"
// (targeted: --channel N is output channel N), "tcorr" and "manual", with
// the same checks and transfers as their buttons.
std::span<const PageDefinition> coefficientPageDefinitions();

} // namespace velt
