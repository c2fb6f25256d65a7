// The shape of the window for the session's device kind and family
// (shapeForDeviceKind): the tables of ParamShape applied by
// object name; controls another page has not built are skipped.
#include "ui/MainWindow.h"

#include "shell/DeviceDescription.h"
#include "ui/DevicePicture.h"
#include "ui/ParamShape.h"
#include "ui/pages/ConnectionPage.h"
#include "ui/pages/ParamActions.h"
#include "ui/pages/CoefficientActions.h"
#include "ui/pages/MeasurementPage.h"
#include "ui/pages/ParametersPage.h"
#include "ui/pages/VerificationPage.h"
#include "ui/widgets/PageControl.h"
#include "ui/widgets/StatusPanels.h"
#include "ui/widgets/Widgets.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace velt {

namespace {

// The tab widget a page lies in (page → stack → tab widget).
QTabWidget* tabsOf(QWidget* page)
{
    for (QWidget* up = page != nullptr ? page->parentWidget() : nullptr; up != nullptr; up = up->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(up)) {
            return tabs->indexOf(page) >= 0 ? tabs : nullptr;
        }
    }
    return nullptr;
}

void setTabShown(const QObject* root, const QString& pageName, bool shown)
{
    auto* page = findControl<QWidget>(root, pageName);
    if (QTabWidget* tabs = tabsOf(page)) {
        tabs->setTabVisible(tabs->indexOf(page), shown);
    }
}

void setTabCaption(const QObject* root, const QString& pageName, const QString& caption)
{
    auto* page = findControl<QWidget>(root, pageName);
    if (QTabWidget* tabs = tabsOf(page)) {
        tabs->setTabText(tabs->indexOf(page), caption);
    }
}

void setCaption(const QObject* root, const QString& name, const QString& text)
{
    if (auto* label = findControl<QLabel>(root, name)) {
        label->setText(text);
    } else if (auto* group = findControl<QGroupBox>(root, name)) {
        group->setTitle(text);
    }
}

// Shows channels 1..count of the numbered controls stem + n + tail; a
// radio button of a hidden channel hands its check to channel 1.
void showChannels(const QObject* root, const QString& stem, const QString& tail, int count)
{
    bool checkedHidden = false;
    for (int n = 1; n <= 4; ++n) {
        const QString name = stem + QString::number(n) + tail;
        setControlVisible(root, name, n <= count);
        if (auto* radio = findControl<QRadioButton>(root, name); radio != nullptr && n > count && radio->isChecked()) {
            checkedHidden = true;
        }
    }
    if (checkedHidden || count == 1) {
        setControlChecked(root, stem + QStringLiteral("1") + tail, true);
    }
}

// The procedure pages' channel button stems: ADC calibration, then DAC,
// all-channel calibration, verification and acceptance.
constexpr const char* kAdcStem = "ACP";
constexpr const char* kProcedureStems[] = {"CAP", "KalibrAll", "Poverka", "OTK"};

} // namespace

