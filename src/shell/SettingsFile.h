#pragma once

#include "shell/Settings.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velt {

class Operator;

// Reads the settings file (readSettingsFile). A missing or unreadable file, a
// missing key or a value that cannot be read gives the key's default; values
// out of range are replaced by their fallbacks. What is no file of settings
// at all (no regular file, larger than kSettingsFileLimit, failing as it is
// read) is reported through op, gives the defaults and sets *accepted to
// false. The [ExtraUnits] lines are parsed last, reporting bad factors
// through op.
Settings loadSettings(const QString& path, Operator& op, bool* accepted = nullptr);

// Writes the user-changeable keys back (writeSettingsFile), leaving every other
// line of an existing file as it was; a missing file is created. Returns false
// when the file cannot be written (the caller stays silent about it).
bool saveSettings(const QString& path, const Settings& settings);

// Turns "name=factor" lines into display units (ParceExtraUnits): the name is
// the text before the last "=" (the whole line when it has none, which leaves
// an empty factor), the factor is read in the default locale
// (QLocale()) after its first "." is replaced by the locale's decimal
// separator. A factor that is not a number, or not greater than zero, is
// reported in an error box and replaced by 1.
QList<ExtraUnit> parceExtraUnits(const QStringList& lines, Operator& op);

// The port to select for a port read from the settings: the list's entry
// equal to wanted (exactly: device paths differ by letter case), else the
// first entry, else empty.
QString choosePort(const QString& wanted, const QStringList& list);

} // namespace velt
