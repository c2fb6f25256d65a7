#include "ui/pages/TreeMarks.h"

#include <QTreeWidget>

namespace velt {

namespace {

constexpr int kMarkRole = Qt::UserRole + 1;

QTreeWidgetItem* findNode(const QTreeWidget* tree, const QString& nodeText)
{
    if (tree == nullptr) {
        return nullptr;
    }
    const QList<QTreeWidgetItem*> found = tree->findItems(nodeText, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

void setUnsavedMark(QTreeWidget* tree, const QString& nodeText, bool marked)
{
    QTreeWidgetItem* node = findNode(tree, nodeText);
    if (node == nullptr || node->data(0, kMarkRole).toBool() == marked) {
        return;
    }
    node->setData(0, kMarkRole, marked);
    QFont font = node->font(0);
    font.setBold(marked);
    node->setFont(0, font);
    node->setForeground(0, marked ? QBrush(Qt::darkRed) : QBrush());
}

bool hasUnsavedMark(const QTreeWidget* tree, const QString& nodeText)
{
    const QTreeWidgetItem* node = findNode(tree, nodeText);
    return node != nullptr && node->data(0, kMarkRole).toBool();
}

} // namespace velt
