#pragma once

#include <QString>
#include <QStringList>

namespace velt {

// "VELT_ORN.ini" in the folder of the running executable.
QString defaultSettingsPath();

// The file named by "--settings FILE" (or "--settings=FILE") among the
// command-line arguments, else defaultSettingsPath().
QString settingsPathFromArgs(const QStringList& args);

} // namespace velt
