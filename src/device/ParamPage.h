#pragma once

#include "device/MemoryAccess.h"
#include "device/PageModel.h"

#include <QStringList>
#include <optional>

namespace velt {

// Which parameter controls a page shows: a channel page tsParam1-4 (input
// and output n, controls numbered n) or the combined panel pnCombinedParam
// (one input and one output of the channel matrix, controls without number).
struct ParamTarget {
    int input = 1;
    int output = 1;
    bool combined = false;

    static ParamTarget page(int n) { return {n, n, false}; }
    static ParamTarget pair(int input, int output) { return {input, output, true}; }
    QString suffix() const { return combined ? QString() : QString::number(output); }
    // The channel number the messages name (the combined panel says 1).
    int messageChannel() const { return combined ? 1 : output; }
};

// Inputs and outputs of a kind: 2x2, 4x4, 1x1, 1x1, 1x2.
int inputCount(DeviceKind kind);
int outputCount(DeviceKind kind);
// Whether a kind has the channel pages tsParam1.. (kind 4 has only the
// combined panel) and the combined panel (kind 4, kind 1 with "41"/"42").
bool hasChannelPages(DeviceKind kind);
bool hasCombinedPanel(DeviceKind kind, const QString& family);
// Whether the target exists on a device of the kind and family.
bool paramTargetValid(DeviceKind kind, const QString& family, const ParamTarget& target);
// Whether a pair of the combined panel is a button of the channel matrix
// under the configuration the image holds (a channel page always is).
bool paramTargetOnMatrix(const QByteArray& image, DeviceKind kind, const QString& family, const ParamTarget& target);

// Items of cbRezhim (the DAC mode): "Отключен", "0-5 mA", "0-20 mA", "4-20 mA".
constexpr int kOutputModeCount = 4;

// The limit of udNumChars: 4 on the two-channel converter, else 3.
int numCharsLimit(DeviceKind kind);

// The item texts of cbOtobrVelichina for a family; the "2" family lacks "%".
QStringList unitsItems(const QString& family);
// Stored OtobrVelichina of a list index and back (the "2" shift of kind 0).
int unitsStoredValue(int index, DeviceKind kind, const QString& family);
int unitsItemIndex(int stored, DeviceKind kind, const QString& family);

// The count rule of an averaging typed as a real number: above 0.9444444 a
// whole count (rounded half up) with the count flag set, otherwise tenths of
// a second (10 x v rounded half up) with the flag clear.
struct CountValue {
    int stored = 0;
    bool count = false;
    // What the edit shows afterwards: the count, or stored x 0.1.
    QString shown() const;
};
CountValue countRule(double typed);

// The input of the channel matrix page n takes its input-side values from:
// "1 - 4" all from input 1, "2 - 4" pages 1-2 from input 1 and 3-4 from
// input 2, "4 - 4" (and every other case) its own.
int sourceInput(int config, int page);
// lbChanel<n>ChangeMessage under a configuration.
QString sourceMessage(int config, int page);

// The control names of a target on a device, in page order.
QStringList paramControls(DeviceKind kind, const QString& family, const ParamTarget& target);

// The fields of a target in the image shown in its controls.
void decodeParams(const QByteArray& image, DeviceKind kind, const QString& family, const ParamTarget& target,
                  ControlState& state);

// Checks the values of the controls in their order (first failure shows its
// message and returns false) and encodes them into the image. The state is
// rewritten where the stored value shows differently (the count rule).
bool encodeParams(const ControlState& state, DeviceKind kind, const QString& family, const ParamTarget& target,
                  QByteArray& image, ControlState& shown, Operator& op);

// One segment of the parameter memory: [position, position + length).
using ParamSegment = MemorySegment;
QList<ParamSegment> paramReadSegments(DeviceKind kind, const QString& family);
QList<ParamSegment> paramWriteSegments(DeviceKind kind, const QString& family);

// The page's segments read into the image, progress split evenly.
bool readParamSegments(MemoryAccess& memory, ProgressRange progress);

// ParamWrite: the kind's parameter segments sealed and written from the
// image, the last closed with ";44;0;". Stops at the first failing
// segment; the segments before it stay written.
bool ParamWrite(MemoryAccess& memory, ProgressRange progress);

// btnParamRead<n> / ParamReadProc: the segments, then the target's fields.
bool readParamPage(MemoryAccess& memory, const ParamTarget& target, ControlState& state);
// btnParamWrite<n> / ParamWriteProc: the checks, the encoding, ParamWrite.
// A refused value sends nothing and leaves the image unchanged; segments
// not held from this device are read before the encoding.
bool writeParamPage(MemoryAccess& memory, const ParamTarget& target, ControlState& state);

} // namespace velt
