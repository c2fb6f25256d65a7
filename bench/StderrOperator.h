#pragma once

#include "shell/Operator.h"

#include <QStringList>

#include <cstdio>

namespace velt::bench {

// The benchmarks' operator: messages go to stderr, questions are answered
// with answer (No unless set); every message and question is kept as
// "[caption] text" (a soak reports them as the reasons of its failures); with keepLines the
// log lines are kept for a benchmark that counts what a run did.
class StderrOperator : public Operator {
public:
    bool answer = false;
    bool keepLines = false;
    QStringList lines;
    QStringList messages;

    void showMessage(const QString& text, const QString& caption, MessageIcon) override
    {
        messages.append(QLatin1Char('[') + caption + QLatin1String("] ") + text);
        std::fprintf(stderr, "%s\n", messages.last().toUtf8().constData());
    }
    bool askYesNo(const QString& text, const QString& caption, MessageIcon) override
    {
        messages.append(QLatin1Char('[') + caption + QLatin1String("] ") + text);
        return answer;
    }
    void appendLine(const QString&, const QString& line) override
    {
        if (keepLines) {
            lines.append(line);
        }
    }
};

} // namespace velt::bench
