#pragma once

#include "device/ChannelMatrix.h"

#include <QWidget>
#include <optional>

class QButtonGroup;
class QLabel;
class QTableWidget;
class QToolButton;

namespace velt {

// The channel matrix sgChanels: inputs as columns, outputs as rows, one
// checkable button "btn_" + output + "_" + input over each connected cell,
// one pressed at a time; the pressed one carries the glyph. Around it the
// title and the two axis captions (pnChanelsTitle, pnChanelsInputs,
// pnChanelsOutputs).
class ChannelMatrixGrid : public QWidget {
    Q_OBJECT
public:
    explicit ChannelMatrixGrid(QWidget* parent);

    // RepaintTable: the old buttons destroyed, the grid sized for the kind,
    // a button created per cell; the pressed cell, when it is one of them,
    // stays pressed.
    void RepaintTable(DeviceKind kind, const QString& family, int config, std::optional<MatrixCell> pressed);

    // The pressed cell (GetPressedRowCol of the pressed button), and its
    // 1-based index among the buttons, 0 when none is pressed (GetPressedButtonInd).
    std::optional<MatrixCell> pressedCell() const;
    int GetPressedButtonInd() const;
    // Presses the button of a cell (no signal); false when there is none.
    bool press(const MatrixCell& cell);

    QTableWidget* sgChanels;

Q_SIGNALS:
    // btnShowChanelsClick: the user pressed the button of a cell.
    void channelButtonClicked(const MatrixCell& cell);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* CreateButton(const MatrixCell& cell);
    // SetbtnChannelsState: the glyph on the pressed button, none on the others.
    void SetbtnChannelsState();
    void sizeCells();

    QButtonGroup* group_;
    QList<QToolButton*> buttons_;
    int inputs_ = 0;
    int outputs_ = 0;
};

} // namespace velt
