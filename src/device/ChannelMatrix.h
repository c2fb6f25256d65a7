#pragma once

#include "shell/DeviceKind.h"

#include <QList>
#include <QString>
#include <optional>

namespace velt {

// The input-by-output channel matrix of the devices that edit their
// parameters on one combined panel (kind 4, kind 1 with "41"/"42"): one
// button per connected (input, output) cell, named "btn_" + output + "_" +
// input, one of them pressed at a time.
struct MatrixCell {
    int input = 1;
    int output = 1;
    bool operator==(const MatrixCell&) const = default;
};

// Channel configurations of the four-channel converter with shared inputs
// (ChanelConfig): "1 - 4", "2 - 4", "4 - 4".
enum ChannelConfig { ConfigOneFour = 0, ConfigTwoFour = 1, ConfigFourFour = 2 };

// Whether the kind and family use the matrix (and with it the combined panel).
bool hasChannelMatrix(DeviceKind kind, const QString& family);

// The connected cells of a kind under a configuration, in output order;
// empty for kinds without the matrix. The configuration matters only on the
// four-channel converter; anything other than 0 or 1 counts as "4 - 4".
QList<MatrixCell> matrixCells(DeviceKind kind, const QString& family, int config);

// "btn_" + output + "_" + input, and back (GetPressedRowCol); nothing for
// a name that is not a matrix button's.
QString matrixButtonName(const MatrixCell& cell);
std::optional<MatrixCell> matrixCellOfName(const QString& name);

// The single tab of tsCombinedParam for a pressed cell.
QString combinedPanelTitle(const MatrixCell& cell);

// Whether an input carries a signal under a configuration: input 1 always,
// input 2 with "2 - 4" and "4 - 4", inputs 3 and 4 with "4 - 4" only. The
// ADC calibration channel buttons and the verification inputs follow it.
bool inputInUse(int config, int input);

// Whether the calibration and verification button of a channel is enabled
// on a device: within the kind's input count, and on the shared-input
// variant only for the inputs its configuration uses.
bool calibrationChannelEnabled(DeviceKind kind, const QString& family, int config, int channel);

// The input-side controls of channel page n that a configuration copies
// from the source input and locks ("1 - 4": pages 2-4; "2 - 4": pages 2-4;
// "4 - 4": none): whether page n is locked.
bool pageInputLocked(int config, int page);

} // namespace velt
