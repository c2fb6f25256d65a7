/*
 * Carries out the shell's Operator calls on the window: message boxes, progress, and text, state
 * and step changes of controls found by object name. Every call except progress goes through
 * onWindowThread, which runs it directly on the window thread and otherwise hands it to the window
 * thread and waits. Progress from a worker is coalesced through two atomics so the worker never
 * waits for the bar. Once detach() is called, calls from worker threads are dropped; calls already
 * queued skip their work when they run.
 */
#include "ui/services/WindowOperator.h"

#include "shell/StepStatus.h"
#include "ui/services/OperationControls.h"
#include "ui/widgets/StatusPanels.h"
#include "ui/widgets/StepList.h"
#include "ui/widgets/Widgets.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextCursor>
#include <QThread>
#include <QWidget>

namespace velt {

namespace {

// Message texts use Windows line ends, some of them the wrong way round
// ("\n\r"); the box shows one plain new line for each.
QString boxText(const QString& text)
{
    // The order matters: "\r\n" is replaced first so it becomes one new line rather than two, then
    // the reversed pair, then any lone "\r"; "a\r\nb\n\rc" becomes "a\nb\nc".
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

const QString kStatusPrefix = QStringLiteral("StatusBar:");

} // namespace

WindowOperator::WindowOperator(QWidget& window) : window_(window) {}

// Information is also the result for any value outside the four listed.
QMessageBox::Icon WindowOperator::boxIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Information:
        break;
    }
    return QMessageBox::Information;
}

void WindowOperator::onWindowThread(const std::function<void()>& call)
{
    // A blocking queued call from the window thread itself would wait on its own event loop
    // forever, so the call runs directly here.
    if (QThread::currentThread() == window_.thread()) {
        call();
        return;
    }
    if (detached_) {
        return;
    }
    // Capturing call by reference holds only because the connection is blocking: this method does
    // not return until the lambda has run or been dropped. The second detached_ check covers a
    // detach that happens while the call waits in the queue.
    QMetaObject::invokeMethod(
        &window_,
        [this, &call] {
            if (!detached_) {
                call();
            }
        },
        Qt::BlockingQueuedConnection);
}

