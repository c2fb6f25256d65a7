#pragma once

#include "shell/DeviceKind.h"

#include <QFont>
#include <QPixmap>
#include <QSizeF>
#include <QString>

namespace velt {

// The picture of a device variant on the connection page, drawn: the
// two-channel, four-channel and four-channel "41"/"42" converters, the
// one-channel converters "6" and "7" and the indicator "5" differ in their
// displays, channel LEDs and front caption.
QPixmap devicePicture(DeviceKind kind, const QString& family);

// The largest point size up to largest (at least 4) at which the text in the
// font fits the box, so the display digits are never cut.
int fittingPointSize(QFont font, const QString& text, const QSizeF& box, int largest);

} // namespace velt
