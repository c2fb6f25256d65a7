#pragma once

#include "shell/NumberText.h"

#include <QString>
#include <optional>

namespace velt {

class Operator;

// A number typed into a settings control: a real number with "." or ","
// as its separator (the key filters turn both into the locale's; text given
// on the command line gets the same), or a whole number. Only a finite
// number of the form passes (numberOfText).
std::optional<double> typedSettingValue(const QString& text, NumberForm form);
inline std::optional<double> typedSettingValue(const QString& text, bool isFloat)
{
    return typedSettingValue(text, isFloat ? NumberForm::Real : NumberForm::Whole);
}

// The range check of a settings control: the value, or nothing after the
// message (caption "Ошибка", error icon) when it is not a number of its
// kind or lies outside min..max.
std::optional<double> checkedSetting(Operator& op, const QString& text, bool isFloat, double min, double max,
                                     const QString& message);

} // namespace velt
