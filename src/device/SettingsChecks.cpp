/*
 * Parses the text typed into a settings control and checks it against an inclusive min..max range;
 * on failure it shows an error message through Operator and returns nothing.
 */
#include "device/SettingsChecks.h"

#include "shell/Operator.h"

#include <QLocale>

namespace velt {

std::optional<double> typedSettingValue(const QString& text, NumberForm form)
{
    QString number = text.trimmed();
    if (form == NumberForm::Real || form == NumberForm::Single) {
        // Both "." and "," become the default locale's separator, so "1.5" and "1,5" parse alike.
        const QChar separator = QLocale().decimalPoint().at(0);
        number.replace(QLatin1Char('.'), separator).replace(QLatin1Char(','), separator);
    }
    return numberOfText(number, form);
}

std::optional<double> checkedSetting(Operator& op, const QString& text, bool isFloat, double min, double max,
                                     const QString& message)
{
    // This calls the bool overload, where true means Real and false means Whole.
    const auto value = typedSettingValue(text, isFloat);
    if (!value || *value < min || *value > max) {
        op.showMessage(message, QStringLiteral("Ошибка"), MessageIcon::Error);
        return std::nullopt;
    }
    return value;
}

} // namespace velt
