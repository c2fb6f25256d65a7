#pragma once

#include <QByteArray>
#include <QString>

namespace velt {

// Windows-1251 (the ANSI code page of the settings file, reports and device
// notes) converted with our own table, so no ICU is needed.

// Code point used for byte 0x98, the one byte the code page leaves undefined:
// the C1 control of the same number, which no other byte stands for, so the
// byte comes back unchanged when the text is encoded again.
inline constexpr char16_t kCp1251Undefined = u'\u0098';

// Decodes every byte, 0x98 to kCp1251Undefined: any bytes decode to a text
// that encodes back to the same bytes.
QString fromCp1251(const QByteArray& bytes);

// Encodes text; a character the code page lacks becomes '?' and, when given,
// *lossless is set to false (true when every character was mapped).
QByteArray toCp1251(const QString& text, bool* lossless = nullptr);

// The first character (a whole code point) of the text that the code page
// cannot hold; empty when every character can be stored.
QString firstCharacterOutsideCp1251(const QString& text);

} // namespace velt
