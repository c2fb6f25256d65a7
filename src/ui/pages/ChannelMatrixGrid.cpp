/*
 * Shows a table whose row 0 and column 0 hold channel numbers and whose other cells, addressed as
 * (output row, input column), each hold a checkable tool button. All buttons sit in one exclusive
 * QButtonGroup, so at most one is pressed, and only the pressed one carries a drawn glyph.
 * RepaintTable destroys the old buttons and builds new ones from matrixCells for the device kind,
 * family and configuration. A click refreshes the glyphs and emits channelButtonClicked; press()
 * checks a button without that signal. A button's object name, made by matrixButtonName and read
 * back by matrixCellOfName, is the only link from a button to its cell.
 */
#include "ui/pages/ChannelMatrixGrid.h"

#include "device/ParamPage.h"
#include "ui/widgets/Widgets.h"

#include <QButtonGroup>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace velt {

namespace {

// Pixel size of the glyph pixmap, also used as each button's icon size so the glyph is not scaled.
constexpr int kGlyphSize = 20;

// The pressed button's glyph: a green disc with a white tick.
QIcon pressedGlyph()
{
    // Filled transparent so only the disc shows. The disc is inset by 1 px (1..19) so the 1.2 px
    // outline is not clipped at the pixmap edge.
    QPixmap pixmap(kGlyphSize, kGlyphSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 110, 40), 1.2));
    painter.setBrush(QColor(46, 160, 67));
    painter.drawEllipse(QRectF(1, 1, kGlyphSize - 2, kGlyphSize - 2));
    QPainterPath tick;
    tick.moveTo(5.5, 10.5);
    tick.lineTo(8.5, 13.5);
    tick.lineTo(14.5, 6.5);
    painter.setPen(QPen(Qt::white, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tick);
    return QIcon(pixmap);
}

// Builds a grey, bold, centred header cell with the given point size.
QTableWidgetItem* headerCell(const QString& text, int pointSize)
{
    auto* item = new QTableWidgetItem(text);
    QFont font = item->font();
    font.setPointSize(pointSize);
    font.setBold(true);
    item->setFont(font);
    item->setTextAlignment(Qt::AlignCenter);
    // Only ItemIsEnabled: the header cell cannot be selected, edited or checked.
    item->setFlags(Qt::ItemIsEnabled);
    item->setBackground(QColor(230, 230, 230));
    return item;
}

} // namespace

