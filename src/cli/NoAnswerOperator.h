#pragma once

#include "shell/Operator.h"

#include <atomic>

namespace velt {

// Passes everything on to the command line's operator and notes whether a
// device or the calibrator failed to answer, so that a command exits with 2
// rather than 1 whichever peer fell silent.
class NoAnswerOperator : public Operator {
public:
    explicit NoAnswerOperator(Operator& inner) : inner_(inner) {}
    void showMessage(const QString& text, const QString& caption, MessageIcon icon) override
    {
        if (caption == QStringLiteral("Проверка связи") &&
            (text.startsWith(QStringLiteral("Прибор не ответил")) || text.startsWith(QStringLiteral("КАЛМ не ответил")))) {
            noAnswer = true;
        }
        inner_.showMessage(text, caption, icon);
    }
    bool askYesNo(const QString& text, const QString& caption, MessageIcon icon) override
    {
        return inner_.askYesNo(text, caption, icon);
    }
    void setProgress(int percent) override { inner_.setProgress(percent); }
    void setEnabled(const QString& objectName, bool enabled) override { inner_.setEnabled(objectName, enabled); }
    void setText(const QString& objectName, const QString& text) override { inner_.setText(objectName, text); }
    void setCaption(const QString& objectName, const QString& text, int pointSize) override
    {
        inner_.setCaption(objectName, text, pointSize);
    }
    void setVisible(const QString& objectName, bool visible) override { inner_.setVisible(objectName, visible); }
    void appendLine(const QString& objectName, const QString& line) override { inner_.appendLine(objectName, line); }
    void extendLastLine(const QString& objectName, const QString& text) override
    {
        inner_.extendLastLine(objectName, text);
    }
    std::atomic<bool> noAnswer{false};

private:
    Operator& inner_;
};

} // namespace velt
