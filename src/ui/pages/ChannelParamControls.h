#pragma once

#include <QString>

class QWidget;

namespace velt {

// Builds the parameter controls of one channel on host, every object name
// ending in suffix ("1".."4" for the channel pages, "" for the combined panel):
// digits and averaging with their up-downs, units, square root, input and
// output ranges, output mode, break flag and break current, the read and
// write buttons and the change message label.
void buildChannelParamControls(QWidget* host, const QString& suffix);

} // namespace velt
