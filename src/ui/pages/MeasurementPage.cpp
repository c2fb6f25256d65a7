/*
 * Builds the measurement page as two columns. The left column holds the channel groups in a 2x2
 * grid above the device state row. The right column holds the start and stop buttons, the poll
 * period with its exchange indicator, the chart toggle, the archive group and the manual
 * correction. Some widgets are kept in public members, while others are only named and reached
 * through findChild. applyKind then hides and shows the named groups and fields for a device kind,
 * using a per-kind table and the kind's input channel count.
 */
#include "ui/pages/MeasurementPage.h"

#include "shell/DeviceDescription.h"
#include "ui/widgets/KeyFilter.h"
#include "ui/widgets/ParamKeyFilters.h"
#include "ui/widgets/UpDown.h"
#include "ui/widgets/Widgets.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velt {

MeasurementPage::MeasurementPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("tsMeasurement"));

    auto* channels = new QGridLayout;
    for (int channel = 1; channel <= 4; ++channel) {
        // buildChannelGroup also fills updNumCharsIzmerenie at index channel-1, so all four
        // entries are set by the end of this loop.
        channels->addWidget(buildChannelGroup(channel), (channel - 1) / 2, (channel - 1) % 2);
    }

    btnReadingsStart = makeButton(this, QStringLiteral("btnReadingsStart"), QStringLiteral("Измерение"));
    btnReadingsStop = makeButton(this, QStringLiteral("btnReadingsStop"), QStringLiteral("Остановить"));
    btnReadingsStop->setEnabled(false);
    btnFormGraph = makeButton(this, QStringLiteral("btnFormGraph"), QStringLiteral("Графики"));
    btnFormGraph->setCheckable(true);
    auto* period = new QHBoxLayout;
    period->addWidget(makeLabel(this, QStringLiteral("lbFd"), QStringLiteral("Период опроса, с")));
    // The poll period edit starts at "1" second.
    edFd = makeNumericEdit(this, QStringLiteral("edFd"), QStringLiteral("1"));
    edFd->setMaximumWidth(60);
    installDecimalKeyFilter(edFd);
    period->addWidget(edFd);
    pnShowExchangeStatus = makePanel(this, QStringLiteral("pnShowExchangeStatus"));
    // The indicator is a 16x16 square that fills its background, so a change of its palette shows
    // as a colour.
    pnShowExchangeStatus->setFixedSize(16, 16);
    pnShowExchangeStatus->setAutoFillBackground(true);
    period->addWidget(pnShowExchangeStatus);

    QGroupBox* archive = makeGroup(this, QStringLiteral("gbArchive"), QStringLiteral("Архив"));
    chbArchSost = makeCheck(archive, QStringLiteral("chbArchSost"), QStringLiteral("Вкл."));
    auto* archiveRow = new QHBoxLayout(archive);
    archiveRow->addWidget(chbArchSost);
    btnShowFileSettings = makeButton(archive, QStringLiteral("btnShowFileSettings"), QStringLiteral("Настройки"));
    btnShowFileSettings->setCheckable(true);
    archiveRow->addWidget(btnShowFileSettings);

    QGroupBox* manual = makeGroup(this, QStringLiteral("gbManualCorrection"), QStringLiteral("Ручная коррекция"));
    auto* manualGrid = new QGridLayout(manual);
    manualGrid->addWidget(makeLabel(manual, QStringLiteral("lbManualScaleFactor"), QStringLiteral("Масштаб")), 0, 0);
    // The manual correction cells are signed bytes: whole numbers with sign.
    for (const auto& [row, name] : {std::pair{0, "edManualScaleFactor"}, std::pair{1, "edManualNullDreyf"}}) {
        QLineEdit* edit = makeNumericEdit(manual, QLatin1String(name));
        setEditFilter(edit, EditFilter::Whole);
        manualGrid->addWidget(edit, row, 1);
    }
    manualGrid->addWidget(makeLabel(manual, QStringLiteral("lbManualNullDreyf"), QStringLiteral("Смещение")), 1, 0);
    // The read/write row spans both columns below the two edits.
    manualGrid->addLayout(makeReadWriteRow(manual, QStringLiteral("btnManualCalibrationRead"),
                                           QStringLiteral("btnManualCalibrationWrite")),
                          2, 0, 1, 2);

    auto* controls = new QVBoxLayout;
    controls->addWidget(btnReadingsStart);
    controls->addWidget(btnReadingsStop);
    controls->addLayout(period);
    controls->addWidget(btnFormGraph);
    controls->addWidget(archive);
    controls->addWidget(manual);
    // The trailing stretch keeps the controls packed at the top of their column.
    controls->addStretch(1);

    auto* channelColumn = new QVBoxLayout;
    channelColumn->addLayout(channels);
    channelColumn->addWidget(buildDeviceGroup());
    channelColumn->addStretch(1);

    auto* page = new QHBoxLayout(this);
    // A stretch of 1 gives the channel column all extra width, while the controls column keeps its
    // natural width.
    page->addLayout(channelColumn, 1);
    page->addLayout(controls);
}