void WindowOperator::fitCaption(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    // Title bars draw their caption in a bold face, with the window icon on
    // the left and the frame's buttons on the right.
    QFont title = box.font();
    // The new row spans every column, so the spacer sets the minimum width of the whole box. For a
    // caption 200 pixels wide in bold, the spacer asks for 350.
    title.setBold(true);
    constexpr int kFrameButtonsAndIcon = 150;
    const int wanted = QFontMetrics(title).horizontalAdvance(box.windowTitle()) + kFrameButtonsAndIcon;
    grid->addItem(new QSpacerItem(wanted, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void WindowOperator::showMessage(const QString& text, const QString& caption, MessageIcon icon)
{
    onWindowThread([&] {
        QMessageBox box(boxIcon(icon), caption, boxText(text), QMessageBox::Ok, &window_);
        fitCaption(box);
        box.exec();
    });
}

bool WindowOperator::askYesNo(const QString& text, const QString& caption, MessageIcon icon)
{
    // Stays false when a detached operator drops the call from a worker, so the question answers
    // No.
    bool yes = false;
    onWindowThread([&] {
        QMessageBox box(boxIcon(icon), caption, boxText(text), QMessageBox::Yes | QMessageBox::No, &window_);
        box.setDefaultButton(QMessageBox::Yes);
        fitCaption(box);
        yes = box.exec() == QMessageBox::Yes;
    });
    return yes;
}

void WindowOperator::showProgress(int percent)
{
    if (auto* bar = findControl<QProgressBar>(&window_, QStringLiteral("ProgressBar1"))) {
        bar->setValue(percent);
    }
}

// On the window thread the bar is set at once.
void WindowOperator::setProgress(int percent)
{
    if (QThread::currentThread() == window_.thread()) {
        showProgress(percent);
        return;
    }
    // The worker does not wait for the bar: the latest value is shown by one
    // queued update. Later calls are queued behind it, so order holds.
    latestProgress_ = percent;
    // exchange returns the old flag: only the first call since the last update queues one, and
    // later calls only replace latestProgress_. Values 10, 20 and 30 set before the window thread
    // runs show only 30.
    if (detached_ || progressQueued_.exchange(true)) {
        return;
    }
    QMetaObject::invokeMethod(
        &window_,
        [this] {
            // The flag is cleared before the value is read, so a value set after this point queues
            // a fresh update rather than being lost.
            progressQueued_ = false;
            if (!detached_) {
                showProgress(latestProgress_);
            }
        },
        Qt::QueuedConnection);
}

void WindowOperator::setEnabled(const QString& objectName, bool enabled)
{
    onWindowThread([&] { setControlEnabled(&window_, objectName, enabled); });
}

void WindowOperator::setVisible(const QString& objectName, bool visible)
{
    onWindowThread([&] { setControlVisible(&window_, objectName, visible); });
}

void WindowOperator::setCaption(const QString& objectName, const QString& text, int pointSize)
{
    onWindowThread([&] { setButtonCaption(window_, objectName, text, pointSize); });
}

// Names are tried in order: the window's own name sets its title, the step-status name goes to the
// status panels, and "StatusBar:N" sets panel N ("StatusBar:2" sets panel 2; a non-number gives
// panel 0).
void WindowOperator::setText(const QString& objectName, const QString& text)
{
    onWindowThread([&] {
        if (objectName == window_.objectName()) {
            window_.setWindowTitle(text);
            return;
        }
        if (objectName == kStepStatusName) {
            if (auto* status = findControl<StatusPanels>(&window_, QStringLiteral("StatusBar"))) {
                status->showStep(text);
            }
            return;
        }
        if (objectName.startsWith(kStatusPrefix)) {
            if (auto* status = findControl<StatusPanels>(&window_, QStringLiteral("StatusBar"))) {
                status->setPanelText(objectName.mid(kStatusPrefix.size()).toInt(), text);
            }
            return;
        }
        // Otherwise the first matching widget type takes the text; a control of any other type, or
        // no control by that name, leaves everything unchanged. A progress bar takes the text as a
        // number.
        QObject* target = window_.findChild<QObject*>(objectName);
        if (auto* label = qobject_cast<QLabel*>(target)) {
            label->setText(text);
        } else if (auto* edit = qobject_cast<QLineEdit*>(target)) {
            edit->setText(text);
        } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
            button->setText(text);
        } else if (auto* group = qobject_cast<QGroupBox*>(target)) {
            group->setTitle(text);
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(target)) {
            memo->setPlainText(text);
        } else if (auto* bar = qobject_cast<QProgressBar*>(target)) {
            bar->setValue(text.toInt());
        }
    });
}

void WindowOperator::appendLine(const QString& objectName, const QString& line)
{
    onWindowThread([&] {
        if (auto* memo = window_.findChild<QPlainTextEdit*>(objectName)) {
            memo->appendPlainText(line);
        }
    });
}

void WindowOperator::extendLastLine(const QString& objectName, const QString& text)
{
    onWindowThread([&] {
        if (auto* memo = window_.findChild<QPlainTextEdit*>(objectName)) {
            // Inserting at the document end adds the text to the last line without starting a new
            // one, unlike appendLine.
            QTextCursor cursor(memo->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(text);
        }
    });
}

void WindowOperator::setJudged(const QString& objectName, bool passed)
{
    onWindowThread([&] {
        if (auto* field = window_.findChild<QLineEdit*>(objectName)) {
            // A passed field shows yellow on black, a failed one red on black; the style sheet
            // replaces any earlier style on the field.
            field->setStyleSheet(passed ? QStringLiteral("background: black; color: yellow; font-weight: bold")
                                        : QStringLiteral("background: black; color: red; font-weight: bold"));
        }
    });
}

void WindowOperator::setStepState(const QString& listName, int row, int state)
{
    onWindowThread([&] {
        if (auto* list = window_.findChild<StepList*>(listName)) {
            list->setStepState(row, state);
        }
    });
}

void WindowOperator::setSteps(const QString& listName, const QStringList& texts)
{
    onWindowThread([&] {
        if (auto* list = window_.findChild<StepList*>(listName)) {
            list->setSteps(texts);
        }
    });
}

} // namespace velt
