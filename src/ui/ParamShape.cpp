/*
 * Turns a device kind into the window's shape, partly as data tables and partly by applying it to
 * the parameter pages. paramShape and windowShape pick a row of kShapes or kPages by the kind's
 * integer value. applyParamShape walks the four numbered channel panels and the unnumbered
 * combined panel, setting visibility, limits, hints and captions, and skips any control the window
 * does not contain. windowShape and controlShape change nothing themselves: they return lists of
 * object names (tabs and controls to show or hide, captions, hints) that the caller applies to the
 * window.
 */
#include "ui/ParamShape.h"

#include "shell/DeviceDescription.h"
#include "ui/widgets/PageControl.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <array>

namespace velt {

namespace {

// Averaging caption of every numbered channel panel, and of the combined panel of every kind
// except the one whose averaging is a time.
constexpr const char* kAveraging = "Количество усреднений";

// Rows are picked by position, toInt(kind), not by their kind field, so they must stay in the
// enum's order; a value outside the array makes at() throw std::out_of_range. The last kind shows
// no tsParam page (channelPages 0) and uses the combined panel instead.
constexpr std::array<ParamShape, kDeviceKindCount> kShapes{{
    {DeviceKind::TwoChannel, 2, true, true, 4, "-9999 .. 9999", kAveraging, false},
    {DeviceKind::FourChannel, 4, false, true, 3, "-1999 .. 9999", kAveraging, false},
    {DeviceKind::OneChannel11, 1, true, true, 3, "-1999 .. 9999", kAveraging, false},
    {DeviceKind::Indicator, 1, true, false, 3, "-1999 .. 9999", kAveraging, false},
    {DeviceKind::OneChannel12, 0, true, true, 3, "-1999 .. 9999", "Время демпфирования", true},
}};

// Searches the whole tree below window by object name and returns the first match of type W, or
// null, which every caller here treats as nothing to shape.
template <typename W> W* child(QWidget* window, const QString& name)
{
    return window->findChild<W*>(name);
}

// A missing control is ignored, so one loop serves kinds whose pages lack some of the named
// controls.
void setVisible(QWidget* window, const QString& name, bool visible)
{
    if (auto* widget = child<QWidget>(window, name)) {
        widget->setVisible(visible);
    }
}

// Page-tree nodes and tabs per kind (the factory mode adds the calibration ones).
struct KindPages {
    DeviceKind kind;
    // Unused trailing entries of these fixed arrays are null pointers from aggregate
    // initialisation, and texts() drops them; for example FourChannel's userNodes yield three node
    // names.
    const char* userNodes[4];
    const char* factoryNodes[7];
    const char* verificationCaption;
    bool relays;            // tsRelayControl
    bool factoryDacPages;   // tsGradCAP, tsGradAll, tsOTK in the factory mode
    // Channel counts copied unchanged into WindowShape; see its fields for the controls each one
    // counts.
    int dacPages, adcGroups, readingsGroups, procedureChannels, measurementErrorChannels;
};

constexpr const char* kHeaderNode = "Заголовок";
constexpr const char* kParamNode = "Параметры";
constexpr const char* kAdcNode = "Градуировка АЦП";
constexpr const char* kDacNode = "Градуировка ЦАП";
constexpr const char* kTempNode = "Температурная коррекция";
constexpr const char* kIndicationNode = "Индикация";
constexpr const char* kOtherNode = "Разное";
constexpr const char* kVerification = "Поверка";

// Same positional rule as kShapes, read with at(toInt(kind)). For example OneChannel12 has 2 DAC
// pages and 2 procedure channels but only 1 ADC group and 1 measured channel.
constexpr std::array<KindPages, kDeviceKindCount> kPages{{
    {DeviceKind::TwoChannel,
     {kHeaderNode, kParamNode},
     {kHeaderNode, kParamNode, kAdcNode, kDacNode, kTempNode},
     kVerification, false, true, 2, 2, 2, 2, 2},
    {DeviceKind::FourChannel,
     {kHeaderNode, kParamNode, kIndicationNode},
     {kHeaderNode, kParamNode, kAdcNode, kDacNode, kIndicationNode},
     kVerification, false, true, 4, 4, 4, 4, 4},
    {DeviceKind::OneChannel11,
     {kHeaderNode, kParamNode, kOtherNode},
     {kHeaderNode, kParamNode, kAdcNode, kDacNode, kTempNode, kOtherNode},
     kVerification, true, true, 1, 1, 1, 1, 1},
    {DeviceKind::Indicator,
     {kHeaderNode, kParamNode, kOtherNode},
     {kHeaderNode, kParamNode, kAdcNode, kTempNode, kOtherNode},
     "Поверка и ОТК", true, false, 1, 1, 1, 1, 1},
    {DeviceKind::OneChannel12,
     {kHeaderNode, kParamNode, kOtherNode},
     {kHeaderNode, kParamNode, kAdcNode, kDacNode, kTempNode, kOtherNode},
     kVerification, true, true, 2, 1, 1, 2, 1},
}};

// Skips every null entry wherever it lies and decodes the rest as UTF-8, which the Cyrillic node
// names need.
template <std::size_t N> QStringList texts(const char* const (&items)[N])
{
    QStringList list;
    for (const char* item : items) {
        if (item != nullptr) {
            list << QString::fromUtf8(item);
        }
    }
    return list;
}

} // namespace

const ParamShape& paramShape(DeviceKind kind)
{
    return kShapes.at(static_cast<std::size_t>(toInt(kind)));
}

void applyParamShape(QWidget* window, PageControl* pcParam, DeviceKind kind)
{
    const ParamShape& shape = paramShape(kind);
    // Tabs tsParam1..tsParam4 are shown up to channelPages; a tab the page control lacks gives
    // index -1 and is left alone.
    for (int n = 1; n <= 4; ++n) {
        const int index = pcParam->indexOfPage(QStringLiteral("tsParam") + QString::number(n));
        if (index >= 0) {
            pcParam->setTabVisible(index, n <= shape.channelPages);
        }
    }
    const QString hint = QString::fromUtf8(shape.rangeHint);
    // The numbered suffixes shape the channel panels; the empty suffix shapes the combined panel.
    for (const QString& suffix :
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QString()}) {
        setVisible(window, QStringLiteral("cbOtobrVelichina") + suffix, shape.units);
        setVisible(window, QStringLiteral("lbOtobrVelichina") + suffix, shape.units);
        setVisible(window, QStringLiteral("gbOutRange") + suffix, shape.output);
        if (auto* upDown = child<QSpinBox>(window, QStringLiteral("udNumChars") + suffix)) {
            upDown->setMaximum(shape.numCharsMax);
        }
        for (const char* stem : {"edInputMin", "edInputMax", "edOutputMin", "edOutputMax"}) {
            if (auto* edit = child<QLineEdit>(window, QLatin1String(stem) + suffix)) {
                edit->setToolTip(hint);
            }
        }
        // The combined panel of the one-input, two-output converter takes its averaging as a time.
        const bool asTime = suffix.isEmpty() && shape.averagingAsTime;
        // Numbered panels always say kAveraging; only the combined panel takes the kind's caption.
        // For OneChannel12 the combined panel reads as a damping time, shows lbSec and hides
        // udNumUsred, while panels 1..4 keep their count up-down.
        if (auto* label = child<QLabel>(window, QStringLiteral("lbNumUsred") + suffix)) {
            label->setText(suffix.isEmpty() ? QString::fromUtf8(shape.usredLabel) : QString::fromUtf8(kAveraging));
        }
        setVisible(window, QStringLiteral("lbSec") + suffix, asTime);
        setVisible(window, QStringLiteral("udNumUsred") + suffix, !asTime);
    }
    // Set for every kind, since no table row varies this title.
    if (auto* group = child<QGroupBox>(window, QStringLiteral("gbInRange1"))) {
        group->setTitle(QStringLiteral("Диапазон входного сигнала"));
    }
}

