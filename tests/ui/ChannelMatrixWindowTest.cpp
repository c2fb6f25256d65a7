#include "DemoWindowFixture.h"

#include "device/ChannelMatrix.h"
#include "device/MemoryImage.h"
#include "sim/SimDevice.h"
#include "ui/pages/ChannelMatrixGrid.h"
#include "ui/pages/ParamActions.h"
#include "ui/pages/ParametersPage.h"
#include "ui/widgets/PageControl.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace velt::test {
namespace {

// The demonstration line: the XX variant of the four-channel converter at 3,
// the one-input, two-output converter at 6.
constexpr int kXxAddress = 3;
constexpr int kOneInTwoOutAddress = 6;

class ChannelMatrixWindowTest : public DemoWindowFixture {
protected:
    MainWindow& connectAndShowParameters(int address)
    {
        MainWindow& window = open({QStringLiteral("/mxa")});
        bool completed = false;
        EXPECT_TRUE(connectTo(QString::number(address), &completed));
        EXPECT_TRUE(completed);
        window.PageControl1()->setCurrentIndex(1);
        ParametersPage* params = window.parametersPage();
        for (int i = 0; i < params->rootNode->childCount(); ++i) {
            if (params->rootNode->child(i)->text(0) == QStringLiteral("Параметры")) {
                params->TreeView1->setCurrentItem(params->rootNode->child(i));
            }
        }
        return window;
    }

    // The matrix buttons that exist now, by name.
    QStringList buttonNames() const
    {
        QStringList names;
        for (QToolButton* button : window_->parametersPage()->matrix->sgChanels->findChildren<QToolButton*>()) {
            if (matrixCellOfName(button->objectName())) {
                names << button->objectName();
            }
        }
        names.sort();
        return names;
    }

