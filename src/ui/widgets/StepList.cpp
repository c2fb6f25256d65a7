/*
 * Shows a procedure's steps with a state mark on each row. Each item stores its State as an int
 * under kStateRole. StepList writes and reads that value, and StepDelegate reads it at paint time
 * to choose the mark. The delegate paints the whole row itself, including the background, the mark
 * within the left indent and the text after it.
 */
#include "ui/widgets/StepList.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

namespace velt {

namespace {

// Custom item role that holds the row's StepList::State.
constexpr int kStateRole = Qt::UserRole + 1;

// Draws a row: the selection background, the state's mark, the text.
class StepDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        const bool selected = (option.state & QStyle::State_Selected) != 0;
        // The delegate fills the background itself, because none of the default item painting
        // runs.
        painter->fillRect(row, selected ? option.palette.highlight() : option.palette.base());

        // The mark is centred in the indent, (30 - 14) / 2 = 8 pixels in, so it spans left+8 to
        // left+22. It is centred vertically on the row, and the 0.5 shift puts it on pixel
        // centres. For a row from y 0 to 19, center().y() is 9 and the mark's top is 2.5.
        const QRectF mark(row.left() + (StepList::kTextIndent - StepList::kMarkSize) / 2.0,
                          row.center().y() - StepList::kMarkSize / 2.0 + 0.5, StepList::kMarkSize,
                          StepList::kMarkSize);
        // Waiting, and any value other than Running or Done, draws no mark.
        const int state = index.data(kStateRole).toInt();
        if (state == StepList::Running) {
            drawArrow(painter, mark);
        } else if (state == StepList::Done) {
            drawTick(painter, mark);
        }

        painter->setPen(selected ? option.palette.highlightedText().color() : option.palette.text().color());
        const QRect text = row.adjusted(StepList::kTextIndent, 0, 0, 0);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // The indent is added to the width so the text is not clipped. The height is at least 14 +
        // 4 = 18, so the mark fits.
        size.setWidth(size.width() + StepList::kTextIndent);
        size.setHeight(std::max(size.height(), StepList::kMarkSize + 4));
        return size;
    }

private:
    // Running: a filled blue arrow pointing at the text.
    static void drawArrow(QPainter* painter, const QRectF& box)
    {
        // The shaft runs from 1 pixel in, between 30% and 70% of the height, to the box's
        // horizontal midpoint. From there the head widens to the full height and meets at the
        // right edge. In a 14-pixel box the shaft spans 4.2 to 9.8 pixels down.
        QPainterPath path;
        path.moveTo(box.left() + 1, box.top() + box.height() * 0.3);
        path.lineTo(box.left() + box.width() * 0.5, box.top() + box.height() * 0.3);
        path.lineTo(box.left() + box.width() * 0.5, box.top());
        path.lineTo(box.right(), box.center().y());
        path.lineTo(box.left() + box.width() * 0.5, box.bottom());
        path.lineTo(box.left() + box.width() * 0.5, box.top() + box.height() * 0.7);
        path.lineTo(box.left() + 1, box.top() + box.height() * 0.7);
        path.closeSubpath();
        // A darker 1-pixel outline is drawn around a lighter blue fill.
        painter->setPen(QPen(QColor(0x1f, 0x4e, 0x9a), 1));
        painter->setBrush(QColor(0x3a, 0x7b, 0xd5));
        painter->drawPath(path);
    }

    // Done: a green tick.
    static void drawTick(QPainter* painter, const QRectF& box)
    {
        // The tick is an open polyline: down from (10%, 55%) to (40%, 85%), then up to (92%, 15%).
        QPainterPath path;
        path.moveTo(box.left() + box.width() * 0.1, box.top() + box.height() * 0.55);
        path.lineTo(box.left() + box.width() * 0.4, box.top() + box.height() * 0.85);
        path.lineTo(box.left() + box.width() * 0.92, box.top() + box.height() * 0.15);
        painter->setPen(QPen(QColor(0x1e, 0x8c, 0x2e), 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // NoBrush keeps the open path from being filled as a closed shape.
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(path);
    }
};

} // namespace

StepList::StepList(const QString& objectName, QWidget* parent) : QListWidget(parent)
{
    setObjectName(objectName);
    // The delegate is parented to the list and is deleted with it.
    setItemDelegate(new StepDelegate(this));
    // Rows cannot be selected or focused, so the list only shows the procedure's progress.
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
}

void StepList::setSteps(const QStringList& texts)
{
    // clear() deletes the previous items, so pointers to them must not be kept.
    clear();
    for (const QString& text : texts) {
        auto* row = new QListWidgetItem(text, this);
        row->setData(kStateRole, Waiting);
    }
}

void StepList::setStepState(int row, int state)
{
    // item() returns null for a row outside the list, and such calls are ignored.
    if (QListWidgetItem* step = item(row)) {
        step->setData(kStateRole, state);
    }
}

int StepList::stepState(int row) const
{
    const QListWidgetItem* step = item(row);
    // A row outside the list reads as Waiting.
    return step ? step->data(kStateRole).toInt() : Waiting;
}

void StepList::resetStates()
{
    for (int row = 0; row < count(); ++row) {
        setStepState(row, Waiting);
    }
}

} // namespace velt
