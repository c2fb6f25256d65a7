#include "ui/dialogs/ChartsWindow.h"

namespace velt {

ChartsWindow::ChartsWindow(QWidget* owner) : QWidget(owner, Qt::Window)
{
    setObjectName(QStringLiteral("TForm4"));
    setWindowTitle(QStringLiteral("Графики"));
    resize(640, 420);
}

} // namespace velt
