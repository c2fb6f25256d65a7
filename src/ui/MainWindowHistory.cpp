#include "ui/MainWindow.h"

#include "records/HistorySettings.h"
#include "ui/dialogs/HistoryWindow.h"

namespace velt {

void MainWindow::showHistory()
{
    if (!frmHistory_) {
        frmHistory_ = new HistoryWindow(readHistorySettings(options_.settingsPath), *op_, this);
        frmHistory_->setLastFolder(&settings_.lastFolder);
    }
    frmHistory_->refresh();
    frmHistory_->show();
    frmHistory_->raise();
}

} // namespace velt
