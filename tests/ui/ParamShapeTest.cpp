#include "DemoWindowFixture.h"

#include "ui/pages/ParametersPage.h"
#include "ui/widgets/PageControl.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

namespace velt::test {
namespace {

using ParamShapeTest = DemoWindowFixture;

// Picking each kind in chbSetPriborType shapes the parameter pages.
TEST_F(ParamShapeTest, PickingAKindShapesTheParameterPages)
{
    MainWindow& window = open();
    struct Case {
        int entry;
        int pages;
        bool units;
        bool output;
        int numCharsMax;
        const char* hint;
    };
    const Case cases[] = {
        {0, 2, true, true, 4, "-9999 .. 9999"}, {1, 4, false, true, 3, "-1999 .. 9999"},
        {2, 1, true, true, 3, "-1999 .. 9999"}, {5, 1, true, false, 3, "-1999 .. 9999"},
        {3, 0, true, true, 3, "-1999 .. 9999"},
    };
    QComboBox* combo = page().chbSetPriborType;
    PageControl* pcParam = window.parametersPage()->pcParam;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        combo->setCurrentIndex(c.entry == 0 ? 1 : c.entry - 1);
        QTest::keyClick(combo, c.entry == 0 ? Qt::Key_Up : Qt::Key_Down);
        ASSERT_EQ(combo->currentIndex(), c.entry);
        for (int n = 1; n <= 4; ++n) {
            EXPECT_EQ(pcParam->isTabVisible(pcParam->indexOfPage(QStringLiteral("tsParam") + QString::number(n))),
                      n <= c.pages)
                << n;
        }
        EXPECT_EQ(hidden("cbOtobrVelichina1"), !c.units);
        EXPECT_EQ(hidden("gbOutRange1"), !c.output);
        EXPECT_EQ(find<QSpinBox>("udNumChars1")->maximum(), c.numCharsMax);
        EXPECT_EQ(find<QLineEdit>("edInputMin1")->toolTip(), QString::fromLatin1(c.hint));
    }
}

} // namespace
} // namespace velt::test
