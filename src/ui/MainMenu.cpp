/*
 * Builds the window's menu bar with four menus and their items, giving each one an object name so
 * other code can find it by that name. buildMainMenu hands back pointers to the objects it keeps,
 * and Qt parents each menu to the bar and each action to its menu.
 */
#include "ui/MainMenu.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace velt {

namespace {

QMenu* addMenu(QMainWindow& window, const char* name, const QString& title)
{
    QMenu* menu = window.menuBar()->addMenu(title);
    menu->setObjectName(QLatin1String(name));
    return menu;
}

QAction* addItem(QMenu* menu, const char* name, const QString& text, bool checkable = false)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(QLatin1String(name));
    // Only the two settings toggles pass true; every other item stays a plain command.
    action->setCheckable(checkable);
    return action;
}

} // namespace

MainMenu buildMainMenu(QMainWindow& window)
{
    window.menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    // Value-initialised, so a field stays null until it is assigned below.
    MainMenu menu{};
    menu.N1 = addMenu(window, "N1", QStringLiteral("&Файл"));
    menu.mnuHistory = addItem(menu.N1, "mnuHistory", QStringLiteral("&Журнал"));
    menu.N1->addSeparator();
    menu.N4 = addItem(menu.N1, "N4", QStringLiteral("&Выход"));

    menu.mnuMemory = addMenu(window, "mnuMemory", QStringLiteral("&Память"));
    menu.mnuEEPROMRead = addItem(menu.mnuMemory, "mnuEEPROMRead", QStringLiteral("П&рочитать"));
    menu.mnuMemory->addSeparator();
    menu.EEPROMToFile = addItem(menu.mnuMemory, "EEPROMToFile", QStringLiteral("Сохранить в файл"));
    menu.FileToEEPROM = addItem(menu.mnuMemory, "FileToEEPROM", QStringLiteral("Загрузить из файла"));

    menu.mnuSettings = addMenu(window, "mnuSettings", QStringLiteral("&Настройки"));
    menu.mnuMessages = addItem(menu.mnuSettings, "mnuMessages", QStringLiteral("Сообщения"), true);
    menu.mnuErrorDiagEnable =
        addItem(menu.mnuSettings, "mnuErrorDiagEnable", QStringLiteral("Отображать ошибки измерения"), true);
    menu.mnuParam = addItem(menu.mnuSettings, "mnuParam", QStringLiteral("Параметры поверки"));

    menu.N3 = addMenu(window, "N3", QStringLiteral("&Справка"));
    // MainMenu has no field for this item, so its returned action is dropped here.
    addItem(menu.N3, "mnuGuide", QStringLiteral("&Руководство пользователя")); // found by its name
    menu.N2 = addItem(menu.N3, "N2", QStringLiteral("&О программе"));
    return menu;
}

} // namespace velt