void MeasurementPage::applyKind(DeviceKind kind, const QString& family)
{
    // The family has no effect on this page.
    Q_UNUSED(family)
    struct Shape {
        bool deviceCodes;      // edErr, lbErr, edTpartADC, lbTpartADC
        bool manualCorrection; // gbManualCorrection
    };
    // The table is indexed by toInt(kind), so its rows must follow the numbering toInt gives the
    // kinds, one row per kind.
    static constexpr Shape kShapes[kDeviceKindCount] = {
        {true, false},  // two-channel converter
        {false, false}, // four-channel converter
        {true, true},   // one-channel converter
        {true, true},   // indicator
        {true, true},   // one-input, two-output converter
    };
    // Expects toInt(kind) to be in 0..kDeviceKindCount-1.
    const Shape& shape = kShapes[toInt(kind)];
    const int channels = kindDescription(kind).inputChannels;
    for (int channel = 1; channel <= 4; ++channel) {
        if (auto* group = findChild<QWidget*>(QStringLiteral("gbCurrent%1").arg(channel))) {
            // For example, with 2 input channels gbCurrent1 and gbCurrent2 show and gbCurrent3 and
            // gbCurrent4 hide; a group that is not found is skipped.
            group->setVisible(channel <= channels);
        }
    }
    // These are looked up by name because the labels are not members; the edits are looked up the
    // same way.
    for (const char* name : {"edErr", "lbErr", "edTpartADC", "lbTpartADC"}) {
        if (auto* control = findChild<QWidget*>(QLatin1String(name))) {
            control->setVisible(shape.deviceCodes);
        }
    }
    // Found by name: the group's contents belong to the manual correction.
    if (auto* group = findChild<QWidget*>(QStringLiteral("gbManualCorrection"))) {
        group->setVisible(shape.manualCorrection);
    }
}

QWidget* MeasurementPage::buildDeviceGroup()
{
    QGroupBox* group = makeGroup(this, QStringLiteral("gbDeviceState"), QStringLiteral("Прибор"));
    // Each device field is read-only and only shows values.
    const auto readOnly = [group](const char* name) {
        QLineEdit* edit = makeNumericEdit(group, QLatin1String(name));
        edit->setReadOnly(true);
        return edit;
    };
    edTpart = readOnly("edTpart");
    edErr = readOnly("edErr");
    edTpartADC = readOnly("edTpartADC");
    auto* row = new QHBoxLayout(group);
    row->addWidget(makeLabel(group, QStringLiteral("lbTpart"), QStringLiteral("Температура, °C")));
    row->addWidget(edTpart);
    row->addWidget(makeLabel(group, QStringLiteral("lbErr"), QStringLiteral("Ошибка")));
    row->addWidget(edErr);
    row->addWidget(makeLabel(group, QStringLiteral("lbTpartADC"), QStringLiteral("Код T")));
    row->addWidget(edTpartADC);
    return group;
}

QWidget* MeasurementPage::buildChannelGroup(int channel)
{
    const QString number = QString::number(channel);
    QGroupBox* group = makeGroup(this, QStringLiteral("gbCurrent") + number, QStringLiteral("Канал ") + number);
    QLineEdit* value = makeNumericEdit(group, QStringLiteral("edCurrent") + number);
    value->setReadOnly(true);
    // The main value uses a 14-point copy of the edit's own font, so it keeps the font family.
    QFont big = value->font();
    big.setPointSize(14);
    value->setFont(big);
    QLineEdit* adc = makeNumericEdit(group, QStringLiteral("edAdc") + number);
    adc->setReadOnly(true);
    QLineEdit* digits = makeNumericEdit(group, QStringLiteral("edNumCharsIzmerenie") + number);
    digits->setMaximumWidth(40);
    // The digits setting for each channel has a range of 0..6 and starts at 4; channel 1 fills
    // entry 0.
    updNumCharsIzmerenie[channel - 1] = new UpDown(digits, QStringLiteral("updNumCharsIzmerenie") + number, 0, 6, 4);

    auto* digitsRow = new QHBoxLayout;
    // Zero spacing keeps the arrows flush against the edit.
    digitsRow->setSpacing(0);
    digitsRow->addWidget(digits);
    digitsRow->addWidget(updNumCharsIzmerenie[channel - 1]);
    digitsRow->addStretch(1);

    auto* grid = new QGridLayout(group);
    // The value spans both columns of row 0; the ADC and digits rows put the label in column 0 and
    // the field in column 1.
    grid->addWidget(value, 0, 0, 1, 2);
    grid->addWidget(makeLabel(group, QStringLiteral("lbADC") + number, QStringLiteral("АЦП")), 1, 0);
    grid->addWidget(adc, 1, 1);
    grid->addWidget(makeLabel(group, QStringLiteral("lbNumCharsIzmerenie") + number, QStringLiteral("Знаков")), 2, 0);
    grid->addLayout(digitsRow, 2, 1);
    return group;
}

} // namespace velt
