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
    const QString text = control->text();
    std::optional<double> value;
    if (isFloat) {
        value = parseLocaleDouble(text);
    } else if (const auto integer = parseInteger64(text)) {
        value = static_cast<double>(*integer);
    }
    return check(control, pageIndex, value, message, max, min);
}

bool RangeCheck::ProverkaTComboParam(QComboBox* control, int pageIndex, bool isFloat, const QString& message, float max,
                                     float min)
{
    const QString text = control->currentText();
    std::optional<double> value;
    if (isFloat) {
        if (const auto real = parseLocaleDouble(text)) {
            value = static_cast<double>(static_cast<float>(*real));
        }
    } else if (const auto integer = parseInteger32(text)) {
        value = static_cast<double>(*integer);
    }
    return check(control, pageIndex, value, message, static_cast<double>(max), static_cast<double>(min));
}

bool RangeCheck::check(QWidget* control, int pageIndex, std::optional<double> value, const QString& message, double max,
                       double min)
{
    if (!value) {
        op_.showMessage(message, QStringLiteral("Ошибка"), MessageIcon::Error);
        if (!session_.run.verificationRunning()) {
            moveFocus(control, pageIndex);
        }
        return true;
    }
    if (*value < min || *value > max) {
        op_.showMessage(message, QStringLiteral("Ошибка"), MessageIcon::Error);
        moveFocus(control, pageIndex);
        return true;
    }
    return false;
}

void RangeCheck::moveFocus(QWidget* control, int pageIndex)
{
    if (!control->isVisible() && pcParam_ != nullptr && pcParam_->isAncestorOf(control)) {
        pcParam_->setCurrentIndex(pageIndex);
    }
    control->setFocus();
}

} // namespace velt