// family is unused, so the result depends on kind and mode alone.
WindowShape windowShape(DeviceKind kind, const QString& family, WindowMode mode)
{
    (void)family;
    const KindPages& pages = kPages.at(static_cast<std::size_t>(toInt(kind)));
    const bool factory = mode == WindowMode::FactoryMode;
    WindowShape shape;
    shape.nodes = factory ? texts(pages.factoryNodes) : texts(pages.userNodes);
    (pages.relays ? shape.shownTabs : shape.hiddenTabs) << QStringLiteral("tsRelayControl");
    // The factory's own pages exist only in the factory mode; the user mode hid them already.
    if (factory) {
        // In the user mode these three tabs go into neither list, so the caller leaves their
        // visibility as it is.
        for (const char* tab : {"tsGradCAP", "tsGradAll", "tsOTK"}) {
            (pages.factoryDacPages ? shape.shownTabs : shape.hiddenTabs) << QString::fromLatin1(tab);
        }
    }
    // Listed as hidden for every kind and mode.
    shape.hiddenTabs << QStringLiteral("tsSensorGrad");
    shape.verificationCaption = QString::fromUtf8(pages.verificationCaption);
    shape.dacPages = pages.dacPages;
    shape.adcGroups = pages.adcGroups;
    shape.readingsGroups = pages.readingsGroups;
    shape.procedureChannels = pages.procedureChannels;
    shape.measurementErrorChannels = pages.measurementErrorChannels;
    return shape;
}

