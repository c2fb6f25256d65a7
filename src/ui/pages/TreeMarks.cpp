#include "ui/pages/TreeMarks.h"

#include <QBrush>
#include <QTreeWidget>

namespace velt {

namespace {

QTreeWidgetItem* findNode(const QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

void setTreeNodeMarked(QTreeWidget* tree, const QString& nodeText, bool marked)
{
    QTreeWidgetItem* node = findNode(tree, nodeText);
    if (node == nullptr) {
        return;
    }
    QFont font = node->font(0);
    font.setBold(marked);
    node->setFont(0, font);
    node->setForeground(0, marked ? QBrush(QColor(0xb7, 0x1c, 0x1c)) : QBrush());
    tree->viewport()->update();
}

bool treeNodeMarked(const QTreeWidget* tree, const QString& nodeText)
{
    const QTreeWidgetItem* node = findNode(tree, nodeText);
    return node != nullptr && node->font(0).bold();
}

} // namespace velt
