// A page write the device refuses part-way: the window says which segments
// the device now holds new and offers to read its memory back; Yes reads it
// and the page shows what the device holds.
#include "ui/DemoWindowFixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace velt::test {
namespace {

class PartialWriteWindowTest : public DemoWindowFixture {};

TEST_F(PartialWriteWindowTest, ARefusedWriteSaysWhatTheDeviceHoldsAndOffersToReadItBack)
{
    MainWindow& window = openConnected(QStringLiteral("1"), true); // the two-channel converter, memory read
    auto* inputMax = find<QLineEdit>("edInputMax1");
    ASSERT_NE(inputMax, nullptr);
    inputMax->setText(QStringLiteral("50"));
    // The channel segment 9-56 goes in six blocks of 8; the last, with the
    // checksum, is refused.
    bus()->deviceAt(1)->refuseBlockWrite(6);
    op_.queueAnswer(true); // read it back
    QSignalSpy finished(&window.framing(), &OperationFraming::operationFinished);
    find<QPushButton>("btnParamWrite1")->click();
    ASSERT_TRUE(finished.wait(10000));
    QStringList texts = op_.messageTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.contains(QStringLiteral("Ошибка записи данных")));
    EXPECT_EQ(texts.last(),
              QStringLiteral("Записаны не до конца (контрольная сумма может быть неверна): ППЗУ 9–56.\r\n"
                             "Память прибора обновлена частично: в ней смесь старых и новых данных.\r\n"
                             "Прочитать память прибора, чтобы увидеть, что в ней теперь?"));
    EXPECT_TRUE(op_.messages().last().question);

    // Yes runs btnEEPROMRead, which reads the memory as it stands.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 10000);
    EXPECT_TRUE(finished.at(1).first().toBool());
    texts = op_.messageTexts();
    EXPECT_EQ(texts.last(), QStringLiteral("OK, прочитано!"));
    EXPECT_EQ(inputMax->text(), QStringLiteral("50"));
}

TEST_F(PartialWriteWindowTest, AWriteRefusedAtItsFirstBlockLeavesNothingToReadBack)
{
    openConnected(QStringLiteral("1"), true);
    find<QLineEdit>("edInputMax1")->setText(QStringLiteral("50"));
    bus()->deviceAt(1)->refuseBlockWrite(1);
    ASSERT_TRUE(runOperation([this] { find<QPushButton>("btnParamWrite1")->click(); }));
    // Nothing reached the device: no question about reading it back.
    EXPECT_EQ(op_.messageTexts(), QStringList({QStringLiteral("Ошибка записи данных")}));
}

} // namespace
} // namespace velt::test
