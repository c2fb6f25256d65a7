#pragma once

#include <QWidget>

namespace velt {

// The "Поверка" and "ОТК" pages share one shape: class and coefficient
// choice, channel choice, start, cancel and report buttons, the step list,
// the run log and the table of error read-outs per path and channel.
class VerificationPage : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Verification, Acceptance };
    VerificationPage(Kind kind, QWidget* parent);

    // Error read-out columns, in the order of the settings that can hide them.
    static constexpr const char* kErrorColumns[4] = {"ACP", "CAP15", "CAP020", "CAP420"};
};

} // namespace velt
