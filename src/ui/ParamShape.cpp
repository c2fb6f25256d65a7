#include "ui/ParamShape.h"

#include "ui/widgets/PageControl.h"

#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <array>

namespace velt {

namespace {

const char* const kAveraging = "Количество усреднений";

constexpr std::array<ParamShape, kDeviceKindCount> kShapes{{
    {DeviceKind::TwoChannel, 2, true, true, 4, "-9999 .. 9999", kAveraging},
    {DeviceKind::FourChannel, 4, false, true, 3, "-1999 .. 9999", kAveraging},
    {DeviceKind::OneChannel11, 1, true, true, 3, "-1999 .. 9999", kAveraging},
    {DeviceKind::Indicator, 1, true, false, 3, "-1999 .. 9999", kAveraging},
    {DeviceKind::OneChannel12, 0, true, true, 3, "-1999 .. 9999", "Время демпфирования"},
}};

template <typename W> W* child(QWidget* window, const QString& name)
{
    return window->findChild<W*>(name);
}

void setVisible(QWidget* window, const QString& name, bool visible)
{
    if (auto* widget = child<QWidget>(window, name)) {
        widget->setVisible(visible);
    }
}

} // namespace

const ParamShape& paramShape(DeviceKind kind)
{
    return kShapes.at(static_cast<std::size_t>(toInt(kind)));
}

void applyParamShape(QWidget* window, PageControl* pcParam, DeviceKind kind)
{
    const ParamShape& shape = paramShape(kind);
    for (int n = 1; n <= 4; ++n) {
        const int index = pcParam->indexOfPage(QStringLiteral("tsParam") + QString::number(n));
        if (index >= 0) {
            pcParam->setTabVisible(index, n <= shape.channelPages);
        }
    }
    const QString hint = QString::fromUtf8(shape.rangeHint);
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
        if (auto* label = child<QLabel>(window, QStringLiteral("lbNumUsred") + suffix)) {
            label->setText(suffix.isEmpty() ? QString::fromUtf8(shape.usredLabel) : QString::fromUtf8(kAveraging));
        }
    }
}

} // namespace velt
