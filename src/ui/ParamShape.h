#pragma once

#include "shell/DeviceKind.h"

#include <QString>

class QWidget;

namespace velt {

class PageControl;

// The parameter pages' part of the window's shape per device kind.
struct ParamShape {
    DeviceKind kind;
    int channelPages;       // tsParam1.. shown (0: the combined panel instead)
    bool units;             // units lists and their labels
    bool output;            // DAC mode, error current and output range
    int numCharsMax;        // maximum of udNumChars
    const char* rangeHint;  // hint of the range edits
    const char* usredLabel; // caption of the averaging label
};

const ParamShape& paramShape(DeviceKind kind);

// Shows the channel pages, groups, limits, hints and captions of the kind on
// the parameter pages under window (channel pages in pcParam and the combined panel).
void applyParamShape(QWidget* window, PageControl* pcParam, DeviceKind kind);

} // namespace velt
