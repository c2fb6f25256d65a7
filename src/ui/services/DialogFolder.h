#pragma once

#include <QString>

namespace velt {

// The folder the window's file dialogs open in: the folder of the last file
// chosen in any of them, kept in the settings ([Interface] LastFolder) so the
// next session starts there too; before any choice (or when that folder is
// gone) the dialog's own starting folder.
QString dialogFolder(const QString& lastFolder, const QString& fallback);

// Keeps the folder of a chosen file; an empty choice (the dialog was
// cancelled) changes nothing.
void rememberDialogFolder(QString& lastFolder, const QString& chosenPath);

} // namespace velt
