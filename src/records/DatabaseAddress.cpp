#include "records/DatabaseAddress.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

namespace velt {

namespace {

bool isServerAddress(const QString& text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString decoded(const QString& part)
{
    return QUrl::fromPercentEncoding(part.toUtf8());
}

} // namespace

QString DatabaseAddress::shown() const
{
    if (!server) {
        return filePath;
    }
    const bool socket = host.startsWith(QLatin1Char('/'));
    QString text = QStringLiteral("postgresql://") + user + QLatin1Char('@');
    if (!socket) {
        text += host + QLatin1Char(':') + QString::number(port);
    }
    text += QLatin1Char('/') + database;
    if (socket) {
        text += QStringLiteral("?host=") + host;
    }
    return text;
}

std::optional<DatabaseAddress> parseDatabaseAddress(const QString& setting)
{
    DatabaseAddress address;
    const QString text = setting.trimmed();
    if (!isServerAddress(text)) {
        address.filePath = text.isEmpty() ? defaultHistoryFile() : text;
        return address;
    }
    address.server = true;
    QString rest = text.mid(text.indexOf(QLatin1String("://")) + 3);
    QString query;
    if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0) {
        query = rest.mid(q + 1);
        rest.truncate(q);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        return std::nullopt;
    }
    address.database = decoded(rest.mid(slash + 1));
    QString authority = rest.left(slash);
    // The password may hold "@": the user part ends at the last one.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at < 0) {
        return std::nullopt;
    }
    const QString userInfo = authority.left(at);
    const QString hostPort = authority.mid(at + 1);
    const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
    address.user = decoded(colon < 0 ? userInfo : userInfo.left(colon));
    if (colon >= 0) {
        address.password = decoded(userInfo.mid(colon + 1));
    }
    if (const qsizetype portAt = hostPort.lastIndexOf(QLatin1Char(':')); portAt >= 0) {
        bool ok = false;
        address.port = hostPort.mid(portAt + 1).toInt(&ok);
        if (!ok || address.port < 1 || address.port > 65535) {
            return std::nullopt;
        }
        address.host = decoded(hostPort.left(portAt));
    } else {
        address.host = decoded(hostPort);
    }
    const QUrlQuery parameters(query);
    if (parameters.hasQueryItem(QStringLiteral("host"))) {
        address.host = parameters.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    }
    if (parameters.hasQueryItem(QStringLiteral("port"))) {
        bool ok = false;
        address.port = parameters.queryItemValue(QStringLiteral("port")).toInt(&ok);
        if (!ok || address.port < 1 || address.port > 65535) {
            return std::nullopt;
        }
    }
    if (address.user.isEmpty() || address.database.isEmpty()) {
        return std::nullopt;
    }
    return address;
}

QString defaultHistoryFile()
{
    // The window and the command line share one file: the data folder of
    // the program "velt-orn" whichever of the two asks.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(folder.isEmpty() ? QDir::homePath() : folder).filePath(QStringLiteral("velt-orn/history.sqlite"));
}

} // namespace velt
