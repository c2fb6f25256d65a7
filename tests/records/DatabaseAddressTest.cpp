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

TEST(DatabaseAddressTest, EmptySettingIsTheFileInTheDataFolder)
{
    const auto address = parseDatabaseAddress(QStringLiteral("  "));
    ASSERT_TRUE(address);
    EXPECT_FALSE(address->server);
    EXPECT_EQ(address->filePath, defaultHistoryFile());
    EXPECT_TRUE(defaultHistoryFile().startsWith(qEnvironmentVariable("XDG_DATA_HOME")));
    EXPECT_TRUE(defaultHistoryFile().endsWith(QStringLiteral("/velt-orn/history.sqlite")));
}
