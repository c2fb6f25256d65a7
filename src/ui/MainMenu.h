#pragma once

class QAction;
class QMainWindow;
class QMenu;

namespace velt {

// The main menu of the window with the object names the operations use.
struct MainMenu {
    QMenu* N1;                   // "&Файл"
    QAction* mnuHistory;         // "Журнал"
    QAction* N4;                 // "&Выход"
    QMenu* mnuMemory;            // "&Память"
    QAction* mnuEEPROMRead;      // "П&рочитать"
    QAction* EEPROMToFile;       // "Сохранить в файл"
    QAction* FileToEEPROM;       // "Загрузить из файла"
    QMenu* mnuSettings;          // "&Настройки"
    QAction* mnuMessages;        // "Сообщения", checkable (EnableMessages)
    QAction* mnuErrorDiagEnable; // "Отображать ошибки измерения", checkable (MeasureDiagnostics)
    QAction* mnuParam;           // "Параметры поверки"
    QMenu* N3;                   // "&Справка"
    QAction* N2;                 // "&О программе"
};

MainMenu buildMainMenu(QMainWindow& window);

} // namespace velt
