#pragma once

#include <QString>
#include <QStringList>

namespace velt {

// "VELT_ORN.ini" in the folder of the running executable.
QString defaultSettingsPath();

// The user guide README.md installed with the program: beside the
// executable (the build copies it there), else in the shared documentation
// folder of an installation (<prefix>/share/doc/velt-orn beside
// <prefix>/bin). Empty when neither exists.
QString userGuidePath(const QString& executableFolder);
QString userGuidePath();

// The file named by "--settings FILE" (or "--settings=FILE") among the
// command-line arguments, else defaultSettingsPath().
QString settingsPathFromArgs(const QStringList& args);

} // namespace velt
