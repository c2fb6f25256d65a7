#pragma once

#include "shell/DeviceKind.h"

#include <QPixmap>
#include <QString>

namespace velt {

// The picture of a device variant on the connection page, drawn: the
// two-channel, four-channel and four-channel "41"/"42" converters, the
// one-channel converters "6" and "7" and the indicator "5" differ in their
// displays, channel LEDs and front caption.
QPixmap devicePicture(DeviceKind kind, const QString& family);

} // namespace velt
