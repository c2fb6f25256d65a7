// A run's class line uses one decimal separator, the one of the locale it is
// shown in, whatever locale the run was recorded in.
#include "RunRecordSamples.h"

#include "procedures/ClassText.h"
#include "records/HistoryFormats.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace velt;
using velt::test::sampleRun;

namespace {

class DefaultLocale {
public:
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

QString classLineOf(const QString& details)
{
    for (const QString& line : details.split(u'\n')) {
        if (line.contains(QStringLiteral("Класс точности"))) {
            return line;
        }
    }
    return {};
}

TEST(DecimalSeparatorTest, ClassCoefficientAndErrorShareTheLocalesSeparator)
{
    struct Case {
        QLocale locale;
        const char* recordedClass;
        const char* expected;
    };
    const Case cases[] = {
        {QLocale(QLocale::Russian, QLocale::Russia), "0,05", "0,05, коэффициент 0,7, допускаемая погрешность 0,035%"},
        {QLocale(QLocale::Russian, QLocale::Russia), "0.05", "0,05, коэффициент 0,7, допускаемая погрешность 0,035%"},
        {QLocale::c(), "0,05", "0.05, коэффициент 0.7, допускаемая погрешность 0.035%"},
        {QLocale::c(), "0.05", "0.05, коэффициент 0.7, допускаемая погрешность 0.035%"},
    };
    for (const Case& c : cases) {
        const DefaultLocale shown(c.locale);
        RunRecord run = sampleRun(QStringLiteral("0a0a0a0a-0000-0000-0000-000000000001"), QDateTime::currentDateTimeUtc());
        run.classText = QString::fromUtf8(c.recordedClass);
        run.admissibleError = 0.035;
        run.coef07 = true;
        const QString line = classLineOf(runDetailsText(run));
        EXPECT_TRUE(line.endsWith(QString::fromUtf8(c.expected)))
            << c.locale.name().toStdString() << ": " << line.toStdString();
    }
}

TEST(DecimalSeparatorTest, ClassTextThatIsNoNumberStays)
{
    EXPECT_EQ(classTextInLocale(QStringLiteral("особый"), QLocale::c()), QStringLiteral("особый"));
    EXPECT_EQ(classTextInLocale(QStringLiteral(" 0.25 "), QLocale(QLocale::Russian)), QStringLiteral("0,25"));
}

} // namespace
