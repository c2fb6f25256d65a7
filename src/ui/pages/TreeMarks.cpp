/*
 * Draws and queries the unsaved-change mark on parameter-tree nodes. A node is found by its exact
 * text anywhere in the tree. The mark's state lives in a custom data role of column 0, so
 * hasUnsavedMark reads it back without looking at the font or icon.
 */
#include "ui/pages/TreeMarks.h"

#include <QBrush>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidget>

namespace velt {

namespace {

constexpr int kMarkRole = Qt::UserRole + 1;

QTreeWidgetItem* findNode(const QTreeWidget* tree, const QString& nodeText)
{
    if (tree == nullptr) {
        return nullptr;
    }
    // When several nodes share the text, only the first match carries the mark.
    const QList<QTreeWidgetItem*> found = tree->findItems(nodeText, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// A small orange dot beside a node with unsaved edits.
QIcon unsavedGlyph()
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(170, 80, 0), 1));
    painter.setBrush(QColor(245, 140, 20));
    painter.drawEllipse(QRectF(1.5, 1.5, 9, 9));
    return QIcon(pixmap);
}

} // namespace

void setUnsavedMark(QTreeWidget* tree, const QString& nodeText, bool marked)
{
    QTreeWidgetItem* node = findNode(tree, nodeText);
    // An unchanged state returns before any restyling, so repeated calls cost only the lookup.
    if (node == nullptr || node->data(0, kMarkRole).toBool() == marked) {
        return;
    }
    // Built once, on the first call that gets past the early return.
    static const QIcon glyph = unsavedGlyph();
    node->setData(0, kMarkRole, marked);
    QFont font = node->font(0);
    font.setBold(marked);
    node->setFont(0, font);
    // Unmarking restores the default icon, brush and weight rather than remembering earlier ones.
    node->setIcon(0, marked ? glyph : QIcon());
    node->setForeground(0, marked ? QBrush(Qt::darkRed) : QBrush());
    tree->viewport()->update();
}

bool hasUnsavedMark(const QTreeWidget* tree, const QString& nodeText)
{
    const QTreeWidgetItem* node = findNode(tree, nodeText);
    return node != nullptr && node->data(0, kMarkRole).toBool();
}

} // namespace velt
