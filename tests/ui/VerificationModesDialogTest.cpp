/*
 * Checks that the verification modes dialog, opened on the factory-mode demo window, copies its
 * four check boxes into the window's settings on Apply only when at least one box is checked. The
 * modes left out also have their error fields disabled, and Cancel leaves the settings as they
 * were.
 */
#include "DemoWindowFixture.h"

#include "shell/Settings.h"
#include "ui/dialogs/VerificationModesDialog.h"

#include <QCheckBox>

namespace velt::test {
namespace {

class VerificationModesDialogTest : public DemoWindowFixture {};

TEST_F(VerificationModesDialogTest, ApplyTakesTheModesOverAndRefusesWhenNoneIsChosen)
{
    MainWindow& window = open({QStringLiteral("/mxa")});
    VerificationModesDialog& dialog = *window.verificationModesDialog();
    dialog.load({true, true, true, true});
    EXPECT_TRUE(dialog.chbSum020Poverka->isChecked());

    // None chosen: the dialog's message, and nothing taken over.
    for (QCheckBox* box : {dialog.chbACPPoverka, dialog.chbSum05Poverka, dialog.chbSum020Poverka, dialog.chbSum420Poverka}) {
        // click unchecks each box the way a user click would.
        box->click();
    }
    // Clearing the operator log lets showedOnly see only the message from this Apply.
    op_.clear();
    dialog.btnParamApply->click();
    EXPECT_TRUE(showedOnly(op_, QStringLiteral("Выберете в параметрах хотя бы один режим поерки!"),
                           QStringLiteral("Внимание!"), MessageIcon::Information));
    // verificationAdcMode is still true because the refused Apply took nothing over.
    EXPECT_TRUE(window.settings().verificationAdcMode);

    // Measurement and 4-20 mA: taken over, the other columns disabled.
    dialog.chbACPPoverka->click();
    dialog.chbSum420Poverka->click();
    dialog.btnParamApply->click();
    const Settings& s = window.settings();
    EXPECT_TRUE(s.verificationAdcMode);
    EXPECT_FALSE(s.verificationAdcDac05Mode);
    EXPECT_FALSE(s.verificationAdcDac020Mode);
    EXPECT_TRUE(s.verificationAdcDac420Mode);
    EXPECT_TRUE(enabled("edRelError3ACP"));
    EXPECT_FALSE(enabled("edRelError3CAP15"));
    EXPECT_FALSE(enabled("lbRelError2CAP020"));
    EXPECT_TRUE(enabled("edRelError4CAP420"));

    // Cancel keeps the flags.
    dialog.load({true, false, false, true});
    dialog.chbSum05Poverka->click();
    dialog.btnParamCancel->click();
    EXPECT_FALSE(window.settings().verificationAdcDac05Mode);
}

} // namespace
} // namespace velt::test
