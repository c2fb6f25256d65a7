// Whatever the system's locale (the tests run under C), the window shows
// dates, months and times the Russian way and Qt's own texts in Russian.
#include "WindowFixture.h"

#include "ui/widgets/StatusPanels.h"

#include <QAbstractFileIconProvider>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace velt::test {
namespace {

class RussianFormatsTest : public WindowFixture {};

TEST_F(RussianFormatsTest, DatesAndTimesAreRussianOnAnySystem)
{
    ASSERT_NE(QLocale::system().language(), QLocale::Russian); // what this test is about
    MainWindow& window = open({QStringLiteral("/mxa")});
    auto* date = find<QDateEdit>("DateTimePicker1");
    date->setDate(QDate(2024, 3, 15));
    EXPECT_EQ(date->text(), QStringLiteral("15.03.2024"));
    EXPECT_EQ(date->calendarWidget()->locale().monthName(3), QStringLiteral("марта"));
    const QString clock = window.statusPanels()->panelText(0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(clock).hasMatch())
        << clock.toStdString();
}

TEST_F(RussianFormatsTest, TheFileDialogNamesFoldersInRussian)
{
    QTemporaryDir dir;
    EXPECT_EQ(QAbstractFileIconProvider().type(QFileInfo(dir.path())), QStringLiteral("Папка"));
}

} // namespace
} // namespace velt::test
