#pragma once

#include "device/MemoryPages.h"

#include <span>

namespace velt {

// Every page the window and the command line read and write, in one list:
// the memory pages (header, params, relays, indication, other) and then the
// calibration coefficient pages (adc, dac, tcorr, manual).
std::span<const PageDefinition* const> allPageDefinitions();
// The page of that PAGE word; null when there is none.
const PageDefinition* findAnyPage(const QString& name);

// The targets a page has on a device whose image is this: every channel page
// and matrix pair that exists and is on the matrix, or the one untargeted page.
QList<ParamTarget> pageTargetsOn(const PageDefinition& page, const QByteArray& image, DeviceKind kind,
                                 const QString& family);
// The targets a page could have on some device: every channel page and
// matrix pair, or the one untargeted page.
QList<ParamTarget> pageTargetCandidates(const PageDefinition& page);
// Whether the page (and target) exists on a device of the kind and family.
bool pageExistsOn(const PageDefinition& page, DeviceKind kind, const QString& family, const ParamTarget& target);

} // namespace velt
