// The step list draws each row's state as its own mark left of the text and
// keeps the text clear of the mark.
#include "ui/widgets/StepList.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace velt;

namespace {

// The mark area of a row as an image.
QImage markOf(StepList& list, int row)
{
    const QRect rect = list.visualItemRect(list.item(row));
    return list.viewport()->grab(QRect(rect.left(), rect.top(), StepList::kTextIndent, rect.height())).toImage();
}

TEST(StepListTest, EachStateHasItsOwnMarkAndResetClearsThem)
{
    StepList list(QStringLiteral("ListBox1ACP"), nullptr);
    list.resize(300, 200);
    list.setSteps({QStringLiteral("Запись начальных параметров"), QStringLiteral("Формирование КАЛМ тока 4 мА"),
                   QStringLiteral("Измерение входного тока 4 мА")});
    list.show();
    const QImage blank = markOf(list, 0);
    list.setStepState(1, StepList::Running);
    list.setStepState(2, StepList::Done);
    const QImage running = markOf(list, 1);
    const QImage done = markOf(list, 2);
    EXPECT_EQ(markOf(list, 0), blank);
    EXPECT_NE(running, blank);
    EXPECT_NE(done, blank);
    EXPECT_NE(running, done);
    EXPECT_EQ(list.stepState(1), StepList::Running);

    list.resetStates();
    EXPECT_EQ(list.stepState(2), StepList::Waiting);
    EXPECT_EQ(markOf(list, 2), blank);
}

} // namespace
