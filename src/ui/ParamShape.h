#pragma once

#include "shell/DeviceKind.h"
#include "ui/services/WindowMode.h"

#include <QString>
#include <QStringList>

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
    const char* usredLabel; // caption of the averaging label of the combined panel
    bool averagingAsTime;   // the combined panel's averaging is a time: seconds label, no up-down
};

const ParamShape& paramShape(DeviceKind kind);

// Shows the channel pages, groups, limits, hints and captions of the kind on
// the parameter pages under window (channel pages in pcParam and the combined panel).
void applyParamShape(QWidget* window, PageControl* pcParam, DeviceKind kind);

// The rest of the window's shape per kind and mode, as data.
struct WindowShape {
    QStringList nodes;          // children of "Память" in the page tree, in order
    QStringList shownTabs;      // tab pages shown (by object name)
    QStringList hiddenTabs;     // tab pages hidden
    QString verificationCaption; // caption of tsPoverka
    int dacPages;               // tsCAPGrad1..
    int adcGroups;              // gbADCGrad1.., ADC calibration channel buttons
    int readingsGroups;         // gbCurrent1..
    int procedureChannels;      // channel buttons of the DAC, all-channel, verification and acceptance pages
    int measurementErrorChannels; // error fields of the measurement (ADC) column
};
WindowShape windowShape(DeviceKind kind, const QString& family, WindowMode mode);

// Groups shown per kind and their captions, hints and limits (everything
// the shape sets by object name besides pages and channels).
struct ControlShape {
    QStringList shown;
    QStringList hidden;
    QList<std::pair<QString, QString>> hints;    // control, tool tip ("" clears it)
    QList<std::pair<QString, QString>> captions; // label or group, text
};
ControlShape controlShape(DeviceKind kind, const QString& family);

} // namespace velt
