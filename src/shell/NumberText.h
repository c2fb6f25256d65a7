#pragma once

#include <QString>
#include <optional>

namespace velt {

// Conversions of typed numbers: floating point in the default locale's
// notation (exponent allowed, no group separators), integers in decimal or
// as "$" followed by hexadecimal digits.
std::optional<double> parseLocaleDouble(const QString& text);
std::optional<qint64> parseInteger64(const QString& text);
std::optional<qint32> parseInteger32(const QString& text);

} // namespace velt
