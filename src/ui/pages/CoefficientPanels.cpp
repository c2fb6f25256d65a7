/*
 * Builds named group boxes of label/edit rows for the ADC, DAC and temperature coefficient panels.
 * CoefficientPanels later finds those controls by name under its root and shows, hides, recaptions
 * and refilters them for a device kind. The names built by the builders must match the names
 * applyKind looks up; a control that is not found is skipped without notice. DAC channels are
 * separate tabs of pcCAPGrad, found by the tab name "tsCAPGrad" plus the channel number.
 */
#include "ui/pages/CoefficientPanels.h"

#include "procedures/CoefficientPages.h"
#include "ui/widgets/PageControl.h"
#include "ui/widgets/ParamKeyFilters.h"
#include "ui/widgets/Widgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velt {

namespace {

// Fixed width, in pixels, of every coefficient edit.
constexpr int kEditWidth = 90;
// Channel slots built for the ADC groups and DAC tabs; applyKind hides the ones a kind lacks.
constexpr int kMaxChannels = 4;

// Label and edit pairs in rows of a grid.
struct Field {
    QString label; // object name of the label
    QString edit;  // object name of the edit
    QString text;  // the label's caption
};

// filter: the key filter of the group's edits, after the kind of their cells.
QGroupBox* fieldGroup(QWidget* parent, const QString& name, const QString& title, const QList<Field>& fields,
                      EditFilter filter)
{
    // One row per field, with the label in column 0 and the edit in column 1. The stretching
    // column 2 keeps the rows at the left.
    QGroupBox* group = makeGroup(parent, name, title);
    auto* grid = new QGridLayout(group);
    for (int row = 0; row < fields.size(); ++row) {
        const Field& field = fields.at(row);
        grid->addWidget(makeLabel(group, field.label, field.text), row, 0);
        QLineEdit* edit = makeNumericEdit(group, field.edit);
        edit->setFixedWidth(kEditWidth);
        setEditFilter(edit, filter);
        grid->addWidget(edit, row, 1);
    }
    grid->setColumnStretch(2, 1);
    return group;
}

// Example: ("NullDreyf", 2) gives "lbNullDreyf2" and "edNullDreyf2".
Field numbered(const char* stem, int channel, const char* text)
{
    const QString n = QString::number(channel);
    return {QStringLiteral("lb") + QLatin1String(stem) + n, QStringLiteral("ed") + QLatin1String(stem) + n,
            QString::fromUtf8(text)};
}

// Example: ("05", "MasKoef", 1) gives "lb05MasKoef1" and "ed05MasKoef1".
Field dacField(const char* mode, const char* stem, int channel, const char* text)
{
    const QString name = QLatin1String(mode) + QLatin1String(stem) + QString::number(channel);
    return {QStringLiteral("lb") + name, QStringLiteral("ed") + name, QString::fromUtf8(text)};
}

// Does nothing when no control of that type and name exists.
template <class T> void setVisible(QWidget* root, const QString& name, bool visible)
{
    if (T* widget = findControl<T>(root, name)) {
        widget->setVisible(visible);
    }
}

void setHint(QWidget* root, const QString& name, const QString& hint)
{
    if (auto* edit = findControl<QLineEdit>(root, name)) {
        edit->setToolTip(hint);
    }
}

// The captions of lbK1..lbK4 per kind.
const char* const kTwoChannelK[] = {"АЦП Ka", "АЦП Kb", "ЦАП Ka", "ЦАП Kb"};
// Entry k−1 is the caption of lbK<k>. The temperature builder starts with the two-channel
// captions, and applyKind replaces them per kind.
const char* const kOneChannelK[] = {"АЦП K1", "АЦП K2", "АЦП K3", "ЦАП Kb"};

} // namespace

QWidget* buildAdcChannelGroup(QWidget* parent, int channel)
{
    return fieldGroup(parent, QStringLiteral("gbADCGrad") + QString::number(channel),
                      QStringLiteral("Канал ") + QString::number(channel),
                      {numbered("NullDreyf", channel, "Смещение нуля"), numbered("ScaleCorr", channel, "Масштаб")},
                      EditFilter::Whole);
}

void buildAdcCoefficientControls(QWidget* panel, QVBoxLayout* column)
{
    auto* channels = new QGridLayout;
    for (int channel = 1; channel <= kMaxChannels; ++channel) {
        // Two groups per row, e.g. channel 3 goes to row (3−1)/2 = 1, column (3−1)%2 = 0.
        channels->addWidget(buildAdcChannelGroup(panel, channel), (channel - 1) / 2, (channel - 1) % 2);
    }
    column->addLayout(channels);
    // The device-temperature names carry no channel number; applyKind relabels lbScaleCorrT1 and
    // shows the second scale only on one-channel kinds.
    column->addWidget(fieldGroup(panel, QStringLiteral("gbTdevice"), QStringLiteral("Температура прибора"),
                                 {{"lbNullDreyfT", "edNullDreyfT", QStringLiteral("Смещение нуля")},
                                  {"lbScaleCorrT1", "edScaleCorrT1", QStringLiteral("Масштаб")},
                                  {"lbScaleCorrT2", "edScaleCorrT2", QStringLiteral("Масштаб 2")}},
                                 EditFilter::Whole));
}