    QToolButton* matrixButton(const char* name) const { return find<QToolButton>(name); }
};

TEST_F(ChannelMatrixWindowTest, TheSharedInputVariantFollowsItsConfiguration)
{
    MainWindow& window = connectAndShowParameters(kXxAddress);
    ParametersPage* params = window.parametersPage();
    // Nothing read yet: the status bar shows no configuration rather than a guess.
    EXPECT_TRUE(window.statusPanels()->panel4Text().isEmpty());
    EXPECT_FALSE(params->matrix->isHidden());
    EXPECT_FALSE(params->gbRegime->isHidden());
    EXPECT_TRUE(params->pnParam->isHidden());

    // Not read since the connection: the first button reads the pair from the device.
    qsizetype before = bus()->requests().size();
    QSignalSpy done(&window.framing(), &OperationFraming::operationFinished);
    matrixButton("btn_1_1")->click();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_GT(bus()->requests().size(), before);
    // Read: the device's own configuration, "4 - 4".
    EXPECT_EQ(window.statusPanels()->panel4Text(), QStringLiteral("Режим 4-4"));

    // "1 - 4": every output fed by input 1, all buttons in column 1.
    find<QRadioButton>("rb14")->click();
    EXPECT_EQ(buttonNames(), (QStringList{"btn_1_1", "btn_2_1", "btn_3_1", "btn_4_1"}));
    EXPECT_EQ(window.paramActions().channelConfig(), ConfigOneFour);
    EXPECT_TRUE(find<QLineEdit>("edInputMin4")->isReadOnly());
    EXPECT_FALSE(find<QLineEdit>("edInputMin1")->isReadOnly());
    EXPECT_EQ(find<QLabel>("lbChanel3ChangeMessage")->text(), QStringLiteral("Источник сигнала - вход 1!"));
    EXPECT_FALSE(enabled("rbChanal2ACP"));
    // Choosing a configuration while the pages can be written is a change to write.
    EXPECT_TRUE(params->unsavedMark(QStringLiteral("Параметры")));

    // Read since the connection: another button asks the device nothing.
    before = bus()->requests().size();
    matrixButton("btn_3_1")->click();
    EXPECT_EQ(bus()->requests().size(), before);
    EXPECT_FALSE(params->pnCombinedParam->isHidden());
    auto* tabs = find<PageControl>("tsCombinedParam");
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Входной канал 1, Выходной канал 3"));
    EXPECT_EQ(params->matrix->GetPressedButtonInd(), 3);
    EXPECT_FALSE(matrixButton("btn_3_1")->icon().isNull());
    EXPECT_TRUE(matrixButton("btn_1_1")->icon().isNull());
    // The combined panel shows output 3's output side from the image.
    const QByteArray image = window.session().image(DeviceKind::FourChannel);
    const double outputMax3 = *fieldValue(image, DeviceKind::FourChannel, "41", "OutputMax", 3);
    EXPECT_EQ(find<QLineEdit>("edOutputMax")->text(), formatGeneral(outputMax3, 5));

    // "2 - 4": outputs 3 and 4 move to input 2; the pressed button went with its cell.
    find<QRadioButton>("rb24")->click();
    EXPECT_EQ(buttonNames(), (QStringList{"btn_1_1", "btn_2_1", "btn_3_2", "btn_4_2"}));
    EXPECT_EQ(params->matrix->GetPressedButtonInd(), 0);
    EXPECT_TRUE(params->pnCombinedParam->isHidden());
    EXPECT_EQ(find<QLabel>("lbChanel4ChangeMessage")->text(), QStringLiteral("Источник сигнала - вход 2!"));
    EXPECT_TRUE(enabled("rbChanal2ACP"));
    EXPECT_FALSE(enabled("rbChanal3ACP"));

    // "4 - 4": the diagonal, every page editable, no source labels.
    find<QRadioButton>("rb44")->click();
    EXPECT_EQ(buttonNames(), (QStringList{"btn_1_1", "btn_2_2", "btn_3_3", "btn_4_4"}));
    EXPECT_FALSE(find<QLineEdit>("edInputMin4")->isReadOnly());
    EXPECT_TRUE(find<QLabel>("lbChanel2ChangeMessage")->text().isEmpty());
    EXPECT_TRUE(enabled("rbChanal4ACP"));

    // Another tree node and back: the grid is rebuilt and only shown on "Параметры".
    params->TreeView1->setCurrentItem(params->rootNode);
    EXPECT_TRUE(params->matrix->isHidden());
}

TEST_F(ChannelMatrixWindowTest, TheOneInputTwoOutputConverterShowsBothOutputs)
{
    MainWindow& window = connectAndShowParameters(kOneInTwoOutAddress);
    ParametersPage* params = window.parametersPage();
    EXPECT_TRUE(params->gbRegime->isHidden());
    // The factory settings are reachable without the channel pages.
    EXPECT_FALSE(params->pnFactorySettings->isHidden());
    EXPECT_EQ(buttonNames(), (QStringList{"btn_1_1", "btn_2_1"}));
    EXPECT_TRUE(params->pnCombinedParam->isHidden());

    QSignalSpy done(&window.framing(), &OperationFraming::operationFinished);
    matrixButton("btn_2_1")->click();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_EQ(find<PageControl>("tsCombinedParam")->tabText(0), QStringLiteral("Входной канал 1, Выходной канал 2"));
    EXPECT_FALSE(params->pnCombinedParam->isHidden());
    // The averaging is a time here: seconds shown, no up-down.
    EXPECT_FALSE(hidden("lbSec"));
    EXPECT_TRUE(hidden("udNumUsred"));
    EXPECT_EQ(find<QLabel>("lbNumUsred")->text(), QStringLiteral("Время демпфирования"));

    // A typed change marks the node; a successful write clears the mark.
    find<QLineEdit>("edOutputMax")->setText(QStringLiteral("15"));
    EXPECT_TRUE(params->unsavedMark(QStringLiteral("Параметры")));
    done.clear();
    find<QPushButton>("btnParamWrite")->click();
    ASSERT_TRUE(done.wait(10000));
    EXPECT_FALSE(params->unsavedMark(QStringLiteral("Параметры")));
    QByteArray memory;
    for (const auto& station : bus()->stations()) {
        if (auto device = std::dynamic_pointer_cast<sim::SimDevice>(station); device && device->address() == 6) {
            memory = device->memory(0);
        }
    }
    EXPECT_EQ(*fieldValue(memory, DeviceKind::OneChannel12, "7", "OutputMax", 2), 15.0);
}

TEST_F(ChannelMatrixWindowTest, FactorySettingsFromTheWindowReadTheMemoryBack)
{
    MainWindow& window = connectAndShowParameters(1);
    find<QLineEdit>("edInputMax2")->setText(QStringLiteral("300"));
    op_.clear();
    QSignalSpy done(&window.framing(), &OperationFraming::operationFinished);
    find<QPushButton>("btnFactorySettings")->click();
    ASSERT_TRUE(done.wait(15000));
    EXPECT_EQ(find<QLineEdit>("edInputMax2")->text(), QStringLiteral("100"));
    // The error current is a value in its editable combo, not an item index.
    EXPECT_EQ(find<QComboBox>("cbObrivCurrent1")->currentText(), formatGeneral(22.5, 5));
    EXPECT_EQ(page().edAdres->text(), QStringLiteral("1"));
    EXPECT_EQ(page().cbSpeed->currentIndex(), 5);
    EXPECT_FALSE(window.parametersPage()->unsavedMark(QStringLiteral("Параметры")));
    EXPECT_FALSE(window.session().run.pagesLocked());
}

} // namespace
} // namespace velt::test
