#pragma once

#include "shell/Operator.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <optional>

namespace velt::test {

// Records every call an operation makes to the person and answers questions
// from a queue (No when the queue is empty). Safe to use from a worker thread.
class ScriptedOperator : public Operator {
public:
    struct Message {
        QString text;
        QString caption;
        MessageIcon icon;
        bool question;
    };

    void showMessage(const QString& text, const QString& caption, MessageIcon icon) override;
    bool askYesNo(const QString& text, const QString& caption, MessageIcon icon) override;
    void setProgress(int percent) override;
    void setEnabled(const QString& objectName, bool enabled) override;
    void setText(const QString& objectName, const QString& text) override;
    void setCaption(const QString& objectName, const QString& text, int pointSize) override;
    void setVisible(const QString& objectName, bool visible) override;
    void appendLine(const QString& objectName, const QString& line) override;
    void extendLastLine(const QString& objectName, const QString& text) override;
    void setJudged(const QString& objectName, bool passed) override;
    // The last judgement a result field was coloured by.
    std::optional<bool> judged(const QString& objectName) const;
    void setStepState(const QString& listName, int row, int state) override;
    void setSteps(const QString& listName, const QStringList& texts) override;

    void queueAnswer(bool yes);
    // A person at the window (the default) or nobody, as on the command line.
    bool attended() const override { return attended_; }
    void setAttended(bool attended) { attended_ = attended; }

    QList<Message> messages() const;
    QStringList messageTexts() const;
    QList<int> progress() const;
    // Last state set for an object name, as "enabled"/"disabled", text, etc.
    QString lastText(const QString& objectName) const;
    std::optional<bool> lastEnabled(const QString& objectName) const;
    std::optional<bool> lastVisible(const QString& objectName) const;
    // Lines added to a log memo, as extended.
    QStringList lines(const QString& objectName) const;
    // Every step state set on a list, in order, as "row:state".
    QStringList stepLog(const QString& listName) const;
    // The rows last set on a step list.
    QStringList steps(const QString& listName) const;
    void clear();

private:
    mutable QMutex mutex_;
    QList<Message> messages_;
    QList<bool> answers_;
    QList<int> progress_;
    QHash<QString, QString> texts_;
    QHash<QString, bool> enabled_;
    QHash<QString, bool> visible_;
    QHash<QString, QStringList> lines_;
    QHash<QString, bool> judged_;
    QHash<QString, QStringList> stepLog_;
    QHash<QString, QStringList> steps_;
    std::atomic<bool> attended_{true};
};

// Success when the operator showed exactly one message, with this text,
// caption and icon; otherwise says what it showed.
::testing::AssertionResult showedOnly(const ScriptedOperator& op, const QString& text, const QString& caption,
                                      MessageIcon icon);

} // namespace velt::test
