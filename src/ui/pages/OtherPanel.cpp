/*
 * Builds the password and brightness groups inside pnOther and shows, hides and hints them by
 * device kind. buildOtherPanel must run once on a pnOther whose layout is already a QVBoxLayout
 * holding gbCorrections, because it casts that layout unchecked and places both new groups right
 * below that group. applyOtherKind then finds every control by object name, so the names
 * addBrightness builds must match kBrightnessControls.
 */
#include "ui/pages/OtherPanel.h"

#include "ui/widgets/UpDown.h"
#include "ui/widgets/Widgets.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velt {

namespace {

// The names applyOtherKind gives the brightness hint to; they are the ed and upd names
// addBrightness makes from the stems LCDBrightness and LEDsBrightness.
const char* const kBrightnessControls[] = {"edLCDBrightness", "updLCDBrightness", "edLEDsBrightness",
                                           "updLEDsBrightness"};

// Adds one label, numeric edit and up-down to the row, named lb, ed and upd plus the stem, so
// "LCDBrightness" yields edLCDBrightness and updLCDBrightness; the up-down is built over the edit
// it steps.
void addBrightness(QGroupBox* group, QHBoxLayout* row, const QString& stem, const QString& caption)
{
    row->addWidget(makeLabel(group, QStringLiteral("lb") + stem, caption));
    QLineEdit* edit = makeNumericEdit(group, QStringLiteral("ed") + stem);
    edit->setMaximumWidth(50);
    row->addWidget(edit);
    row->addWidget(new UpDown(edit, QStringLiteral("upd") + stem, 0, 8, 0));
}

} // namespace

void buildOtherPanel(QWidget* pnOther)
{
    auto* column = static_cast<QVBoxLayout*>(pnOther->layout());
    QGroupBox* pass = makeGroup(pnOther, QStringLiteral("gbPass"), QStringLiteral("Пароль"));
    auto* passRow = new QHBoxLayout(pass);
    QLineEdit* edPass = makeNumericEdit(pass, QStringLiteral("edPass"));
    edPass->setMaximumWidth(80);
    edPass->setToolTip(QStringLiteral("0..9999"));
    passRow->addWidget(edPass);
    passRow->addStretch(1);
    pass->setFixedWidth(190);

    QGroupBox* brightness = makeGroup(pnOther, QStringLiteral("gbBrightNess"), QStringLiteral("Яркость индикаторов"));
    auto* brightnessRow = new QHBoxLayout(brightness);
    addBrightness(brightness, brightnessRow, QStringLiteral("LCDBrightness"), QStringLiteral("ЖКИ"));
    brightnessRow->addSpacing(16);
    addBrightness(brightness, brightnessRow, QStringLiteral("LEDsBrightness"), QStringLiteral("Светодиоды"));
    brightnessRow->addStretch(1);
    brightness->setFixedWidth(320);

    // After the correction group (title, gbCorrections, stretch, buttons).
    const int at = column->indexOf(pnOther->findChild<QWidget*>(QStringLiteral("gbCorrections"))) + 1;
    // indexOf returns -1 when gbCorrections is not found, so at becomes 0 and both groups go to
    // the top of the column; pass lands at at and brightness right after it.
    column->insertWidget(at, pass);
    column->insertWidget(at + 1, brightness);
}

void applyOtherKind(QWidget* pnOther, DeviceKind kind)
{
    // One flag drives both the correction and password groups, so they always appear or vanish
    // together.
    const bool corrections = kind == DeviceKind::OneChannel11 || kind == DeviceKind::Indicator ||
                             kind == DeviceKind::OneChannel12;
    setControlVisible(pnOther, QStringLiteral("gbCorrections"), corrections);
    setControlVisible(pnOther, QStringLiteral("gbPass"), corrections);
    setControlVisible(pnOther, QStringLiteral("gbBrightNess"), kind == DeviceKind::OneChannel12);
    // Kinds other than OneChannel12 and FourChannel get an empty hint, which clears a tooltip left
    // by an earlier kind.
    const QString hint = kind == DeviceKind::OneChannel12   ? QStringLiteral("Изменяется в пределах 1-8")
                         : kind == DeviceKind::FourChannel ? QStringLiteral("Изменяется в пределах 1-4")
                                                           : QString();
    for (const char* name : kBrightnessControls) {
        // Controls that were never built are skipped.
        if (auto* control = pnOther->findChild<QWidget*>(QLatin1String(name))) {
            control->setToolTip(hint);
        }
    }
}

} // namespace velt
