#pragma once

#include "shell/Operator.h"

#include <QStringList>

#include <cstdio>

namespace velt::bench {

// The benchmarks' operator: messages go to stderr, questions are answered
// with answer (No unless set); with keepLines the log lines are kept for a
// benchmark that counts what a run did.
class StderrOperator : public Operator {
public:
    bool answer = false;
    bool keepLines = false;
    QStringList lines;

    void showMessage(const QString& text, const QString& caption, MessageIcon) override
    {
        std::fprintf(stderr, "[%s] %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    }
    bool askYesNo(const QString&, const QString&, MessageIcon) override { return answer; }
    void appendLine(const QString&, const QString& line) override
    {
        if (keepLines) {
            lines.append(line);
        }
    }
};

} // namespace velt::bench