ControlShape controlShape(DeviceKind kind, const QString& family)
{
    const bool twoChannel = kind == DeviceKind::TwoChannel;
    const bool fourChannel = kind == DeviceKind::FourChannel;
    const bool oneChannel = !twoChannel && !fourChannel; // kinds 2, 3, 4
    ControlShape shape;
    // Each name lands in exactly one of shown or hidden, chosen by a single condition, so the
    // caller sets every listed control on each call.
    auto put = [&shape](bool visible, std::initializer_list<const char*> names) {
        for (const char* name : names) {
            (visible ? shape.shown : shape.hidden) << QString::fromLatin1(name);
        }
    };
    put(oneChannel, {"gbCorrections", "gbPass", "gbManualCorrection"});
    put(kind == DeviceKind::OneChannel12, {"gbBrightNess", "pnTableSettings"});
    put(kind != DeviceKind::TwoChannel, {"gbNotes"}); // kind 0 has no notes memory
    put(!fourChannel, {"gbTdevice", "edErr", "lbErr", "edTpartADC", "lbTpartADC"});
    put(oneChannel, {"edScaleCorrT2", "lbScaleCorrT2"});
    // Only the Т12-11 and the indicator calibrate with a temperature.
    put(kind == DeviceKind::OneChannel11 || kind == DeviceKind::Indicator,
        {"chbNeedGradT", "lbCalibrTemperACP", "edCalibrTemperACP"});
    // These three groups are hidden for every kind.
    put(false, {"gbRegime", "gbFactoryCorrection", "gbExtraUnits"});
    // The per-channel indicator groups of the four-channel converter, or
    // with "41"/"42" its indication time, mode and channel.
    const bool xx = fourChannel && isXxFamily(family);
    // Exactly one of the two sets is shown. xx holds only for a four-channel device whose family
    // isXxFamily accepts; every other case lists the four per-channel groups as shown and the
    // indication-time controls as hidden.
    put(!xx, {"gbIndicatorCnanel1", "gbIndicatorCnanel2", "gbIndicatorCnanel3", "gbIndicatorCnanel4"});
    put(xx, {"edIndicationTime", "updIndicationTime", "cbIndicationRegime", "edChanel", "updChanel"});

    shape.captions = {
        {QStringLiteral("lbMazhoriki"), QStringLiteral("Уровень защиты от помех")},
        {QStringLiteral("lbScaleCorrT1"), twoChannel ? QStringLiteral("Масштаб") : QStringLiteral("Масштаб 1")},
    };
    // Captions for lbK1..lbK4 by position: a single-channel kind labels three ADC coefficients and
    // one DAC coefficient, while the others get two ADC and two DAC coefficients.
    const QStringList kLabels = oneChannel ? QStringList{"АЦП K1", "АЦП K2", "АЦП K3", "ЦАП Kb"}
                                           : QStringList{"АЦП Ka", "АЦП Kb", "ЦАП Ka", "ЦАП Kb"};
    for (int k = 0; k < 4; ++k) {
        shape.captions.append({QStringLiteral("lbK%1").arg(k + 1), kLabels.at(k)});
    }

    const QString calibrationHint = oneChannel ? QStringLiteral("-99.0 .. 99.0") : QStringLiteral("0-32767");
    const QString coefficientHint = oneChannel ? QStringLiteral("-99 .. 99") : QStringLiteral("-127 .. 127");
    for (const char* name : {"edNullDreyf1", "edScaleCorr1"}) {
        shape.hints.append({QString::fromLatin1(name), calibrationHint});
    }
    for (const char* name : {"edNullDreyfT", "edScaleCorrT1", "edAdcK1", "edAdcK2", "edDacK1", "edDacK2"}) {
        shape.hints.append({QString::fromLatin1(name), coefficientHint});
    }
    // An empty hint clears the control's tool tip when the caller applies it, so a hint set for
    // another kind does not stay.
    shape.hints.append({QStringLiteral("edMazhoriki"), oneChannel ? QStringLiteral("1..8") : QString()});
    // Brightness range: 1-4 for the four-channel converter, 1-8 for OneChannel12, and an empty,
    // clearing hint for every other kind.
    const QString brightness = fourChannel                          ? QStringLiteral("Изменяется в пределах 1-4")
                               : kind == DeviceKind::OneChannel12 ? QStringLiteral("Изменяется в пределах 1-8")
                                                                  : QString();
    for (const char* name : {"edLCDBrightness", "updLCDBrightness", "edLEDsBrightness", "updLEDsBrightness"}) {
        shape.hints.append({QString::fromLatin1(name), brightness});
    }
    return shape;
}

} // namespace velt
