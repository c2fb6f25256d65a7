/*
 * Converts the text of a line edit or combo box to a number and checks it against an inclusive
 * range. On failure it shows the caller's message and moves the focus to the control, switching
 * the channel page when the control is hidden.
 */
#include "ui/services/RangeCheck.h"

#include "shell/DeviceSession.h"
#include "shell/Operator.h"
#include "ui/widgets/PageControl.h"

#include <QComboBox>
#include <QLineEdit>

namespace velt {

RangeCheck::RangeCheck(Operator& op, const DeviceSession& session, PageControl* pcParam)
    : op_(op), session_(session), pcParam_(pcParam)
{
}

bool RangeCheck::ProverkaTEditParam(QLineEdit* control, int pageIndex, bool isFloat, const QString& message, double max,
                                    double min)
{
    // Real or whole-number parsing for edits, and single-precision or 32-bit parsing for combos,
    // whose limits arrive as float.
    const auto value = numberOfText(control->text(), isFloat ? NumberForm::Real : NumberForm::Whole);
    return check(control, pageIndex, value, message, max, min);
}

bool RangeCheck::ProverkaTComboParam(QComboBox* control, int pageIndex, bool isFloat, const QString& message, float max,
                                     float min)
{
    const auto value = numberOfText(control->currentText(), isFloat ? NumberForm::Single : NumberForm::Whole32);
    return check(control, pageIndex, value, message, static_cast<double>(max), static_cast<double>(min));
}

bool RangeCheck::check(QWidget* control, int pageIndex, std::optional<double> value, const QString& message, double max,
                       double min)
{
    // When the text does not parse, the focus is left alone while a verification runs.
    if (!value) {
        op_.showMessage(message, QStringLiteral("Ошибка"), MessageIcon::Error);
        if (!session_.run.verificationRunning()) {
            moveFocus(control, pageIndex);
        }
        return true;
    }
    // Both ends are inclusive: with min 0 and max 100, 100 passes and 100.5 fails.
    if (*value < min || *value > max) {
        op_.showMessage(message, QStringLiteral("Ошибка"), MessageIcon::Error);
        moveFocus(control, pageIndex);
        return true;
    }
    return false;
}

void RangeCheck::moveFocus(QWidget* control, int pageIndex)
{
    // The page is switched only for a hidden control inside pcParam; other controls just take the
    // focus.
    if (!control->isVisible() && pcParam_ != nullptr && pcParam_->isAncestorOf(control)) {
        pcParam_->setCurrentIndex(pageIndex);
    }
    control->setFocus();
}

} // namespace velt
