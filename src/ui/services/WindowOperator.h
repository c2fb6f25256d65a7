#pragma once

#include "shell/Operator.h"

#include <QMessageBox>
#include <atomic>
#include <functional>

class QWidget;

namespace velt {

// The window's Operator: real message boxes and the window's own controls,
// found by object name. Calls from a worker thread run on the window thread
// and wait for it; calls on the window thread run directly.
class WindowOperator : public Operator {
public:
    explicit WindowOperator(QWidget& window);

    void showMessage(const QString& text, const QString& caption, MessageIcon icon) override;
    bool askYesNo(const QString& text, const QString& caption, MessageIcon icon) override;
    bool attended() const override { return true; }
    // From a worker it does not wait: the latest value wins.
    void setProgress(int percent) override;
    void setEnabled(const QString& objectName, bool enabled) override;
    void setText(const QString& objectName, const QString& text) override;
    void setCaption(const QString& objectName, const QString& text, int pointSize) override;
    void setVisible(const QString& objectName, bool visible) override;
    void appendLine(const QString& objectName, const QString& line) override;
    void extendLastLine(const QString& objectName, const QString& text) override;
    void setJudged(const QString& objectName, bool passed) override;
    void setStepState(const QString& listName, int row, int state) override;
    void setSteps(const QString& listName, const QStringList& texts) override;

    // From now on calls from other threads return at once without touching
    // the window, and questions answer No (the window is closing).
    void detach() { detached_ = true; }

    static QMessageBox::Icon boxIcon(MessageIcon icon);
    // Widens a message box so that its title bar shows the whole caption
    // beside the frame's own buttons (a short text would make it narrower).
    static void fitCaption(QMessageBox& box);

    // Runs the call on the window thread and waits for it (directly when
    // already there); once detached, calls from other threads are dropped.
    // The window's hooks called by a worker use it too.
    void onWindowThread(const std::function<void()>& call);

private:
    void showProgress(int percent);

    QWidget& window_;
    std::atomic<bool> detached_{false};
    std::atomic<int> latestProgress_{0};
    std::atomic<bool> progressQueued_{false};
};

} // namespace velt
