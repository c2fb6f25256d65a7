/*
 * Puts the coefficient 0.7 and recorded class numbers into one locale's decimal notation.
 */
#include "procedures/ClassText.h"

namespace velt {

QString coefficient07Text(const QLocale& locale)
{
    return QStringLiteral("коэффициент ") + locale.toString(0.7);
}

QString classTextInLocale(const QString& recorded, const QLocale& locale)
{
    QString text = recorded.trimmed();
    // A comma becomes a dot so the C locale parses either recorded form.
    text.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    return ok ? locale.toString(value) : recorded;
}

} // namespace velt
