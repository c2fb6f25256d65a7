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

// A folder only this user can enter, for small records kept from one run
// of the program to the next: $XDG_RUNTIME_DIR when the session has one,
// else <cacheFolder>/velt-orn-run made with mode 700. An existing folder is
// taken only when it is a real folder of this user that no one else can
// enter; empty when there is no such folder (nothing is then kept).
QString privateRuntimeFolder(const QString& runtimeDir, const QString& cacheFolder);
// The same for this session's $XDG_RUNTIME_DIR and this user's cache
// folder (~/.cache).
QString privateRuntimeFolder();

// The file named by "--settings FILE" (or "--settings=FILE") among the
// command-line arguments, else defaultSettingsPath().
QString settingsPathFromArgs(const QStringList& args);

} // namespace velt
