#include "device/SettingsChecks.h"

#include "shell/NumberText.h"
#include "shell/Operator.h"

#include <QLocale>

namespace velt {

std::optional<double> typedSettingValue(const QString& text, bool isFloat)
{
    if (isFloat) {
        QString number = text.trimmed();
        const QChar separator = QLocale().decimalPoint().at(0);
        number.replace(QLatin1Char('.'), separator).replace(QLatin1Char(','), separator);
        return parseLocaleDouble(number);
    }
    if (const auto whole = parseInteger64(text.trimmed())) {
        return static_cast<double>(*whole);
    }
    return std::nullopt;
}

std::optional<double> checkedSetting(Operator& op, const QString& text, bool isFloat, double min, double max,
                                     const QString& message)
{
    const auto value = typedSettingValue(text, isFloat);
    if (!value || *value < min || *value > max) {
        op.showMessage(message, QStringLiteral("Ошибка"), MessageIcon::Error);
        return std::nullopt;
    }
    return value;
}

} // namespace velt
