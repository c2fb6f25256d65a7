/*
 * Implements the recording operator: every call is stored under one mutex, in lists where the
 * order of calls matters (messages, progress, memo lines, step states) and in hashes keyed by
 * object name where only the last value counts. The getters return copies taken under the same
 * lock, so a test can read them while a worker thread still calls in. askYesNo draws from the
 * queue that queueAnswer fills, so answers must be queued before the operation asks. showedOnly
 * turns the recorded messages into a gtest assertion.
 */
#include "support/ScriptedOperator.h"

#include <QMutexLocker>

namespace velt::test {

void ScriptedOperator::showMessage(const QString& text, const QString& caption, MessageIcon icon)
{
    QMutexLocker lock(&mutex_);
    messages_.append({text, caption, icon, false});
}

bool ScriptedOperator::askYesNo(const QString& text, const QString& caption, MessageIcon icon)
{
    QMutexLocker lock(&mutex_);
    messages_.append({text, caption, icon, true});
    // Each queued answer is used once, first queued first; an empty queue answers No.
    return answers_.isEmpty() ? false : answers_.takeFirst();
}

void ScriptedOperator::setProgress(int percent)
{
    QMutexLocker lock(&mutex_);
    progress_.append(percent);
}

void ScriptedOperator::setEnabled(const QString& objectName, bool enabled)
{
    QMutexLocker lock(&mutex_);
    enabled_.insert(objectName, enabled);
}

void ScriptedOperator::setText(const QString& objectName, const QString& text)
{
    QMutexLocker lock(&mutex_);
    texts_.insert(objectName, text);
}

void ScriptedOperator::setCaption(const QString& objectName, const QString& text, int pointSize)
{
    QMutexLocker lock(&mutex_);
    // Captions share texts_ with setText, stored as "text@size": "Ready" at 12 points becomes
    // "Ready@12", so lastText returns whichever of the two calls came last for that name.
    texts_.insert(objectName, text + QStringLiteral("@") + QString::number(pointSize));
}

void ScriptedOperator::setVisible(const QString& objectName, bool visible)
{
    QMutexLocker lock(&mutex_);
    visible_.insert(objectName, visible);
}

void ScriptedOperator::appendLine(const QString& objectName, const QString& line)
{
    QMutexLocker lock(&mutex_);
    lines_[objectName].append(line);
}

void ScriptedOperator::extendLastLine(const QString& objectName, const QString& text)
{
    QMutexLocker lock(&mutex_);
    // operator[] makes an empty list for a new name, so extending a memo with no lines yet starts
    // its first line with the text.
    QStringList& memo = lines_[objectName];
    if (memo.isEmpty()) {
        memo.append(text);
    } else {
        memo.last() += text;
    }
}

void ScriptedOperator::setStepState(const QString& listName, int row, int state)
{
    QMutexLocker lock(&mutex_);
    // Row 2 set to state 1 is logged as "2:1"; every change is kept in order, unlike steps_, which
    // keeps only the last rows set.
    stepLog_[listName].append(QString::number(row) + QLatin1Char(':') + QString::number(state));
}

void ScriptedOperator::setSteps(const QString& listName, const QStringList& texts)
{
    QMutexLocker lock(&mutex_);
    steps_.insert(listName, texts);
}

QStringList ScriptedOperator::stepLog(const QString& listName) const
{
    QMutexLocker lock(&mutex_);
    return stepLog_.value(listName);
}

QStringList ScriptedOperator::steps(const QString& listName) const
{
    QMutexLocker lock(&mutex_);
    return steps_.value(listName);
}

void ScriptedOperator::setJudged(const QString& objectName, bool passed)
{
    QMutexLocker lock(&mutex_);
    judged_.insert(objectName, passed);
}

std::optional<bool> ScriptedOperator::judged(const QString& objectName) const
{
    QMutexLocker lock(&mutex_);
    const auto it = judged_.constFind(objectName);
    // nullopt tells a name never judged apart from one judged false.
    return it == judged_.constEnd() ? std::nullopt : std::optional<bool>(*it);
}

QStringList ScriptedOperator::lines(const QString& objectName) const
{
    QMutexLocker lock(&mutex_);
    return lines_.value(objectName);
}

void ScriptedOperator::queueAnswer(bool yes)
{
    QMutexLocker lock(&mutex_);
    answers_.append(yes);
}

QList<ScriptedOperator::Message> ScriptedOperator::messages() const
{
    QMutexLocker lock(&mutex_);
    return messages_;
}

QStringList ScriptedOperator::messageTexts() const
{
    QMutexLocker lock(&mutex_);
    QStringList out;
    for (const auto& m : messages_) {
        out.append(m.text);
    }
    return out;
}

QList<int> ScriptedOperator::progress() const
{
    QMutexLocker lock(&mutex_);
    return progress_;
}

QString ScriptedOperator::lastText(const QString& objectName) const
{
    QMutexLocker lock(&mutex_);
    return texts_.value(objectName);
}

std::optional<bool> ScriptedOperator::lastEnabled(const QString& objectName) const
{
    QMutexLocker lock(&mutex_);
    const auto it = enabled_.constFind(objectName);
    return it == enabled_.constEnd() ? std::nullopt : std::optional<bool>(*it);
}

std::optional<bool> ScriptedOperator::lastVisible(const QString& objectName) const
{
    QMutexLocker lock(&mutex_);
    const auto it = visible_.constFind(objectName);
    return it == visible_.constEnd() ? std::nullopt : std::optional<bool>(*it);
}

void ScriptedOperator::clear()
{
    // Empties every record but leaves answers_ and attended_ as they are, so answers queued before
    // a clear are still given afterwards.
    QMutexLocker lock(&mutex_);
    messages_.clear();
    progress_.clear();
    texts_.clear();
    enabled_.clear();
    visible_.clear();
    lines_.clear();
    judged_.clear();
    stepLog_.clear();
    steps_.clear();
}

::testing::AssertionResult showedOnly(const ScriptedOperator& op, const QString& text, const QString& caption,
                                      MessageIcon icon)
{
    const QList<ScriptedOperator::Message> shown = op.messages();
    // Passes only for exactly one message; none, or the right one plus any other, fails. The
    // question flag is not compared, so an askYesNo with the same text, caption and icon also
    // passes.
    if (shown.size() == 1 && shown[0].text == text && shown[0].caption == caption && shown[0].icon == icon) {
        return ::testing::AssertionSuccess();
    }
    // The failure lists every shown message as "[caption] text (icon n)" after the expected one.
    auto failure = ::testing::AssertionFailure()
                   << "expected only [" << caption.toStdString() << "] " << text.toStdString() << " (icon "
                   << static_cast<int>(icon) << "), shown " << shown.size() << ":";
    for (const ScriptedOperator::Message& m : shown) {
        failure << " [" << m.caption.toStdString() << "] " << m.text.toStdString() << " (icon "
                << static_cast<int>(m.icon) << ")";
    }
    return failure;
}

} // namespace velt::test
