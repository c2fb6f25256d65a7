/*
 * Implements the channel-matrix rules. It lists the connected input-output cells for a kind and
 * configuration, and maps cells to button names and back. It also gives the combined panel's title
 * and decides, from the configuration, which inputs carry a signal, which calibration channels are
 * enabled and which pages are locked.
 */
#include "device/ChannelMatrix.h"

#include "device/ParamPage.h"
#include "shell/DeviceDescription.h"

namespace velt {

bool hasChannelMatrix(DeviceKind kind, const QString& family)
{
    return hasCombinedPanel(kind, family);
}

QList<MatrixCell> matrixCells(DeviceKind kind, const QString& family, int config)
{
    if (!hasChannelMatrix(kind, family)) {
        return {};
    }
    QList<MatrixCell> cells;
    const int outputs = outputCount(kind);
    for (int output = 1; output <= outputs; ++output) {
        // Only the four-channel kind takes its input from sourceInput; every other matrix kind
        // feeds each output from input 1. For example, three outputs give (1,1), (1,2) and (1,3).
        const int input = kind == DeviceKind::FourChannel ? sourceInput(config, output) : 1;
        cells.append({input, output});
    }
    return cells;
}

QString matrixButtonName(const MatrixCell& cell)
{
    // Output comes first, then input: a cell with input 2 and output 3 is named "btn_3_2".
    return QStringLiteral("btn_%1_%2").arg(cell.output).arg(cell.input);
}

std::optional<MatrixCell> matrixCellOfName(const QString& name)
{
    const QStringList parts = name.split(QLatin1Char('_'));
    // "btn_3_2" gives output 3 and input 2. Only values below 1 are refused; upper bounds are not
    // checked.
    if (parts.size() != 3 || parts.at(0) != QLatin1String("btn")) {
        return std::nullopt;
    }
    bool outputOk = false;
    bool inputOk = false;
    const int output = parts.at(1).toInt(&outputOk);
    const int input = parts.at(2).toInt(&inputOk);
    if (!outputOk || !inputOk || output < 1 || input < 1) {
        return std::nullopt;
    }
    return MatrixCell{input, output};
}

QString combinedPanelTitle(const MatrixCell& cell)
{
    return QStringLiteral("Входной канал %1, Выходной канал %2").arg(cell.input).arg(cell.output);
}

bool inputInUse(int config, int input)
{
    switch (config) {
    case ConfigOneFour:
        return input == 1;
    case ConfigTwoFour:
        return input == 1 || input == 2;
    default:
        // Covers ConfigFourFour and any other value.
        return input >= 1 && input <= 4;
    }
}

bool calibrationChannelEnabled(DeviceKind kind, const QString& family, int config, int channel)
{
    if (channel < 1 || channel > inputCount(kind)) {
        return false;
    }
    // Only the four-channel kind of an Xx family limits the channels to the inputs in use; other
    // devices enable every channel within their input count.
    return kind != DeviceKind::FourChannel || !isXxFamily(family) || inputInUse(config, channel);
}

bool pageInputLocked(int config, int page)
{
    // Configurations 0 and 1 lock pages 2-4; every other value, and page 1, stays unlocked.
    return (config == ConfigOneFour || config == ConfigTwoFour) && page >= 2 && page <= 4;
}

} // namespace velt