void MainWindow::shapeForDeviceKind()
{
    const DeviceIdentity identity = session_.identity();
    const DeviceKind kind = identity.kind;
    const QString& family = identity.familyMajVer;

    // The units lists of the family (CheckFamilyMajVer).
    const UnitList units = unitsOfFamily(family);
    QStringList targets{QStringLiteral("cbOtobrVelichina1"), QStringLiteral("cbOtobrVelichina2")};
    if (units.alsoOtobrVelichina) {
        targets << QStringLiteral("cbOtobrVelichina");
    }
    for (const QString& name : targets) {
        if (auto* combo = findControl<QComboBox>(this, name)) {
            combo->clear();
            combo->addItems(units.units);
            combo->setCurrentIndex(units.units.isEmpty() ? -1 : 0);
        }
    }

    // The ADC and all-channel calibration channels are all offered first;
    // the shared-input variant then narrows them to its configuration.
    for (int n = 2; n <= 4; ++n) {
        setControlEnabled(this, QStringLiteral("rbChanal%1ACP").arg(n), true);
        setControlEnabled(this, QStringLiteral("rbChanal%1KalibrAll").arg(n), true);
    }

    applyParamShape(this, parameters_->pcParam, kind);
    coefficientActions_->panels().applyKind(kind, family);
    coefficientActions_->rebind();
    measurement_->applyKind(kind, family);

    // Page tree and tabs.
    const WindowShape shape = windowShape(kind, family, options_.mode);
    parameters_->setNodes(shape.nodes);
    for (const QString& tab : shape.shownTabs) {
        setTabShown(this, tab, true);
    }
    for (const QString& tab : shape.hiddenTabs) {
        setTabShown(this, tab, false);
    }
    setTabCaption(this, QStringLiteral("tsPoverka"), shape.verificationCaption);

    // Channels of the calibration, readings, verification and acceptance pages.
    PageControl* dacPages = parameters_->pcCAPGrad;
    for (int n = 1; n <= 4; ++n) {
        dacPages->setTabVisible(dacPages->indexOfPage(QStringLiteral("tsCAPGrad") + QString::number(n)),
                                n <= shape.dacPages);
    }
    showChannels(this, QStringLiteral("gbADCGrad"), QString(), shape.adcGroups);
    showChannels(this, QStringLiteral("gbCurrent"), QString(), shape.readingsGroups);
    showChannels(this, QStringLiteral("rbChanal"), QString::fromLatin1(kAdcStem), shape.adcGroups);
    for (const char* stem : kProcedureStems) {
        showChannels(this, QStringLiteral("rbChanal"), QString::fromLatin1(stem), shape.procedureChannels);
    }
    // Error fields: the measurement column for the measured channels, the
    // conversion columns for the outputs; a column the settings leave out stays hidden.
    const bool columnOn[] = {settings_.verificationAdcMode, settings_.verificationAdcDac05Mode,
                             settings_.verificationAdcDac020Mode, settings_.verificationAdcDac420Mode};
    for (int column = 0; column < 4; ++column) {
        const int channels = column == 0 ? shape.measurementErrorChannels : shape.procedureChannels;
        for (const char* tail : {"", "OTK"}) {
            for (int n = 1; n <= 4; ++n) {
                const QString suffix =
                    QString::number(n) + QLatin1String(VerificationPage::kErrorColumns[column]) + QLatin1String(tail);
                const bool shown = columnOn[column] && n <= channels;
                setControlVisible(this, QStringLiteral("lbRelError") + suffix, shown);
                setControlVisible(this, QStringLiteral("edRelError") + suffix, shown);
            }
        }
    }

    // Groups, captions and hints.
    const ControlShape controls = controlShape(kind, family);
    for (const QString& name : controls.shown) {
        setControlVisible(this, name, true);
    }
    for (const QString& name : controls.hidden) {
        setControlVisible(this, name, false);
    }
    for (const auto& [name, text] : controls.captions) {
        setCaption(this, name, text);
    }
    for (const auto& [name, hint] : controls.hints) {
        if (auto* widget = findControl<QWidget>(this, name)) {
            widget->setToolTip(hint);
        }
    }

    showDevicePicture();
    // The header group: taller on the two-channel converter, its serial
    // number and date lower down; compact on the others.
    if (auto* header = findControl<QGroupBox>(this, QStringLiteral("gbHeader"))) {
        const bool tall = kind == DeviceKind::TwoChannel;
        header->setMinimumHeight(tall ? 150 : 0);
        if (auto* grid = qobject_cast<QGridLayout*>(header->layout())) {
            grid->setContentsMargins(9, tall ? 40 : 9, 9, 9);
            grid->setVerticalSpacing(tall ? 24 : 6);
        }
    }

    // The configuration of the variant with shared inputs (which the status
    // bar shows for it alone), the matrix and the edit filters.
    status_->setChannelConfig(family, StatusPanels::ChannelConfig::Unknown);
    if (paramActions_) {
        paramActions_->applyKind();
    }

    // The tree selection: the first node when none is selected.
    QTreeWidget* tree = parameters_->TreeView1;
    if (tree->currentItem() == nullptr) {
        tree->setCurrentItem(parameters_->rootNode);
    }
    if (parameters_->TreeView1Change) {
        parameters_->TreeView1Change();
    }
}

void MainWindow::showDevicePicture()
{
    const DeviceIdentity identity = session_.identity();
    auto* picture = findControl<QLabel>(this, QStringLiteral("imgPribor"));
    if (picture == nullptr) {
        auto* column = qobject_cast<QVBoxLayout*>(connection_->gbPriborType->layout());
        if (column == nullptr) {
            return;
        }
        picture = makeLabel(connection_->gbPriborType, QStringLiteral("imgPribor"), QString());
        picture->setAlignment(Qt::AlignCenter);
        column->addWidget(picture);
    }
    picture->setPixmap(devicePicture(identity.kind, identity.familyMajVer));
    picture->setToolTip(deviceKindName(identity.kind, identity.familyMajVer));
}

} // namespace velt
