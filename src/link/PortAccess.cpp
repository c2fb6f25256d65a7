/*
 * Works out why this process may not open a serial device file, and words the advice in Russian.
 * portPermissionProblem asks access() first and goes further only on EACCES. gatherPortAccessFacts
 * then stats the file and fills PortAccessFacts with its owner, group and mode and with two
 * group-membership checks. portRefusalMessage chooses its message from those facts alone. User and
 * group names fall back to the numeric id when the account database has no entry.
 */
#include "link/PortAccess.h"

#include <QFile>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velt {

namespace {

QString userName(uid_t id)
{
    const struct passwd* entry = ::getpwuid(id);
    return entry != nullptr ? QString::fromLocal8Bit(entry->pw_name) : QString::number(id);
}

QString groupName(gid_t id)
{
    const struct group* entry = ::getgrgid(id);
    return entry != nullptr ? QString::fromLocal8Bit(entry->gr_name) : QString::number(id);
}

bool processHasGroup(gid_t id)
{
    // The effective group is checked on its own because getgroups need not include it in the
    // supplementary list.
    if (::getegid() == id) {
        return true;
    }
    // A size of zero asks only for the count; the loop is then bounded by the second call's own
    // result, in case the list changed in between.
    const int count = ::getgroups(0, nullptr);
    if (count <= 0) {
        return false;
    }
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int got = ::getgroups(count, groups.data());
    for (int i = 0; i < got; ++i) {
        if (groups[static_cast<std::size_t>(i)] == id) {
            return true;
        }
    }
    return false;
}

// Whether a fresh login of the user would carry the group: its primary group
// or one whose member list names the user.
bool groupDatabaseHasUser(uid_t userId, gid_t id)
{
    const struct passwd* entry = ::getpwuid(userId);
    if (entry == nullptr) {
        return false;
    }
    if (entry->pw_gid == id) {
        return true;
    }
    // Starts with 64 slots. When the user has more groups, getgrouplist fails and sets count to
    // the number needed, so one retry at that size is enough; the final resize trims the vector to
    // the groups actually stored.
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (::getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        if (::getgrouplist(entry->pw_name, entry->pw_gid, groups.data(), &count) < 0) {
            return false;
        }
    }
    groups.resize(static_cast<std::size_t>(count));
    for (const gid_t group : groups) {
        if (group == id) {
            return true;
        }
    }
    return false;
}

// "rw-rw----" for 0660.
QString modeText(mode_t mode)
{
    QString text;
    const char letters[] = "rwx";
    // Walks the nine permission bits from owner read (bit 8) down. (8 - bit) % 3 cycles through r,
    // w, x, so bit 4 (group write) gives index 1, 'w'. Higher bits such as setuid are not shown.
    for (int bit = 8; bit >= 0; --bit) {
        text += (mode & (1u << bit)) != 0 ? QLatin1Char(letters[(8 - bit) % 3]) : QLatin1Char('-');
    }
    return text;
}

// Shared ending of both membership messages; it is lower-case because it continues a sentence.
const QString kLoginAgain =
    QStringLiteral("войдите в систему заново (выйдите из сеанса или перезагрузите компьютер).");

} // namespace

QString portDevicePath(const QString& portName)
{
    // Absolute paths and ./ or ../ relative paths are used as given; anything else, such as
    // ttyUSB0, becomes /dev/ttyUSB0.
    if (portName.startsWith(QLatin1Char('/')) || portName.startsWith(QLatin1String("./")) ||
        portName.startsWith(QLatin1String("../"))) {
        return portName;
    }
    return QStringLiteral("/dev/") + portName;
}

bool gatherPortAccessFacts(const QString& portName, PortAccessFacts* facts)
{
    facts->path = portDevicePath(portName);
    struct stat status {};
    if (::stat(QFile::encodeName(facts->path).constData(), &status) != 0) {
        return false;
    }
    facts->userId = ::geteuid();
    facts->user = userName(facts->userId);
    facts->ownerId = status.st_uid;
    facts->ownerName = userName(status.st_uid);
    facts->groupId = status.st_gid;
    facts->groupName = groupName(status.st_gid);
    facts->mode = status.st_mode & 07777;
    facts->inProcessGroups = processHasGroup(status.st_gid);
    facts->inGroupFile = groupDatabaseHasUser(facts->userId, status.st_gid);
    return true;
}

QString portRefusalMessage(const PortAccessFacts& facts)
{
    const QString head = QStringLiteral("Нет доступа к порту %1 (владелец %2, группа %3, права %4): ")
                             .arg(facts.path, facts.ownerName, facts.groupName, modeText(facts.mode));
    // Group membership helps only when the group has both read and write. A port owned by another
    // user whose group is 0 gets the same owner-only answer.
    const bool groupMayUse = (facts.mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (facts.ownerId != facts.userId && (!groupMayUse || facts.groupId == 0)) {
        // Joining the group would change nothing: the rights are the owner's alone.
        return head + QStringLiteral("группе порта чтение и запись не разрешены, работать с ним может только %1.\r\n"
                                     "Попросите администратора открыть порт группе dialout (например, правилом "
                                     "udev с GROUP=\"dialout\", MODE=\"0660\").")
                          .arg(facts.ownerName);
    }
    // Reached when the group may read and write. For example, crw-rw---- root:dialout with the
    // user outside dialout gives the usermod advice, or the log-in-again advice when the group
    // database already lists the user.
    if (facts.ownerId != facts.userId && !facts.inProcessGroups) {
        if (facts.inGroupFile) {
            return head + QStringLiteral("пользователь %1 уже добавлен в группу %2, но этот сеанс начат до того.\r\n"
                                         "Чтобы права вступили в силу, ")
                              .arg(facts.user, facts.groupName) +
                   kLoginAgain;
        }
        return head + QStringLiteral("пользователь %1 не входит в группу %2, которой разрешена работа с "
                                     "последовательными портами.\r\n"
                                     "Добавьте пользователя в группу командой\r\n"
                                     "sudo usermod -aG %2 $USER\r\n"
                                     "и ")
                          .arg(facts.user, facts.groupName) +
               kLoginAgain;
    }
    // The user owns the file or already runs with its group, yet was refused.
    return head + QStringLiteral("права файла разрешают работу пользователю %1, но система отказала (возможно, "
                                 "доступ ограничен списком прав или политикой безопасности).")
                      .arg(facts.user);
}

QString portPermissionProblem(const QString& portName)
{
    const QString path = portDevicePath(portName);
    const QByteArray encoded = QFile::encodeName(path);
    // errno is read only after access fails. Success or any other error (the file gone, say)
    // yields an empty string, as does a file that stat cannot reach.
    if (::access(encoded.constData(), R_OK | W_OK) == 0 || errno != EACCES) {
        return QString();
    }
    PortAccessFacts facts;
    if (!gatherPortAccessFacts(portName, &facts)) {
        return QString();
    }
    return portRefusalMessage(facts);
}

} // namespace velt
