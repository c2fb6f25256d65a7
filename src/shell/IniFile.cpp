/*
 * Parses a settings file into lines, each keeping its raw bytes and its own line ending beside a
 * trimmed, decoded text, so that toBytes gives back unchanged lines byte for byte. The whole file
 * decodes as UTF-8 when it has non-ASCII bytes that decode without fault, otherwise as CP1251.
 * Lookups find the first section and the first key of a name, ignoring case. value and
 * sectionLines record what was asked for, so unconsultedKeys can list the rest. setValue edits the
 * lines in place and encodes new ones the same way as the file.
 */
#include "shell/IniFile.h"

#include "shell/FileRead.h"
#include "shell/FileWrite.h"
#include "shell/TextCodec.h"

#include <QStringDecoder>
#include <algorithm>

namespace velt {

namespace {

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Takes off one matching pair of outer double or single quotes: 'x' becomes x, while "x' or a
// single character stays as it is.
QString unquoted(const QString& value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == u'"' || first == u'\'') && value.back() == first) {
            return value.mid(1, value.size() - 2);
        }
    }
    return value;
}

// Keeps a value on one line: a line break inside it would split the entry.
QString oneLine(QString text)
{
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    return text;
}

// The form a value is written in: in quotes when reading would change it
// otherwise (outer spaces trimmed, an outer pair of quotes taken off), every
// other value as it is.
QString storedForm(const QString& value)
{
    // A value with a leading space, or 'x' with its own quotes, is written as "'x'", and value()
    // reads that back as 'x'.
    const bool readsBackAsIs = value.trimmed() == value && unquoted(value) == value;
    return readsBackAsIs ? value : u'"' + value + u'"';
}

