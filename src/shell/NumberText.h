#pragma once

#include <QString>
#include <optional>

namespace velt {

// How a typed number is read, and what a field of that form can hold.
enum class NumberForm {
    Whole,   // decimal, or "$" followed by hexadecimal digits; 64 bits
    Whole32, // the same within 32 bits
    Real,    // the default locale's notation (exponent allowed, no group separators)
    Single,  // a real that a single-precision field holds; the value is rounded to it
};

// The one conversion of a number typed by a person (or given on the command
// line): the value, or nothing when the text is not a number of the form.
// Only finite numbers pass: "nan", "inf" and reals beyond the form's range
// ("1e39" for a single-precision field) are not numbers.
std::optional<double> numberOfText(const QString& text, NumberForm form);

// The pieces it is made of, for texts that are not typed by a person.
std::optional<double> parseLocaleDouble(const QString& text);
std::optional<qint64> parseInteger64(const QString& text);
std::optional<qint32> parseInteger32(const QString& text);

} // namespace velt
