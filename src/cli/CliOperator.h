#pragma once

#include "shell/Operator.h"

namespace velt {

// The command-line face of an operation: messages go to stderr as
// "[caption] text", questions take the answer given by --yes (default No).
class CliOperator : public Operator {
public:
    explicit CliOperator(bool answerYes) : answerYes_(answerYes) {}

    void showMessage(const QString& text, const QString& caption, MessageIcon icon) override;
    bool askYesNo(const QString& text, const QString& caption, MessageIcon icon) override;

private:
    bool answerYes_;
};

} // namespace velt