void buildDacChannelControls(QWidget* page, QVBoxLayout* column, int channel)
{
    auto* modes = new QHBoxLayout;
    // Both DAC mode groups take only unsigned values.
    modes->addWidget(fieldGroup(
        page, QStringLiteral("gb05Grad") + QString::number(channel), QStringLiteral("Режим 0-5 мА"),
        {dacField("05", "NullDreif", channel, "Смещение нуля"), dacField("05", "MasKoef", channel, "Масштаб")},
        EditFilter::Unsigned));
    modes->addWidget(fieldGroup(
        page, QStringLiteral("gb420Grad") + QString::number(channel), QStringLiteral("Режим 4-20 мА"),
        {dacField("420", "NullDreif", channel, "Смещение нуля"), dacField("420", "MasKoef", channel, "Масштаб")},
        EditFilter::Unsigned));
    column->addLayout(modes);
}

void buildTemperatureCoefficientControls(QWidget* panel, QVBoxLayout* column)
{
    // The K labels are lbK1..lbK4, but their edits are edAdcK1, edAdcK2, edDacK1 and edDacK2.
    column->addWidget(fieldGroup(panel, QStringLiteral("gbTCorrCoef"),
                                 QStringLiteral("Коэффициенты температурной коррекции"),
                                 {{"lbGradTpart", "edGradTpart", QStringLiteral("T градуировки")},
                                  {"lbTmin", "edTmin", QStringLiteral("T мин.")},
                                  {"lbTmax", "edTmax", QStringLiteral("T макс.")},
                                  {"lbK1", "edAdcK1", QString::fromUtf8(kTwoChannelK[0])},
                                  {"lbK2", "edAdcK2", QString::fromUtf8(kTwoChannelK[1])},
                                  {"lbK3", "edDacK1", QString::fromUtf8(kTwoChannelK[2])},
                                  {"lbK4", "edDacK2", QString::fromUtf8(kTwoChannelK[3])}},
                                 EditFilter::Whole));
}

CoefficientPanels::CoefficientPanels(QWidget* root, PageControl* pcCAPGrad) : root_(root), pcCAPGrad_(pcCAPGrad) {}

void CoefficientPanels::applyKind(DeviceKind kind, const QString& family)
{
    (void)family; // the coefficient panels are the same in every family of a kind
    // Only the two- and four-channel kinds count as multi-channel; every other kind takes the
    // one-channel captions, hints and fields.
    const bool wholeAdc = kind == DeviceKind::TwoChannel || kind == DeviceKind::FourChannel;
    const bool oneChannel = !wholeAdc;

    // The ADC cells are signed 16-bit on the multi-channel converters and
    // reals on the others.
    const QString adcHint = wholeAdc ? QStringLiteral("0-32767") : QStringLiteral("-99.0 .. 99.0");
    const EditFilter adcFilter = wholeAdc ? EditFilter::Whole : EditFilter::Real;
    for (int n = 1; n <= kMaxChannels; ++n) {
        const QString number = QString::number(n);
        // An ADC group is shown only while its number is within adcChannelCount for the kind, e.g.
        // group 3 is hidden when the count is 2.
        setVisible<QWidget>(root_, QStringLiteral("gbADCGrad") + number, n <= adcChannelCount(kind));
        for (const QString& name : {QStringLiteral("edNullDreyf") + number, QStringLiteral("edScaleCorr") + number}) {
            setHint(root_, name, adcHint);
            setEditFilter(findControl<QLineEdit>(root_, name), adcFilter);
        }
        if (pcCAPGrad_ != nullptr) {
            // A tab that is not found (index −1) is left as it is.
            const int index = pcCAPGrad_->indexOfPage(QStringLiteral("tsCAPGrad") + number);
            if (index >= 0) {
                pcCAPGrad_->setTabVisible(index, n <= dacChannelCount(kind));
            }
        }
    }

    // The device-temperature group is hidden only on the four-channel kind.
    setVisible<QWidget>(root_, QStringLiteral("gbTdevice"), kind != DeviceKind::FourChannel);
    if (auto* scale = findControl<QLabel>(root_, QStringLiteral("lbScaleCorrT1"))) {
        // One-channel kinds have two scale fields, so the first is captioned "Масштаб 1" and the
        // second is shown.
        scale->setText(oneChannel ? QStringLiteral("Масштаб 1") : QStringLiteral("Масштаб"));
    }
    setVisible<QWidget>(root_, QStringLiteral("lbScaleCorrT2"), oneChannel);
    setVisible<QWidget>(root_, QStringLiteral("edScaleCorrT2"), oneChannel);

    const char* const* captions = oneChannel ? kOneChannelK : kTwoChannelK;
    for (int k = 1; k <= 4; ++k) {
        if (auto* label = findControl<QLabel>(root_, QStringLiteral("lbK") + QString::number(k))) {
            label->setText(QString::fromUtf8(captions[k - 1]));
        }
    }
    // Same hint for all seven temperature-related edits, which depends only on whether the kind is
    // multi-channel.
    const QString byteHint = wholeAdc ? QStringLiteral("-127 .. 127") : QStringLiteral("-99 .. 99");
    for (const char* name :
         {"edNullDreyfT", "edScaleCorrT1", "edScaleCorrT2", "edAdcK1", "edAdcK2", "edDacK1", "edDacK2"}) {
        setHint(root_, QLatin1String(name), byteHint);
    }

    // The manual correction group is shown exactly when the core defines that page for the kind.
    setVisible<QWidget>(root_, QStringLiteral("gbManualCorrection"),
                        coefficientPageExists(CoefficientPage::Manual, kind));
}

} // namespace velt
