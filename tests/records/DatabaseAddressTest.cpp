// The [History] Database setting: a file, the default file, or a server
// address in either form; malformed server addresses are refused and the
// shown form never carries the password.
#include "records/DatabaseAddress.h"

#include <gtest/gtest.h>

using namespace velt;

TEST(DatabaseAddressTest, SettingsReadAsTheyMean)
{
    struct Case {
        const char* setting;
        bool valid;
        bool server;
        const char* user;
        const char* password;
        const char* host;
        int port;
        const char* database;
        const char* shown;
    };
    const Case cases[] = {
        {"/data/bench.sqlite", true, false, "", "", "", 5432, "", "/data/bench.sqlite"},
        {"postgresql://line:p%40ss@db.example:5433/velt", true, true, "line", "p@ss", "db.example", 5433, "velt",
         "postgresql://line@db.example:5433/velt"},
        {"postgresql://line@db.example/velt", true, true, "line", "", "db.example", 5432, "velt",
         "postgresql://line@db.example:5432/velt"},
        {"postgresql://line@/velt?host=/run/postgresql", true, true, "line", "", "/run/postgresql", 5432, "velt",
         "postgresql://line@/velt?host=/run/postgresql"},
        {"postgres://a:b:c@h/d", true, true, "a", "b:c", "h", 5432, "d", "postgresql://a@h:5432/d"},
        {"postgresql://db.example/velt", false},
        {"postgresql://line@db.example", false},
        {"postgresql://line@db.example/", false},
        {"postgresql://line@db.example:99999/velt", false},
        {"postgresql://u@[::1]/db", true, true, "u", "", "::1", 5432, "db", "postgresql://u@[::1]:5432/db"},
        {"postgresql://u@[::1]:6000/db", true, true, "u", "", "::1", 6000, "db", "postgresql://u@[::1]:6000/db"},
        {"postgresql://u@h%2Fx:6543/db", true, true, "u", "", "h/x", 6543, "db", "postgresql://u@h%2Fx:6543/db"},
        {"postgresql://u@h/db%3Fx", true, true, "u", "", "h", 5432, "db?x", "postgresql://u@h:5432/db%3Fx"},
        {"postgresql://u@h/db?sslmode=require&application_name=a%20b", true, true, "u", "", "h", 5432, "db",
         "postgresql://u@h:5432/db?sslmode=require&application_name=a%20b"},
        {"postgresql://u@/db?host=/tmp/x&port=6000", true, true, "u", "", "/tmp/x", 6000, "db",
         "postgresql://u@/db?host=/tmp/x&port=6000"},
        {"postgresql://u@h/db?sslpassword=k", true, true, "u", "", "h", 5432, "db", "postgresql://u@h:5432/db"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        const auto address = parseDatabaseAddress(QString::fromUtf8(c.setting));
        ASSERT_EQ(address.has_value(), c.valid);
        if (!c.valid) {
            continue;
        }
        EXPECT_EQ(address->server, c.server);
        EXPECT_EQ(address->user, QString::fromUtf8(c.user));
        EXPECT_EQ(address->password, QString::fromUtf8(c.password));
        EXPECT_EQ(address->host, QString::fromUtf8(c.host));
        EXPECT_EQ(address->port, c.port);
        EXPECT_EQ(address->database, QString::fromUtf8(c.database));
        EXPECT_EQ(address->shown(), QString::fromUtf8(c.shown));
    }
}

TEST(DatabaseAddressTest, MalformedAddressesAreRefusedNamingThePart)
{
    struct Case {
        const char* setting;
        const char* named; // a word of the reason
    };
    const Case cases[] = {
        {"postgresql://u@h/db%ZZ", "базы данных"},
        {"postgresql://u@h/db%00", "базы данных"},
        {"postgresql://u@h/db%C3", "базы данных"},
        {"postgresql://u@h/db#part", "#"},
        {"postgresql://u@h:port/db", "порт"},
        {"postgresql://u@h:/db", "порт"},
        {"postgresql://u@h:+5432/db", "порт"},
        {"postgresql://u@h/db?port=0", "порт"},
        {"postgresql://u@[::1/db", "IPv6"},
        {"postgresql://u@[zz]/db", "IPv6"},
        {"postgresql://u@a,b/db", "несколько"},
        {"postgresql://u@h/db?sslmod=require", "sslmod"},
        {"postgresql://u@h/db?sslmode", "sslmode"},
        {"postgresql://u@h/db?sslmode=a&sslmode=b", "дважды"},
        {"postgresql://u@h/db?application_name=a%3Bb", ";"},
        {"postgresql://u%ZZ@h/db", "пользователя"},
        {"postgresql://u:%ZZ@h/db", "пароль"},
        {"postgresql://u@/db", "сервер"},
        {"postgresql://u@db.ex:ample:5433/db", "сервера"},
        {"postgresql://u@h%3Ax/db", "сервера"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        QString error;
        EXPECT_FALSE(parseDatabaseAddress(QString::fromUtf8(c.setting), &error));
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.named))) << error.toStdString();
    }
    // A refused password is not repeated in the reason.
    QString error;
    EXPECT_FALSE(parseDatabaseAddress(QStringLiteral("postgresql://u:secret%G1@h/db"), &error));
    EXPECT_FALSE(error.contains(QStringLiteral("secret")));
}

TEST(DatabaseAddressTest, TheShownAddressReadsBackAsTheSameServerWithoutThePassword)
{
    const char* settings[] = {
        "postgresql://u%40x:pw@h%2Fx:6543/d%20b",
        "postgresql://%D0%B8%D0%B2@[fe80::1]/db?sslmode=verify-full&sslrootcert=/etc/ca%26.pem",
        "postgresql://u:pw@/db?host=/run/a%20b&port=5999&connect_timeout=2",
        "postgresql://u@h/db?options=-c%20search_path%3Dx",
    };
    for (const char* setting : settings) {
        SCOPED_TRACE(setting);
        const auto first = parseDatabaseAddress(QString::fromUtf8(setting));
        ASSERT_TRUE(first);
        const QString shown = first->shown();
        EXPECT_FALSE(shown.contains(QStringLiteral("pw"))) << shown.toStdString();
        const auto again = parseDatabaseAddress(shown);
        ASSERT_TRUE(again) << shown.toStdString();
        EXPECT_EQ(again->user, first->user);
        EXPECT_EQ(again->host, first->host);
        EXPECT_EQ(again->port, first->port);
        EXPECT_EQ(again->database, first->database);
        EXPECT_EQ(again->options, first->options);
        EXPECT_EQ(again->shown(), shown);
    }
}

TEST(DatabaseAddressTest, EmptySettingIsTheFileInTheDataFolder)
{
    const auto address = parseDatabaseAddress(QStringLiteral("  "));
    ASSERT_TRUE(address);
    EXPECT_FALSE(address->server);
    EXPECT_EQ(address->filePath, defaultHistoryFile());
    EXPECT_TRUE(defaultHistoryFile().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    EXPECT_TRUE(defaultHistoryFile().endsWith(QStringLiteral("/velt-orn/history.sqlite")));
}
