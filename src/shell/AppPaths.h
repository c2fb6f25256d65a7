#pragma once

#include <QString>
#include <QStringList>

namespace velt {

// Where the settings file "VELT_ORN.ini" is when no "--settings" is given:
// beside the executable where that file exists, or where the folder can be
// written and is not an installation's (a portable copy); otherwise in the
// user's configuration folder (userConfigFolder/VELT_ORN.ini). An
// installation is a <prefix>/bin whose <prefix>/share/velt-orn exists.
QString defaultSettingsPath(const QString& executableFolder, const QString& userConfigFolder);
// The same for the running executable and this user's configuration folder
// (~/.config/velt-orn).
QString defaultSettingsPath();

// The demonstration settings an installation carries
// (<prefix>/share/velt-orn/demo/VELT_ORN.ini); empty when there are none.
QString installedDemoSettingsPath(const QString& executableFolder);
QString installedDemoSettingsPath();

// Gets the settings file's folder ready for the write at exit (created when
// missing) and, for a demonstration start, copies the demonstration settings
// there when the file does not exist yet. False when the folder cannot be made.
bool prepareSettingsFile(const QString& settingsPath, const QString& demoSettingsPath);

// The user guide guide.html (Russian) installed with the program: beside the
// executable (the build copies it there), else in the shared documentation
// folder of an installation (<prefix>/share/doc/velt-orn beside
// <prefix>/bin). Empty when neither exists.
QString userGuidePath(const QString& executableFolder);
QString userGuidePath();

// The file named by "--settings FILE" (or "--settings=FILE") among the
// command-line arguments, else defaultSettingsPath().
QString settingsPathFromArgs(const QStringList& args);

} // namespace velt
