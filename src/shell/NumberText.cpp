/*
 * Turns number text into values: numberOfText picks, for each form, either the locale real reader
 * or the decimal or "$" hex integer reader, then narrows the result to the form's range.
 */
#include "shell/NumberText.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace velt {

std::optional<double> parseLocaleDouble(const QString& text)
{
    QLocale locale;
    // With group separators rejected, "1,000" fails in an English locale instead of reading as
    // 1000.
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    // The locale reads "nan" and "inf" too: they are no measure of anything.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

std::optional<qint64> parseInteger64(const QString& text)
{
    bool ok = false;
    // "$FF" gives 255, while a lone "$" leaves empty text, which fails.
    const qint64 value = text.startsWith(u'$') ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<qint32> parseInteger32(const QString& text)
{
    const std::optional<qint64> wide = parseInteger64(text);
    // A value such as 3000000000 fits in 64 bits but is refused here.
    if (!wide || *wide < std::numeric_limits<qint32>::min() || *wide > std::numeric_limits<qint32>::max()) {
        return std::nullopt;
    }
    return static_cast<qint32>(*wide);
}

std::optional<double> numberOfText(const QString& text, NumberForm form)
{
    switch (form) {
    case NumberForm::Whole:
        if (const auto whole = parseInteger64(text)) {
            return static_cast<double>(*whole);
        }
        return std::nullopt;
    case NumberForm::Whole32:
        if (const auto whole = parseInteger32(text)) {
            return static_cast<double>(*whole);
        }
        return std::nullopt;
    case NumberForm::Real:
        return parseLocaleDouble(text);
    case NumberForm::Single:
        // Values within float range are rounded to float, so "0.1" comes back as the float nearest
        // 0.1, and "1e39" gives nothing.
        if (const auto real = parseLocaleDouble(text);
            real && std::fabs(*real) <= static_cast<double>(std::numeric_limits<float>::max())) {
            return static_cast<double>(static_cast<float>(*real));
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace velt
