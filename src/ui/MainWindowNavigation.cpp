// Page changes of PageControl1, the menu items each page type enables, and
// the panels of the parameter tree.
#include "ui/MainWindow.h"

#include "ui/pages/ParametersPage.h"
#include "ui/widgets/PageControl.h"

#include <QAction>
#include <QTreeWidget>

namespace velt {

namespace {

// One row per tab caption: the page type it stands for, and which of the four menu items stay
// enabled while that page is shown.
struct PageTypeRow {
    const char* caption;
    PageType type;
    // Which of mnuEEPROMRead, mnuMessages, mnuErrorDiagEnable, mnuParam stay enabled.
    bool eepromRead, messages, errorDiag, param;
};

// Rows are matched by caption text, not position, so hidden tabs do not shift the types. Each
// PageType value has exactly one row here.
constexpr PageTypeRow kPageTypes[] = {
    {"Связь", PageType::Connection, false, true, false, false},
    {"Параметры", PageType::Parameters, true, true, false, false},
    {"Измерение", PageType::Measurement, false, false, true, false},
    {"Управление реле", PageType::Relays, false, true, false, false},
    {"Градуировка", PageType::Calibration, false, false, false, false},
    {"Поверка", PageType::Verification, false, false, false, true},
    {"ОТК", PageType::Acceptance, false, false, false, false},
};

const PageTypeRow& rowOf(PageType type)
{
    for (const PageTypeRow& row : kPageTypes) {
        if (row.type == type) {
            return row;
        }
    }
    // Every PageType value has a row above, so this fallback to the Connection row is not reached.
    return kPageTypes[0];
}

} // namespace

// Compares the tab caption at index with each row. A caption that matches no row yields
// Connection.
PageType MainWindow::pageTypeAt(int index) const
{
    const QString caption = pageControl_->tabText(index);
    for (const PageTypeRow& row : kPageTypes) {
        if (caption == QString::fromUtf8(row.caption)) {
            return row.type;
        }
    }
    return PageType::Connection;
}

// Refuses to leave the page, with a message, while graduation holds the pages locked or a search
// runs. Otherwise it allows the change.
bool MainWindow::mayLeavePage()
{
    if (session_.run.pagesLocked()) {
        op_->showMessage(QStringLiteral("Для доступа к другим панелям необходимо завершить градуировку"),
                         QStringLiteral("Внимание"), MessageIcon::Information);
        return false;
    }
    if (session_.searchRunning) {
        op_->showMessage(QStringLiteral("Другие панели станут доступны после окончания поиска"),
                         QStringLiteral("Внимание"), MessageIcon::Information);
        return false;
    }
    return true;
}

void MainWindow::showChosenPage()
{
    const int index = pageControl_->currentIndex();
    // Focus goes to the parameter tree when the tab at position 1 is current; this check uses the
    // position, not the caption.
    if (index == 1) {
        parameters_->TreeView1->setFocus();
    }
    updateMenuForPage(pageTypeAt(index));
}

// Enables all four items, then disables those the page's row does not keep. For example,
// Measurement keeps only mnuErrorDiagEnable, and Graduation and ОТК disable all four.
void MainWindow::updateMenuForPage(PageType type)
{
    QAction* items[] = {menu_.mnuEEPROMRead, menu_.mnuMessages, menu_.mnuErrorDiagEnable, menu_.mnuParam};
    for (QAction* item : items) {
        item->setEnabled(true);
    }
    const PageTypeRow& row = rowOf(type);
    const bool keep[] = {row.eepromRead, row.messages, row.errorDiag, row.param};
    for (int i = 0; i < 4; ++i) {
        if (!keep[i]) {
            items[i]->setEnabled(false);
        }
    }
}

void MainWindow::hideParameterTables()
{
    parameters_->HideAllParamTables();
}

void MainWindow::showTreeChoice()
{
    // The panel depends on the identified device's family and on whether a channel button is
    // pressed.
    parameters_->showSelectedPanel(session_.identity().familyMajVer, channelButtonPressed_);
}

} // namespace velt
