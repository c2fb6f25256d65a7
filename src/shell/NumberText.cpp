#include "shell/NumberText.h"

#include <QLocale>
#include <limits>

namespace velt {

std::optional<double> parseLocaleDouble(const QString& text)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

std::optional<qint64> parseInteger64(const QString& text)
{
    bool ok = false;
    const qint64 value = text.startsWith(u'$') ? text.mid(1).toLongLong(&ok, 16) : text.toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<qint32> parseInteger32(const QString& text)
{
    const std::optional<qint64> wide = parseInteger64(text);
    if (!wide || *wide < std::numeric_limits<qint32>::min() || *wide > std::numeric_limits<qint32>::max()) {
        return std::nullopt;
    }
    return static_cast<qint32>(*wide);
}

} // namespace velt
