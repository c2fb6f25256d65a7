#pragma once

#include <QTemporaryDir>

namespace velt::test {

// The tests and the programs they start keep their user data (the run
// history's default file) in a temporary folder, never in the real home.
inline void useTemporaryUserData()
{
    static QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
}

} // namespace velt::test
