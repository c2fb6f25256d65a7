/*
 * Opens the history window: on the first call it reads the history settings from the settings
 * file, warns once if needed and builds the window; each call then refreshes it and brings it
 * forward.
 */
#include "ui/MainWindow.h"

#include "records/HistorySettings.h"
#include "ui/dialogs/HistoryWindow.h"

namespace velt {

void MainWindow::showHistory()
{
    // The window is built only once, so the history settings are read from the file only on this
    // first call.
    if (!frmHistory_) {
        const HistorySettings settings = readHistorySettings(options_.settingsPath);
        // Said once, when the history is first opened.
        if (const QString warning = exposedPasswordWarning(options_.settingsPath, settings); !warning.isEmpty()) {
            op_->showMessage(warning, QStringLiteral("Журнал"), MessageIcon::Warning);
        }
        frmHistory_ = new HistoryWindow(settings, *op_, this);
        frmHistory_->setLastFolder(&settings_.lastFolder);
    }
    frmHistory_->refresh();
    frmHistory_->show();
    frmHistory_->raise();
}

} // namespace velt