ChannelMatrixGrid::ChannelMatrixGrid(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("pnChanels"));
    QLabel* title = makeLabel(this, QStringLiteral("pnChanelsTitle"), QStringLiteral("Выбор канала"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    QLabel* inputs = makeLabel(this, QStringLiteral("pnChanelsInputs"), QStringLiteral("Входные каналы"));
    inputs->setAlignment(Qt::AlignCenter);
    QLabel* outputs = makeLabel(this, QStringLiteral("pnChanelsOutputs"), QStringLiteral("Выход-\nные\nканалы"));
    outputs->setAlignment(Qt::AlignCenter);

    // The fixed 260×150 size is what sizeCells divides among the cells, and scroll bars are off
    // because the cells are sized to fit it.
    sgChanels = new QTableWidget(this);
    sgChanels->setObjectName(QStringLiteral("sgChanels"));
    sgChanels->horizontalHeader()->hide();
    sgChanels->verticalHeader()->hide();
    sgChanels->setSelectionMode(QAbstractItemView::NoSelection);
    sgChanels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    sgChanels->setFocusPolicy(Qt::NoFocus);
    sgChanels->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgChanels->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sgChanels->setFixedSize(260, 150);

    // Exclusive: checking one button unchecks the one pressed before, and clicking the pressed
    // button does not uncheck it.
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(inputs, 1, 1);
    grid->addWidget(outputs, 2, 0);
    grid->addWidget(sgChanels, 2, 1, Qt::AlignLeft | Qt::AlignTop);
    // The empty stretching column 2 keeps the table and captions at the left.
    grid->setColumnStretch(2, 1);
}

void ChannelMatrixGrid::RepaintTable(DeviceKind kind, const QString& family, int config,
                                     std::optional<MatrixCell> pressed)
{
    // The old buttons go at once: out of the group, the grid and the window.
    for (QToolButton* button : std::as_const(buttons_)) {
        // The cell is found again from the button's object name; if the name does not parse, only
        // the group removal, reparenting and deferred delete happen.
        group_->removeButton(button);
        if (const auto cell = matrixCellOfName(button->objectName())) {
            sgChanels->removeCellWidget(cell->output, cell->input);
        }
        // Taking the parent away removes the button from the window at once, while deleteLater
        // defers the actual delete to the event loop.
        button->setParent(nullptr);
        button->deleteLater();
    }
    buttons_.clear();
    // clear() drops the header items but keeps the row and column counts, which are reset just
    // below.
    sgChanels->clear();

    const QList<MatrixCell> cells = matrixCells(kind, family, config);
    // With no cells both counts become 0, so the table is left with one empty cell and sizeCells
    // does nothing.
    inputs_ = cells.isEmpty() ? 0 : inputCount(kind);
    outputs_ = cells.isEmpty() ? 0 : outputCount(kind);
    sgChanels->setColumnCount(inputs_ + 1);
    sgChanels->setRowCount(outputs_ + 1);
    if (cells.isEmpty()) {
        return;
    }
    // The four-channel converter numbers its cells small, the one-input converter large.
    const bool small = kind == DeviceKind::FourChannel;
    // Large numbers are padded with four leading spaces, e.g. 3 becomes "    3".
    const auto number = [small](int n) { return small ? QString::number(n) : QStringLiteral("    %1").arg(n); };
    sgChanels->setItem(0, 0, headerCell(QString(), 8));
    for (int input = 1; input <= inputs_; ++input) {
        sgChanels->setItem(0, input, headerCell(number(input), small ? 8 : 14));
    }
    for (int output = 1; output <= outputs_; ++output) {
        sgChanels->setItem(output, 0, headerCell(number(output), small ? 8 : 14));
    }
    // Sized here, after the new counts are set, so every column and row, headers included, gets
    // the new size.
    sizeCells();
    for (const MatrixCell& cell : cells) {
        QToolButton* button = CreateButton(cell);
        // A pressed cell that is not among the new cells leaves every button unchecked. setChecked
        // does not emit clicked, so no channelButtonClicked is sent.
        button->setChecked(pressed && *pressed == cell);
    }
    // Glyphs are set once, after every checked state is in place.
    SetbtnChannelsState();
}

// The button is created without a parent; setCellWidget puts it into the table.
QToolButton* ChannelMatrixGrid::CreateButton(const MatrixCell& cell)
{
    auto* button = new QToolButton;
    button->setObjectName(matrixButtonName(cell));
    button->setCheckable(true);
    button->setAutoRaise(false);
    button->setToolTip(combinedPanelTitle(cell));
    button->setIconSize(QSize(kGlyphSize, kGlyphSize));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    group_->addButton(button);
    buttons_.append(button);
    sgChanels->setCellWidget(cell.output, cell.input, button);
    // clicked comes after the group has updated the checked states, so the glyph refresh sees the
    // new press. Clicking the already pressed button emits the same cell again.
    connect(button, &QToolButton::clicked, this, [this, cell] {
        SetbtnChannelsState();
        Q_EMIT channelButtonClicked(cell);
    });
    return button;
}

void ChannelMatrixGrid::SetbtnChannelsState()
{
    // Built once, on the first call, and shared by every button.
    static const QIcon glyph = pressedGlyph();
    for (QToolButton* button : std::as_const(buttons_)) {
        button->setIcon(button->isChecked() ? glyph : QIcon());
    }
}

// Returns the first checked button in creation order. The result is nullopt when none is checked
// or its name does not parse.
std::optional<MatrixCell> ChannelMatrixGrid::pressedCell() const
{
    for (const QToolButton* button : buttons_) {
        if (button->isChecked()) {
            return matrixCellOfName(button->objectName());
        }
    }
    return std::nullopt;
}

int ChannelMatrixGrid::GetPressedButtonInd() const
{
    for (qsizetype i = 0; i < buttons_.size(); ++i) {
        if (buttons_[i]->isChecked()) {
            // Buttons are numbered 1-based in the order matrixCells gave the cells.
            return static_cast<int>(i + 1);
        }
    }
    return 0;
}

// Matches by object name. The exclusive group unchecks the previous button, no clicked signal
// fires, and an unknown cell changes nothing.
bool ChannelMatrixGrid::press(const MatrixCell& cell)
{
    for (QToolButton* button : std::as_const(buttons_)) {
        if (button->objectName() == matrixButtonName(cell)) {
            button->setChecked(true);
            SetbtnChannelsState();
            return true;
        }
    }
    return false;
}

void ChannelMatrixGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    sizeCells();
}

// Column width = (grid width - inputs) / (inputs + 1) - 1, row height likewise.
void ChannelMatrixGrid::sizeCells()
{
    if (inputs_ == 0 || outputs_ == 0) {
        return;
    }
    // Example: 4 inputs on the 260 px table gives (260 − 4) / 5 − 1 = 51 − 1 = 50 px per column. 4
    // outputs on 150 px gives (146 / 5) − 1 = 28 px per row.
    const int width = (sgChanels->width() - inputs_) / (inputs_ + 1) - 1;
    const int height = (sgChanels->height() - outputs_) / (outputs_ + 1) - 1;
    for (int column = 0; column <= inputs_; ++column) {
        sgChanels->setColumnWidth(column, width);
    }
    for (int row = 0; row <= outputs_; ++row) {
        sgChanels->setRowHeight(row, height);
    }
}

} // namespace velt
