/*
 * Builds the fixed combo-box entries. The numeric lists take the current locale's decimal
 * separator so they read like numbers the locale formats.
 */
#include "ui/FixedLists.h"

#include <QLocale>

namespace velt {

namespace {

QStringList fromUtf8(std::initializer_list<const char*> texts)
{
    QStringList list;
    for (const char* text : texts) {
        list.append(QString::fromUtf8(text));
    }
    return list;
}

} // namespace

QStringList outputModes()
{
    return fromUtf8({"Отключен", "0-5 mA", "0-20 mA", "4-20 mA"});
}

QStringList breakCurrents()
{
    QStringList list;
    for (const char* text : {"0", "3.7", "6", "22.5"}) {
        // With a comma locale, "3.7" becomes "3,7".
        list.append(QString::fromLatin1(text).replace(u'.', QLocale().decimalPoint()));
    }
    return list;
}

QStringList accuracyClasses()
{
    QStringList list;
    for (double value : {0.05, 0.1, 0.2, 0.25, 0.5}) {
        // QLocale picks the separator here, so 0.05 can show as "0,05".
        list.append(QLocale().toString(value));
    }
    return list;
}

QStringList indicatorErrorTexts()
{
    return {QStringLiteral("Err"), QStringLiteral("AdC"), QStringLiteral("NrdY"), QStringLiteral("Lo"),
            QStringLiteral("Hi"),  QStringLiteral("Cut"), QStringLiteral("-FL-")};
}

} // namespace velt
