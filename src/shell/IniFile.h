#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace velt {

// A Windows-profile-style INI file in the Windows-1251 code page, or in UTF-8
// when that is what the file holds (a file saved by a Linux editor): a file
// with bytes beyond ASCII that are valid UTF-8 throughout is read as UTF-8
// (Russian text in Windows-1251 practically never is), and the lines written
// into it are UTF-8 too. A new or ASCII-only file is Windows-1251.
//
// Reading follows the profile rules: "[name]" opens a section, "key=value"
// lines belong to the last opened section, names are compared without regard
// to letter case, the key and the value are trimmed, and a value enclosed in a
// pair of double or single quotes loses the quotes. The first section of a name
// and the first key of a name in it win. Lines of any other shape are kept but
// never match.
//
// Writing changes only the lines of the keys it sets: every other line, its
// bytes and its line ending stay exactly as read. A value is written in quotes
// when the reading rules would change it otherwise, so every value written
// reads back as it was.
class IniFile {
public:
    IniFile() = default;
    explicit IniFile(const QByteArray& contents);

    // Reads a file of at most kSettingsFileLimit bytes. A missing file gives
    // an empty one with *ok true; anything else that cannot be read gives an
    // empty one with *ok false. *error says why when what is there is no
    // file to read (no regular file, too large, a failed read); it stays
    // empty when the system only refuses to open it.
    static IniFile load(const QString& path, bool* ok = nullptr, QString* error = nullptr);

    std::optional<QString> value(const QString& section, const QString& key) const;

    // Whether the file is read and written as UTF-8.
    bool isUtf8() const { return utf8_; }

    // The keys of the file nobody asked for: every "key=value" line whose key
    // no value() call named in its section, in a section no sectionLines()
    // call took whole, as "[Section] key" ("key" before any section). The
    // readers of a file ask for every key they know, so after them these are
    // the keys nothing reads.
    QStringList unconsultedKeys() const;

    // Every line of the section in file order except blank lines and ";"
    // comments: "key=value" lines as key + "=" + value (trimmed, unquoted),
    // any other line as its trimmed text.
    QStringList sectionLines(const QString& section) const;

    // Replaces the key's line in place, or adds the line after the last
    // non-blank line of the section (ended as that line is), or adds the
    // section at the end.
    void setValue(const QString& section, const QString& key, const QString& value);

    QByteArray toBytes() const;

    // Writes the file (see writeWholeFile); false when it cannot be written.
    bool save(const QString& path) const;

private:
    struct Line {
        QByteArray raw;    // the line's bytes without its ending
        QByteArray ending; // "\r\n", "\n", "\r" or empty for the last line
        QString text;      // decoded and trimmed
    };

    Line makeLine(const QByteArray& raw, const QByteArray& ending) const;
    QByteArray encoded(const QString& text) const;
    static std::optional<QString> sectionName(const Line& line);
    static std::optional<qsizetype> keyEnd(const Line& line);
    // The section's header line and the index one past its last line.
    std::optional<std::pair<qsizetype, qsizetype>> findSection(const QString& section) const;
    std::optional<qsizetype> findKey(qsizetype begin, qsizetype end, const QString& key) const;
    void ensureLastLineEnded();

    QList<Line> lines_;
    QByteArray newline_ = QByteArrayLiteral("\r\n");
    bool utf8_ = false;
    // What value() and sectionLines() were asked, case-folded.
    mutable QSet<QString> consultedKeys_;
    mutable QSet<QString> consultedSections_;
};

} // namespace velt
