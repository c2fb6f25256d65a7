#pragma once

#include <QString>

class QTreeWidget;

namespace velt {

// The unsaved-change mark of a node of the parameter tree: set when the
// user edits a field of the node's panel, cleared by a successful read or
// write of its segment. A marked node is drawn bold and dark red; its text
// stays as it is (the panels are chosen by the node texts).
void setUnsavedMark(QTreeWidget* tree, const QString& nodeText, bool marked);
bool hasUnsavedMark(const QTreeWidget* tree, const QString& nodeText);

} // namespace velt