// Text with bytes beyond ASCII that decode as UTF-8 without a fault.
bool holdsUtf8Text(const QByteArray& contents)
{
    const bool beyondAscii =
        std::any_of(contents.cbegin(), contents.cend(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    // Pure ASCII reads the same either way, so such a file stays with CP1251.
    if (!beyondAscii) {
        return false;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(contents); // decoding is what finds a fault
    return !decoder.hasError();
}

QString keyId(const QString& section, const QString& key)
{
    return section.toCaseFolded() + u'\n' + key.toCaseFolded();
}

} // namespace

IniFile::IniFile(const QByteArray& contents) : utf8_(holdsUtf8Text(contents))
{
    qsizetype start = 0;
    bool endingSeen = false;
    while (start < contents.size()) {
        qsizetype end = start;
        // Lines end at LF, CR or CR LF. The bytes a, CR, LF, b give line a ending in CR LF and
        // line b with no ending; the first ending found becomes newline_ for added lines.
        while (end < contents.size() && contents[end] != '\n' && contents[end] != '\r') {
            ++end;
        }
        qsizetype next = end;
        if (next < contents.size()) {
            next += (contents[next] == '\r' && next + 1 < contents.size() && contents[next + 1] == '\n') ? 2 : 1;
        }
        const QByteArray ending = contents.mid(end, next - end);
        if (!endingSeen && !ending.isEmpty()) {
            newline_ = ending;
            endingSeen = true;
        }
        lines_.append(makeLine(contents.mid(start, end - start), ending));
        start = next;
    }
}

IniFile IniFile::load(const QString& path, bool* ok, QString* error)
{
    const FileContents contents = readWholeFile(path, kSettingsFileLimit);
    const bool usable = contents.read() || contents.outcome == FileContents::Outcome::Missing;
    if (ok != nullptr) {
        *ok = usable;
    }
    if (error != nullptr) {
        // A file the system keeps from us reads as a missing one always has.
        const bool unopened = contents.outcome == FileContents::Outcome::Unopened;
        *error = usable || unopened ? QString() : contents.error;
    }
    return contents.read() ? IniFile(contents.bytes) : IniFile();
}

IniFile::Line IniFile::makeLine(const QByteArray& raw, const QByteArray& ending) const
{
    QString text = utf8_ ? QString::fromUtf8(raw) : fromCp1251(raw);
    if (utf8_ && text.startsWith(QChar(0xFEFF))) {
        text.remove(0, 1); // the byte order mark some editors put first; its bytes stay as they are
    }
    return Line{raw, ending, text.trimmed()};
}

QByteArray IniFile::encoded(const QString& text) const
{
    return utf8_ ? text.toUtf8() : toCp1251(text);
}

std::optional<QString> IniFile::sectionName(const Line& line)
{
    if (!line.text.startsWith(u'[')) {
        return std::nullopt;
    }
    // Text after the closing bracket is ignored, so "[History] x" names History. A line with no
    // ']' is not a section header.
    const qsizetype close = line.text.indexOf(u']');
    if (close < 0) {
        return std::nullopt;
    }
    return line.text.mid(1, close - 1).trimmed();
}

std::optional<qsizetype> IniFile::keyEnd(const Line& line)
{
    const qsizetype eq = line.text.indexOf(u'=');
    // A section header that holds '=' is never a key line.
    if (eq < 0 || sectionName(line)) {
        return std::nullopt;
    }
    return eq;
}

std::optional<std::pair<qsizetype, qsizetype>> IniFile::findSection(const QString& section) const
{
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const auto name = sectionName(lines_[i]);
        if (!name || !sameName(*name, section)) {
            continue;
        }
        qsizetype end = i + 1;
        while (end < lines_.size() && !sectionName(lines_[end])) {
            ++end;
        }
        return std::make_pair(i, end);
    }
    return std::nullopt;
}

std::optional<qsizetype> IniFile::findKey(qsizetype begin, qsizetype end, const QString& key) const
{
    for (qsizetype i = begin; i < end; ++i) {
        const auto eq = keyEnd(lines_[i]);
        if (eq && sameName(lines_[i].text.left(*eq).trimmed(), key)) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    // The key is recorded before the lookup, so a key asked for but absent still counts as
    // consulted.
    consultedKeys_.insert(keyId(section, key));
    const auto range = findSection(section);
    if (!range) {
        return std::nullopt;
    }
    const auto index = findKey(range->first + 1, range->second, key);
    if (!index) {
        return std::nullopt;
    }
    const Line& line = lines_[*index];
    return unquoted(line.text.mid(*keyEnd(line) + 1).trimmed());
}

QStringList IniFile::sectionLines(const QString& section) const
{
    consultedSections_.insert(section.toCaseFolded());
    QStringList result;
    const auto range = findSection(section);
    if (!range) {
        return result;
    }
    for (qsizetype i = range->first + 1; i < range->second; ++i) {
        const Line& line = lines_[i];
        // Blank and ';' lines are left out. Key lines come back as key=value, with spaces around
        // both parts trimmed and outer quotes removed; other lines come back as their text.
        if (line.text.isEmpty() || line.text.startsWith(u';')) {
            continue;
        }
        const auto eq = keyEnd(line);
        if (!eq) {
            result.append(line.text);
            continue;
        }
        result.append(line.text.left(*eq).trimmed() + u'=' + unquoted(line.text.mid(*eq + 1).trimmed()));
    }
    return result;
}

void IniFile::ensureLastLineEnded()
{
    if (!lines_.isEmpty() && lines_.back().ending.isEmpty()) {
        lines_.back().ending = newline_;
    }
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    // Line breaks become spaces and the value is quoted when needed, so reading it back returns
    // what was stored.
    const QByteArray raw = encoded(key + u'=' + storedForm(oneLine(value)));
    const auto range = findSection(section);
    if (!range) {
        // The last line gets an ending first; otherwise the new header would join it on one line.
        ensureLastLineEnded();
        lines_.append(makeLine(encoded(u'[' + section + u']'), newline_));
        lines_.append(makeLine(raw, newline_));
        return;
    }
    if (const auto index = findKey(range->first + 1, range->second, key)) {
        // An existing key keeps its line's ending, and only the first match in the section is
        // replaced.
        lines_[*index] = makeLine(raw, lines_[*index].ending);
        return;
    }
    qsizetype last = range->second - 1;
    // Steps back over blank lines at the section's end so the new key follows the last entry: with
    // [A], x=1, a blank line and [B], the key goes right after x=1.
    while (last > range->first && lines_[last].text.isEmpty()) {
        --last;
    }
    if (lines_[last].ending.isEmpty()) {
        lines_[last].ending = newline_;
    }
    // Ended as the line before it, the new line cannot join what follows: a
    // lone CR before a blank line's LF would read as one CRLF and lose that line.
    lines_.insert(last + 1, makeLine(raw, lines_[last].ending));
}

QStringList IniFile::unconsultedKeys() const
{
    QStringList keys;
    std::optional<QString> section;
    for (const Line& line : lines_) {
        if (const auto name = sectionName(line)) {
            section = *name;
            continue;
        }
        const auto eq = keyEnd(line);
        // Comment lines are skipped. Keys before any section are always listed; others are listed
        // only when neither their section nor that key was asked for.
        if (!eq || line.text.startsWith(u';')) {
            continue;
        }
        const QString key = line.text.left(*eq).trimmed();
        if (!section) {
            keys.append(key);
        } else if (!consultedSections_.contains(section->toCaseFolded()) &&
                   !consultedKeys_.contains(keyId(*section, key))) {
            keys.append(QStringLiteral("[%1] %2").arg(*section, key));
        }
    }
    return keys;
}

QByteArray IniFile::toBytes() const
{
    QByteArray out;
    for (const Line& line : lines_) {
        out += line.raw;
        out += line.ending;
    }
    return out;
}

bool IniFile::save(const QString& path) const
{
    // writeWholeFile leaves the old file as it was when the write fails.
    return writeWholeFile(path, toBytes());
}

} // namespace velt
