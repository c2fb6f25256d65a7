#pragma once

#include <QString>

class QTreeWidget;

namespace velt {

// The unsaved-change mark of a node of the parameter tree: the node's text
// drawn bold in a warning colour while its group holds edits not yet
// written. The node keeps its text, so lookups by text still find it.
void setTreeNodeMarked(QTreeWidget* tree, const QString& nodeText, bool marked);
bool treeNodeMarked(const QTreeWidget* tree, const QString& nodeText);

} // namespace velt
