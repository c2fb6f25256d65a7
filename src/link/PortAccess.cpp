#include "link/PortAccess.h"

#include <QFile>

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velt {

QString portDevicePath(const QString& portName)
{
    if (portName.startsWith(QLatin1Char('/')) || portName.startsWith(QLatin1String("./")) ||
        portName.startsWith(QLatin1String("../"))) {
        return portName;
    }
    return QStringLiteral("/dev/") + portName;
}

QString portPermissionProblem(const QString& portName)
{
    const QString path = portDevicePath(portName);
    const QByteArray encoded = QFile::encodeName(path);
    if (::access(encoded.constData(), R_OK | W_OK) == 0 || errno != EACCES) {
        return QString();
    }
    QString groupName = QStringLiteral("dialout");
    struct stat status {};
    if (::stat(encoded.constData(), &status) == 0) {
        if (const struct group* owner = ::getgrgid(status.st_gid); owner != nullptr && status.st_gid != 0) {
            groupName = QString::fromLocal8Bit(owner->gr_name);
        }
    }
    QString user;
    if (const struct passwd* self = ::getpwuid(::geteuid()); self != nullptr) {
        user = QString::fromLocal8Bit(self->pw_name);
    }
    return QStringLiteral("Нет доступа к порту %1: пользователь %2 не входит в группу %3, которой разрешена "
                          "работа с последовательными портами.\r\n"
                          "Добавьте пользователя в группу командой\r\n"
                          "sudo usermod -aG %3 $USER\r\n"
                          "и войдите в систему заново (выйдите из сеанса или перезагрузите компьютер).")
        .arg(path, user.isEmpty() ? QString::number(::geteuid()) : user, groupName);
}

} // namespace velt
