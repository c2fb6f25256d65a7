#pragma once

#include <QStringList>

namespace velt {

// The window mode, fixed at start-up: the user mode, or the factory mode
// with the calibration, verification and acceptance pages.
enum class WindowMode { UserMode, FactoryMode };

// The factory mode is chosen when the first argument is exactly "/mxa".
WindowMode windowModeFromArgs(const QStringList& args);

// Everything the window takes from its command line.
struct StartOptions {
    WindowMode mode = WindowMode::UserMode;
    QString settingsPath;
    bool demo = false; // "--demo": the simulator's ports join the port lists
};

StartOptions startOptionsFromArgs(const QStringList& args);

} // namespace velt
