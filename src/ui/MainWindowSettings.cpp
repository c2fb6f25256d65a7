// The settings file and the window's controls: readSettingsFile puts the values
// read at start-up into the controls, writeSettingsFile reads the user-changeable
// ones back and writes the file at exit.
#include "ui/MainWindow.h"

#include "shell/SettingsFile.h"
#include "ui/PortListing.h"
#include "ui/dialogs/ChartsWindow.h"
#include "ui/pages/ConnectionPage.h"
#include "ui/pages/MeasurementPage.h"
#include "ui/pages/ParametersPage.h"
#include "ui/widgets/UpDown.h"
#include "ui/widgets/Widgets.h"

#include <QComboBox>

namespace velt {

namespace {

// Flags shown by a check box or a checkable menu item. The ones marked
// "initial" are put into their controls with the window's initial state.
struct FlagControl {
    const char* control;
    bool Settings::*member;
    bool initial;
};

constexpr FlagControl kFlagControls[] = {
    {"chbAutoEEPROMRead", &Settings::autoReadEeprom, false},
    {"chbAdvancedSearchParam", &Settings::advancedSearch, false},
    {"chbNeedGradT", &Settings::temperGrad, false},
    {"mnuMessages", &Settings::enableMessages, false},
    {"mnuErrorDiagEnable", &Settings::measureDiagnostics, false},
    {"chbCoef07", &Settings::coef07, true},
    {"chbArchSost", &Settings::enableSavingToFile, true},
};

// Selects the speed in the combo; a speed not in its list selects 9600.
void selectSpeed(QComboBox* combo, int speed)
{
    const int index = combo->findText(QString::number(speed));
    combo->setCurrentIndex(index >= 0 ? index : kDefaultSpeedIndex);
}

void selectPort(QComboBox* combo, const QString& wanted, const QStringList& ports)
{
    const QString port = choosePort(wanted, ports);
    combo->setCurrentIndex(port.isEmpty() ? -1 : ports.indexOf(port));
}

// The port to write back: a simulator port of the demonstration mode is not
// there at the next normal start, so the port read from the file stays.
QString portToWrite(const QComboBox* combo, const QString& stored, const QStringList& simulated)
{
    const QString shown = combo->currentText();
    return simulated.contains(shown) ? stored : shown;
}

} // namespace

void MainWindow::readSettingsFile()
{
    selectPort(connection_->cbPORTI, settings_.port, session_.portList);
    selectSpeed(connection_->cbSpeed, settings_.speed);
    connection_->updAddres->setValue(settings_.address);
    selectPort(connection_->cbPORTIKALM, settings_.portKalm, session_.portList);
    selectSpeed(connection_->cbSpeedKALM, settings_.speedKalm);
    connection_->updAddresKALM->setValue(settings_.addressKalm);
    for (const FlagControl& flag : kFlagControls) {
        if (!flag.initial) {
            setControlChecked(this, QLatin1String(flag.control), settings_.*flag.member);
        }
    }

    // ParceExtraUnits: the unit names, the first one selected.
    QComboBox* units = parameters_->cbExtraUnits;
    units->clear();
    for (const ExtraUnit& unit : settings_.extraUnits) {
        units->addItem(unit.name);
    }
    units->setCurrentIndex(units->count() > 0 ? 0 : -1);
}

void MainWindow::writeSettingsFile()
{
    if (settingsWritten_) {
        return;
    }
    settingsWritten_ = true;
    const QStringList simulated = demo_ ? demo_->portNames : QStringList();
    // Before the system's ports are listed, a stored port not in the list
    // may well be one of them (see PortListing).
    auto* listing = findChild<PortListing*>(QString(), Qt::FindDirectChildrenOnly);
    const auto keepStored = [listing](const QString& stored, bool calibrator) {
        return listing != nullptr && listing->keepsStoredPort(stored, calibrator);
    };
    if (!keepStored(settings_.port, false)) {
        settings_.port = portToWrite(connection_->cbPORTI, settings_.port, simulated);
    }
    settings_.speed = connection_->cbSpeed->currentText().toInt();
    settings_.address = connection_->updAddres->value();
    if (!keepStored(settings_.portKalm, true)) {
        settings_.portKalm = portToWrite(connection_->cbPORTIKALM, settings_.portKalm, simulated);
    }
    settings_.speedKalm = connection_->cbSpeedKALM->currentText().toInt();
    settings_.addressKalm = connection_->updAddresKALM->value();
    for (const FlagControl& flag : kFlagControls) {
        settings_.*flag.member = controlChecked(this, QLatin1String(flag.control));
    }
    const int grade = findControl<QComboBox>(this, QStringLiteral("chbClassTochnosti"))->currentIndex();
    settings_.accuracyGrade = grade >= 0 ? grade : 0;
    for (int channel = 0; channel < 4; ++channel) {
        settings_.numSignesToDisplay[channel] = measurement_->updNumCharsIzmerenie[channel]->value();
    }
    form4_->storeColors();
    for (std::size_t slot = 0; slot < settings_.graphColor.size(); ++slot) {
        settings_.graphColor[slot] = form4_->storedGraphColors()[slot];
    }
    // A file that cannot be written loses the changes without a message.
    (void)saveSettings(options_.settingsPath, settings_);
}

} // namespace velt
