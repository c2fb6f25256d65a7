// The window modes: the user mode hides the factory's pages, groups and
// tree nodes and narrows the address range; the factory mode shows all.
#include "ui/MainWindow.h"

#include "ui/pages/ConnectionPage.h"
#include "ui/pages/ParametersPage.h"
#include "ui/widgets/PageControl.h"
#include "ui/widgets/UpDown.h"
#include "ui/widgets/Widgets.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>

namespace velt {

namespace {

// Controls the user mode hides.
constexpr const char* kFactoryOnlyControls[] = {
    "gbSostPribora", "chbTire", "gbConnectionKALM", "mnuParam", "chbTemperatureCorrection",
    "lbADC1",        "lbADC2",  "lbADC3",           "lbADC4",   "edAdc1",
    "edAdc2",        "edAdc3",  "edAdc4",
};
constexpr const char* kFactoryOnlyPages[] = {"tsGraduation", "tsPoverka", "tsOTK"};
constexpr const char* kFactoryOnlyNodes[] = {"Градуировка АЦП", "Градуировка ЦАП", "Температурная коррекция"};

// Grey background in the button-face colour for controls the user may not change.
void greyOut(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    widget->setPalette(palette);
}

} // namespace

void MainWindow::applyWindowMode()
{
    const bool factory = options_.mode == WindowMode::FactoryMode;
    ParametersPage& params = *parameters_;
    if (factory) {
        connection_->updAddres->setRange(0, 255);
        params.chbTemperatureCorrection->show();
        params.chbManualCorrection->move(kManualCorrectionLeftFactory, params.chbManualCorrection->y());
        return;
    }

    for (const char* name : kFactoryOnlyControls) {
        setControlVisible(this, QLatin1String(name), false);
    }
    for (const char* name : kFactoryOnlyPages) {
        pageControl_->setTabVisible(pageControl_->indexOfPage(QLatin1String(name)), false);
    }
    for (const char* text : kFactoryOnlyNodes) {
        params.removeNode(QString::fromUtf8(text));
    }
    for (QLineEdit* serial : {params.edSerialNo1, params.edSerialNo2}) {
        serial->setReadOnly(true);
        greyOut(serial);
    }
    greyOut(params.DateTimePicker1);
    params.DateTimePicker1->setMaximumDate(QDate::currentDate());
    connection_->updAddres->setRange(1, 254);
    params.chbManualCorrection->move(kManualCorrectionLeftUser, params.chbManualCorrection->y());
}

} // namespace velt
