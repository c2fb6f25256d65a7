#include "ui/MainWindow.h"
#include "ui/Translation.h"

#include "shell/AppPaths.h"
#include "shell/AppVersion.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Answered before the window system is touched, so it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("velt-orn %s\n", velt::applicationVersion().toUtf8().constData());
            return 0;
        }
    }
    QApplication app(argc, argv);
    velt::installQtRussianTranslation(app);

    const velt::StartOptions options = velt::startOptionsFromArgs(QCoreApplication::arguments());
    // A first demonstration start of an installed program begins with the
    // demonstration settings in the user's configuration folder.
    velt::prepareSettingsFile(options.settingsPath, options.demo ? velt::installedDemoSettingsPath() : QString());
    velt::MainWindow window(options);
    // The main window ends the application even while other windows are open.
    QObject::connect(&window, &velt::MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    window.show();
    return app.exec();
}
