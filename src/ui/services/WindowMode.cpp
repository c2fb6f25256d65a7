/*
 * Turns the command line into start options: the window mode from the first argument, the settings
 * path, and the demo switch anywhere after the program name.
 */
#include "ui/services/WindowMode.h"

#include "shell/AppPaths.h"

namespace velt {

WindowMode windowModeFromArgs(const QStringList& args)
{
    return args.size() > 1 && args.at(1) == QStringLiteral("/mxa") ? WindowMode::FactoryMode : WindowMode::UserMode;
}

StartOptions startOptionsFromArgs(const QStringList& args)
{
    StartOptions options;
    options.mode = windowModeFromArgs(args);
    options.settingsPath = settingsPathFromArgs(args);
    // mid(1) skips the program path, so only real arguments can turn the demo on.
    options.demo = args.mid(1).contains(QStringLiteral("--demo"));
    return options;
}

} // namespace velt
