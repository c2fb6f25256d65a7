#pragma once

#include "shell/Operator.h"

#include <atomic>

namespace velt {

// Passes everything on to the command line's operator and notes whether a
// device failed to answer, so that a command exits with 2 rather than 1.
class NoAnswerOperator : public Operator {
public:
    explicit NoAnswerOperator(Operator& inner) : inner_(inner) {}
    void showMessage(const QString& text, const QString& caption, MessageIcon icon) override
    {
        if (caption == QStringLiteral("Проверка связи") && text.startsWith(QStringLiteral("Прибор не ответил"))) {
            noAnswer = true;
        }
        inner_.showMessage(text, caption, icon);
    }
    bool askYesNo(const QString& text, const QString& caption, MessageIcon icon) override
    {
        return inner_.askYesNo(text, caption, icon);
    }
    std::atomic<bool> noAnswer{false};

private:
    Operator& inner_;
};

} // namespace velt
