#pragma once

#include "shell/Operator.h"

#include <cstdio>

namespace velt::bench {

// The benchmarks' operator: messages go to stderr, questions are answered No.
class StderrOperator : public Operator {
public:
    void showMessage(const QString& text, const QString& caption, MessageIcon) override
    {
        std::fprintf(stderr, "[%s] %s\n", caption.toUtf8().constData(), text.toUtf8().constData());
    }
    bool askYesNo(const QString&, const QString&, MessageIcon) override { return false; }
};

} // namespace velt::bench
