#pragma once

#include "shell/NumberText.h"

#include <QString>

class QComboBox;
class QLineEdit;
class QWidget;

namespace velt {

class Operator;
class PageControl;
class DeviceSession;

// The range checks of the numbers typed by the user. Each returns false when
// the text is a valid number within [min, max], and true (after showing the
// caller's message with the caption "Ошибка") when it is not. The focus goes
// to the control, via page pageIndex of the channel page control pcParam when
// the control sits on a hidden channel page; after a conversion error it
// stays where it is while a verification runs.
class RangeCheck {
public:
    RangeCheck(Operator& op, const DeviceSession& session, PageControl* pcParam);

    bool ProverkaTEditParam(QLineEdit* control, int pageIndex, bool isFloat, const QString& message, double max,
                            double min);
    bool ProverkaTComboParam(QComboBox* control, int pageIndex, bool isFloat, const QString& message, float max,
                             float min);

private:
    bool check(QWidget* control, int pageIndex, std::optional<double> value, const QString& message, double max,
               double min);
    void moveFocus(QWidget* control, int pageIndex);

    Operator& op_;
    const DeviceSession& session_;
    PageControl* pcParam_;
};

} // namespace velt
