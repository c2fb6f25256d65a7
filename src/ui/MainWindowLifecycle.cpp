// The busy guard and the closing of the window.
#include "ui/MainWindow.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QEventLoop>
#include <QTimer>

#include "ui/widgets/Widgets.h"

namespace velt {

// Returns false at once when no readings run. Otherwise it asks whether to stop them: No refuses
// (true); Yes clicks btnReadingsStop and keeps events flowing until readingsRunning clears, then
// returns false.
bool MainWindow::busyGuardRefuses()
{
    if (!session_.readingsRunning) {
        return false;
    }
    const bool stop = op_->askYesNo(QStringLiteral("Активен режим измерения, доступ к другим функцмям, а также выход "
                                                   "из программы недоступны.\r\nОстановить измерение?"),
                                    QStringLiteral("Внимание"), MessageIcon::Warning);
    if (!stop) {
        return true;
    }
    if (auto* stopButton = findControl<QAbstractButton>(this, QStringLiteral("btnReadingsStop"))) {
        stopButton->click();
    }
    // Keep the window live until the readings have stopped.
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (!session_.readingsRunning) {
            loop.quit();
        }
    });
    poll.start(OperationFraming::kSettlePollMs);
    // The loop is skipped when the click has already stopped the readings, so there is no wait for
    // a poll tick.
    if (session_.readingsRunning) {
        loop.exec();
    }
    return false;
}

// A graduation lock or a running search refuses with a message. Readings in progress go through
// the busy guard, and the close is refused while they still run.
bool MainWindow::mayClose()
{
    if (session_.run.pagesLocked()) {
        op_->showMessage(QStringLiteral("Остановите градуировку!"), QStringLiteral("Внимание"),
                         MessageIcon::Information);
        return false;
    }
    if (session_.searchRunning) {
        op_->showMessage(QStringLiteral("Остановите поиск!"), QStringLiteral("Внимание"), MessageIcon::Information);
        return false;
    }
    return !busyGuardRefuses() && !session_.readingsRunning;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
    // closed is emitted only after the close was accepted.
    Q_EMIT closed();
}

} // namespace velt
