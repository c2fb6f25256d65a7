#include "link/NetworkPortSettings.h"
#include "ui/MainWindow.h"
#include "ui/pages/ConnectionPage.h"

#include <QComboBox>
#include <QInputDialog>

namespace velt {

namespace {

const QString kNetworkPortCaption = QStringLiteral("Сетевой порт");

} // namespace

bool MainWindow::addNetworkPort(const QString& name)
{
    const QString port = name.trimmed();
    // A name that does not parse is rejected with a message, and nothing is stored or listed.
    if (!parseNetworkPort(port)) {
        op_->showMessage(QStringLiteral("«%1» не имя сетевого порта: нужно rfc2217://УЗЕЛ:ПОРТ или tcp://УЗЕЛ:ПОРТ, "
                                        "например rfc2217://192.168.1.20:4001")
                             .arg(port),
                         kNetworkPortCaption, MessageIcon::Error);
        return false;
    }
    // The port is offered from now on even when the file cannot keep it.
    QString error;
    // A failed write to the settings file only warns. The port still joins the session's list and
    // the connection page.
    if (!velt::addNetworkPort(options_.settingsPath, port, &error)) {
        op_->showMessage(error, kNetworkPortCaption, MessageIcon::Warning);
    }
    // This keeps a port entered twice from being listed twice in the session.
    if (!session_.portList.contains(port)) {
        session_.portList.append(port);
    }
    connection_->addPort(port);
    // The new port becomes the selected one on the connection page.
    connection_->cbPORTI->setCurrentIndex(connection_->cbPORTI->findText(port));
    return true;
}

void MainWindow::askForNetworkPort()
{
    // The port list is read by the work of a running operation.
    if (framing_->isRunning() || session_.searchRunning || session_.readingsRunning) {
        op_->showMessage(QStringLiteral("Сетевой порт добавляется, когда не идёт ни одна операция."),
                         kNetworkPortCaption, MessageIcon::Information);
        return;
    }
    bool ok = false;
    const QString name = QInputDialog::getText(
        this, kNetworkPortCaption,
        QStringLiteral("Порт сервера последовательных портов:\n"
                       "rfc2217://УЗЕЛ:ПОРТ (скорость задаёт программа) или tcp://УЗЕЛ:ПОРТ (скорость задаёт сервер)"),
        QLineEdit::Normal, QStringLiteral("rfc2217://"), &ok);
    // Cancelling the dialog adds nothing.
    if (ok) {
        addNetworkPort(name);
    }
}

void MainWindow::keepNetworkSessions()
{
    // The current device port is always kept. The calibrator port is kept only while the
    // calibrator is connected, and all other network sessions are closed.
    QStringList keep{session_.currentPort()};
    if (session_.calibratorConnected) {
        keep.append(session_.calibratorPort.get());
    }
    networkLines_.closeAllExcept(keep);
}

} // namespace velt
