// A settings file saved by a Linux editor is UTF-8: its Cyrillic keys and
// values are read as such and written back in UTF-8; keys nothing reads are
// named once.
#include "shell/IniFile.h"
#include "shell/SettingsFile.h"
#include "shell/TextCodec.h"
#include "support/ScriptedOperator.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace velt {
namespace {

class SettingsEncodingTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString path(const char* name = "VELT_ORN.ini") const { return dir_.filePath(QString::fromLatin1(name)); }

    static void writeFile(const QString& file, const QByteArray& bytes)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
    }
    static QByteArray readFile(const QString& file)
    {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    static bool validUtf8(const QByteArray& bytes)
    {
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder.decode(bytes);
        return !decoder.hasError();
    }
    QStringList warnings() const
    {
        QStringList texts;
        for (const auto& message : op_.messages()) {
            if (message.caption == QStringLiteral("Чтение настроек")) {
                texts.append(message.text);
            }
        }
        return texts;
    }

    QTemporaryDir dir_;
    test::ScriptedOperator op_;
};

// The same settings in UTF-8 as editors save them (with and without a byte
// order mark, LF or CRLF) and in Windows-1251: the same values, and a write
// keeps the file in its encoding.
TEST_F(SettingsEncodingTest, Utf8AndWindows1251FilesReadAlikeAndStayInTheirEncoding)
{
    const QString text = QStringLiteral("; настройки стенда №3\n"
                                        "[Connection]\n"
                                        "Port=/dev/serial/by-id/Преобразователь\n"
                                        "Speed=19200\n"
                                        "[Precision]\n"
                                        "Сoef07=0\n"
                                        "[ExtraUnits]\n"
                                        "кгс/см²=0.0980665\n");
    struct Case {
        const char* name;
        QByteArray bytes;
        bool utf8;
    };
    const Case cases[] = {
        {"utf8-lf", text.toUtf8(), true},
        {"utf8-bom", QByteArray("\xEF\xBB\xBF") + text.toUtf8(), true},
        {"utf8-crlf", QString(text).replace(u'\n', QStringLiteral("\r\n")).toUtf8(), true},
        // "²" has no place in the code page: left out of the Windows-1251 file.
        {"cp1251", toCp1251(QString(text).replace(QStringLiteral("²"), QString())), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        writeFile(file, c.bytes);
        const Settings s = loadSettings(file, op_);
        EXPECT_FALSE(s.coef07);
        EXPECT_EQ(s.port, QStringLiteral("/dev/serial/by-id/Преобразователь"));
        EXPECT_EQ(s.speed, 19200);
        ASSERT_EQ(s.extraUnits.size(), 1);
        EXPECT_TRUE(s.extraUnits.first().name.startsWith(QStringLiteral("кгс/см")));
        EXPECT_EQ(IniFile(c.bytes).isUtf8(), c.utf8);

        Settings changed = s;
        changed.coef07 = true;
        changed.portKalm = QStringLiteral("/dev/калибратор");
        ASSERT_TRUE(saveSettings(file, changed));
        const QByteArray written = readFile(file);
        EXPECT_EQ(validUtf8(written), c.utf8);
        const QString shown = c.utf8 ? QString::fromUtf8(written) : fromCp1251(written);
        EXPECT_TRUE(shown.contains(QStringLiteral("Сoef07=1"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("PortKALM=/dev/калибратор"))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("; настройки стенда №3"))) << shown.toStdString();
        EXPECT_EQ(written.startsWith("\xEF\xBB\xBF"), QByteArray(c.name) == "utf8-bom");
        const Settings reread = loadSettings(file, op_);
        EXPECT_TRUE(reread.coef07);
        EXPECT_EQ(reread.portKalm, QStringLiteral("/dev/калибратор"));
    }
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'|').toStdString();
}

// Bytes that are not UTF-8 throughout are the code page, even where a part of
// them would decode as UTF-8.
TEST_F(SettingsEncodingTest, TextThatIsNotUtf8ThroughoutIsTheCodePage)
{
    const QByteArray mixed = QStringLiteral("[Precision]\nСoef07=0\n").toUtf8() + toCp1251(QStringLiteral("; Ещё\n"));
    EXPECT_FALSE(IniFile(mixed).isUtf8());
    EXPECT_FALSE(IniFile(QByteArray("[Connection]\nPort=COM3\n")).isUtf8()) << "ASCII stays the code page";
    EXPECT_TRUE(IniFile(QStringLiteral("[a]\nb=ё\n").toUtf8()).isUtf8());
}

// A key typed with a Latin "C", a key under the wrong section, a key before
// any section: named in one warning, once per file; the keys the program
// reads, [History], [ExtraUnits] and the network ports included, are not.
TEST_F(SettingsEncodingTest, KeysNothingReadsAreNamedOnce)
{
    writeFile(path(), QStringLiteral("Stray=1\n"
                                     "[Precision]\n"
                                     "Coef07=0\n"
                                     "AccuracyGrade=1\n"
                                     "[Connection]\n"
                                     "Port=COM3\n"
                                     "NetworkPorts=rfc2217://bench:2001\n"
                                     "NetworkDelay=80\n"
                                     "SettingTimeADC=100\n"
                                     "; Comment=not a key\n"
                                     "[History]\n"
                                     "Database=/tmp/h.sqlite\n"
                                     "Operator=Петров\n"
                                     "[ExtraUnits]\n"
                                     "бар=0.1\n")
                          .toUtf8());
    const Settings s = loadSettings(path(), op_);
    EXPECT_TRUE(s.coef07) << "the Latin key is not the program's";
    ASSERT_EQ(warnings().size(), 1);
    const QString warning = warnings().first();
    for (const char* named : {"Stray", "[Precision] Coef07", "[Connection] SettingTimeADC"}) {
        EXPECT_TRUE(warning.contains(QString::fromLatin1(named))) << named << ": " << warning.toStdString();
    }
    for (const char* known : {"AccuracyGrade", "Port", "NetworkPorts", "NetworkDelay", "Comment", "Database", "Operator", "бар"}) {
        EXPECT_FALSE(warning.contains(QString::fromUtf8(known))) << known << ": " << warning.toStdString();
    }
    loadSettings(path(), op_);
    EXPECT_EQ(warnings().size(), 1) << "once per file";
}

// Every key the program writes is one it reads: a file it wrote itself draws
// no warning.
TEST_F(SettingsEncodingTest, AFileTheProgramWroteHasNoUnknownKeys)
{
    Settings settings;
    settings.lastFolder = QStringLiteral("/home/user");
    ASSERT_TRUE(saveSettings(path("written.ini"), settings));
    loadSettings(path("written.ini"), op_);
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'|').toStdString();
}

} // namespace
} // namespace velt
