#include "shell/NumberText.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>

namespace velt {
namespace {

// The one conversion of typed numbers, in the locale the tests pin and in
// a Russian one: what each form takes, and that only finite numbers a field
// of the form holds pass.
TEST(NumberText, OnlyFiniteNumbersTheFormHoldsPass)
{
    struct Case {
        const char* text;
        NumberForm form;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"1e3", NumberForm::Real, 1000.0},
        {"-2.5", NumberForm::Real, -2.5},
        {"nan", NumberForm::Real, std::nullopt},
        {"NaN", NumberForm::Single, std::nullopt},
        {"inf", NumberForm::Real, std::nullopt},
        {"-inf", NumberForm::Single, std::nullopt},
        {"1e309", NumberForm::Real, std::nullopt},
        {"1e39", NumberForm::Real, 1e39},        // a double holds it
        {"1e39", NumberForm::Single, std::nullopt}, // a single-precision field does not
        {"-3.4e38", NumberForm::Single, static_cast<double>(-3.4e38f)},
        {"0.1", NumberForm::Single, static_cast<double>(0.1f)},
        {"abc", NumberForm::Real, std::nullopt},
        {"1 000", NumberForm::Real, std::nullopt},
        {"$1F", NumberForm::Whole, 31.0},
        {"nan", NumberForm::Whole, std::nullopt},
        {"1.5", NumberForm::Whole, std::nullopt},
        {"3000000000", NumberForm::Whole, 3e9},
        {"3000000000", NumberForm::Whole32, std::nullopt},
        {"-17", NumberForm::Whole32, -17.0},
    };
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::Russian, QLocale::Russia)}) {
        QLocale::setDefault(locale);
        for (const Case& c : cases) {
            QString text = QString::fromLatin1(c.text);
            text.replace(QLatin1Char('.'), locale.decimalPoint());
            EXPECT_EQ(numberOfText(text, c.form), c.value) << c.text << " in " << locale.name().toStdString();
        }
    }
    QLocale::setDefault(QLocale::c());
}

} // namespace
} // namespace velt
