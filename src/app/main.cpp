#include "ui/MainWindow.h"
#include "ui/Translation.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    velt::installQtRussianTranslation(app);

    velt::MainWindow window(velt::startOptionsFromArgs(QCoreApplication::arguments()));
    // The main window ends the application even while other windows are open.
    QObject::connect(&window, &velt::MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();
    return app.exec();
}
