/*
 * Chooses the folder a file dialog opens in, falling back when the remembered folder is empty or
 * no longer exists, and records the folder that holds the chosen file.
 */
#include "ui/services/DialogFolder.h"

#include <QDir>
#include <QFileInfo>

namespace velt {

QString dialogFolder(const QString& lastFolder, const QString& fallback)
{
    return !lastFolder.isEmpty() && QDir(lastFolder).exists() ? lastFolder : fallback;
}

void rememberDialogFolder(QString& lastFolder, const QString& chosenPath)
{
    if (!chosenPath.isEmpty()) {
        // The folder part of the choice, so "C:/data/a.bin" is kept as "C:/data".
        lastFolder = QFileInfo(chosenPath).absolutePath();
    }
}

} // namespace velt
