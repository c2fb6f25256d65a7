// The message for a port refused for want of permission says what is so
// for this user and this port, not one fixed piece of advice.
#include "link/PortAccess.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace velt;

namespace {

struct RefusalCase {
    const char* name;
    uid_t owner;
    const char* group;
    gid_t groupId;
    mode_t mode;
    bool inProcessGroups;
    bool inGroupFile;
    QStringList said;    // pieces the message holds
    QStringList notSaid; // pieces it must not hold
};

TEST(PortAccessTest, TheRefusalSaysWhatIsSo)
{
    const QString usermod = QStringLiteral("sudo usermod -aG");
    const QString loginAgain = QStringLiteral("войдите в систему заново");
    const QString notInGroup = QStringLiteral("не входит в группу");
    const QString closedToGroup = QStringLiteral("группе порта чтение и запись не разрешены");
    const QList<RefusalCase> cases{
        {"not in the group anywhere", 0, "dialout", 20, 0660, false, false,
         {QStringLiteral("пользователь anna не входит в группу dialout"), usermod + QStringLiteral(" dialout $USER"),
          loginAgain, QStringLiteral("права rw-rw----")},
         {closedToGroup}},
        {"added to the group, session older", 0, "dialout", 20, 0660, false, true,
         {QStringLiteral("уже добавлен в группу dialout"), loginAgain},
         {usermod, notInGroup}},
        {"a group of another name", 0, "uucp", 14, 0660, false, false,
         {QStringLiteral("не входит в группу uucp"), usermod + QStringLiteral(" uucp $USER")},
         {QStringLiteral("dialout $USER")}},
        {"in the group, port closed to it", 0, "dialout", 20, 0600, true, true,
         {closedToGroup, QStringLiteral("права rw-------"), QStringLiteral("только root")},
         {usermod, notInGroup, loginAgain}},
        {"not in the group, port closed to it", 0, "dialout", 20, 0604, false, false,
         {closedToGroup},
         {usermod, notInGroup}},
        {"the group is root's own", 0, "root", 0, 0660, false, false,
         {closedToGroup},
         {usermod, QStringLiteral("группу root")}},
        {"rights allow it, the system refuses", 0, "dialout", 20, 0660, true, true,
         {QStringLiteral("права файла разрешают работу пользователю anna")},
         {usermod, loginAgain, closedToGroup}},
    };
    for (const RefusalCase& c : cases) {
        PortAccessFacts facts;
        facts.path = QStringLiteral("/dev/ttyUSB0");
        facts.user = QStringLiteral("anna");
        facts.userId = 1000;
        facts.ownerId = c.owner;
        facts.ownerName = QStringLiteral("root");
        facts.groupName = QString::fromLatin1(c.group);
        facts.groupId = c.groupId;
        facts.mode = c.mode;
        facts.inProcessGroups = c.inProcessGroups;
        facts.inGroupFile = c.inGroupFile;
        const QString message = portRefusalMessage(facts);
        EXPECT_TRUE(message.startsWith(QStringLiteral("Нет доступа к порту /dev/ttyUSB0"))) << c.name;
        for (const QString& piece : c.said) {
            EXPECT_TRUE(message.contains(piece)) << c.name << ": no \"" << piece.toStdString() << "\" in\n"
                                                 << message.toStdString();
        }
        for (const QString& piece : c.notSaid) {
            EXPECT_FALSE(message.contains(piece)) << c.name << ": \"" << piece.toStdString() << "\" in\n"
                                                  << message.toStdString();
        }
    }
}

// The facts come from the device file and this process.
TEST(PortAccessTest, FactsAreTakenFromTheFileAndTheProcess)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString port = dir.filePath(QStringLiteral("ttyVELT0"));
    {
        QFile file(port);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(port).constData(), 0640), 0);
    PortAccessFacts facts;
    ASSERT_TRUE(gatherPortAccessFacts(port, &facts));
    EXPECT_EQ(facts.path, port);
    EXPECT_EQ(facts.mode, mode_t(0640));
    EXPECT_EQ(facts.ownerId, ::geteuid());
    EXPECT_EQ(facts.groupId, ::getegid());
    EXPECT_TRUE(facts.inProcessGroups); // a file made by this process has its group
    EXPECT_FALSE(gatherPortAccessFacts(dir.filePath(QStringLiteral("gone")), &facts));
}

} // namespace
