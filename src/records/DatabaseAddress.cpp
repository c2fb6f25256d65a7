#include "records/DatabaseAddress.h"

#include <QDir>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QStringDecoder>

#include <cctype>

namespace velt {

namespace {

bool isServerAddress(const QString& text)
{
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

// The connection options PostgreSQL's client library defines, besides
// host, port, dbname, user and password, which the address's fields carry.
const QStringList& knownOptions()
{
    static const QStringList names = {
        QStringLiteral("application_name"), QStringLiteral("channel_binding"), QStringLiteral("client_encoding"),
        QStringLiteral("connect_timeout"), QStringLiteral("fallback_application_name"), QStringLiteral("gssencmode"),
        QStringLiteral("gsslib"), QStringLiteral("hostaddr"), QStringLiteral("keepalives"),
        QStringLiteral("keepalives_count"), QStringLiteral("keepalives_idle"), QStringLiteral("keepalives_interval"),
        QStringLiteral("krbsrvname"), QStringLiteral("options"), QStringLiteral("passfile"),
        QStringLiteral("requirepeer"), QStringLiteral("requiressl"), QStringLiteral("service"),
        QStringLiteral("ssl_max_protocol_version"), QStringLiteral("ssl_min_protocol_version"),
        QStringLiteral("sslcert"), QStringLiteral("sslcompression"), QStringLiteral("sslcrl"),
        QStringLiteral("sslcrldir"), QStringLiteral("sslkey"), QStringLiteral("sslmode"),
        QStringLiteral("sslpassword"), QStringLiteral("sslrootcert"), QStringLiteral("sslsni"),
        QStringLiteral("target_session_attrs"), QStringLiteral("tcp_user_timeout")};
    return names;
}

// Options that hold a secret: never shown.
bool secretOption(const QString& name)
{
    return name == QLatin1String("sslpassword");
}

// A part of the address with its %XX escapes decoded strictly: every "%"
// followed by two hex digits, the bytes UTF-8, no control character.
std::optional<QString> decoded(const QString& part)
{
    QByteArray bytes;
    const QByteArray raw = part.toUtf8();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw.at(i) != '%') {
            bytes.append(raw.at(i));
            continue;
        }
        bool ok = false;
        const int value = i + 2 < raw.size() ? raw.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (!ok || !std::isxdigit(static_cast<unsigned char>(raw.at(i + 1))) ||
            !std::isxdigit(static_cast<unsigned char>(raw.at(i + 2)))) {
            return std::nullopt;
        }
        bytes.append(static_cast<char>(value));
        i += 2;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError()) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return std::nullopt;
        }
    }
    return text;
}

// A part written back with every character that could end it or change
// its meaning escaped; keep lists the characters left as they are.
QString escaped(const QString& text, const QByteArray& keep = {})
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding(keep));
}

std::optional<int> portNumber(const QString& text)
{
    if (!QRegularExpression(QStringLiteral("^[0-9]{1,5}$")).match(text).hasMatch()) {
        return std::nullopt;
    }
    const int port = text.toInt();
    return port >= 1 && port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

} // namespace

QString DatabaseAddress::shown() const
{
    if (!server) {
        return filePath;
    }
    const bool socket = host.startsWith(QLatin1Char('/'));
    QString text = QStringLiteral("postgresql://") + escaped(user) + QLatin1Char('@');
    QStringList query;
    if (socket) {
        query.append(QStringLiteral("host=") + escaped(host, "/"));
        if (port != 5432) {
            query.append(QStringLiteral("port=") + QString::number(port));
        }
    } else {
        const bool ipv6 = host.contains(QLatin1Char(':'));
        text += (ipv6 ? QLatin1Char('[') + escaped(host, ":") + QLatin1Char(']') : escaped(host)) + QLatin1Char(':') +
                QString::number(port);
    }
    text += QLatin1Char('/') + escaped(database);
    for (const auto& [name, value] : options) {
        if (!secretOption(name)) {
            query.append(name + QLatin1Char('=') + escaped(value, "/"));
        }
    }
    if (!query.isEmpty()) {
        text += QLatin1Char('?') + query.join(QLatin1Char('&'));
    }
    return text;
}

QString DatabaseAddress::connectOptions() const
{
    QStringList parts;
    bool timeout = false;
    for (const auto& [name, value] : options) {
        timeout = timeout || name == QLatin1String("connect_timeout");
        QString quoted = value;
        quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('\''), QLatin1String("\\'"));
        parts.append(name + QStringLiteral("='") + quoted + QLatin1Char('\''));
    }
    if (!timeout) {
        parts.prepend(QStringLiteral("connect_timeout=5"));
    }
    return parts.join(QLatin1Char(';'));
}

std::optional<DatabaseAddress> parseDatabaseAddress(const QString& setting, QString* error)
{
    const auto refuse = [error](const QString& why) -> std::optional<DatabaseAddress> {
        if (error) {
            *error = why;
        }
        return std::nullopt;
    };
    DatabaseAddress address;
    const QString text = setting.trimmed();
    if (!isServerAddress(text)) {
        address.filePath = text.isEmpty() ? defaultHistoryFile() : text;
        return address;
    }
    address.server = true;
    QString rest = text.mid(text.indexOf(QLatin1String("://")) + 3);
    if (rest.contains(QLatin1Char('#'))) {
        return refuse(QStringLiteral("фрагмент \"#\" в адресе не допускается"));
    }
    QString query;
    if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0) {
        query = rest.mid(q + 1);
        rest.truncate(q);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        return refuse(QStringLiteral("нет имени базы данных (/DB)"));
    }
    const auto database = decoded(rest.mid(slash + 1));
    if (!database) {
        return refuse(QStringLiteral("неверное имя базы данных \"") + rest.mid(slash + 1) + QLatin1Char('"'));
    }
    address.database = *database;
    const QString authority = rest.left(slash);
    // The password may hold "@": the user part ends at the last one.
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at < 0) {
        return refuse(QStringLiteral("нет имени пользователя (USER@)"));
    }
    const QString userInfo = authority.left(at);
    const QString hostPort = authority.mid(at + 1);
    const qsizetype colon = userInfo.indexOf(QLatin1Char(':'));
    const auto user = decoded(colon < 0 ? userInfo : userInfo.left(colon));
    if (!user) {
        return refuse(QStringLiteral("неверное имя пользователя"));
    }
    address.user = *user;
    if (colon >= 0) {
        const auto password = decoded(userInfo.mid(colon + 1));
        if (!password) {
            return refuse(QStringLiteral("неверный пароль (его текст не показывается)"));
        }
        address.password = *password;
    }
    QString hostText = hostPort;
    QString portText;
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        const QString after = close < 0 ? QString() : hostPort.mid(close + 1);
        if (close < 0 || (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))) {
            return refuse(QStringLiteral("неверный адрес IPv6 \"") + hostPort + QLatin1Char('"'));
        }
        hostText = hostPort.mid(1, close - 1);
        if (!QRegularExpression(QStringLiteral("^[0-9A-Fa-f:.]+$")).match(hostText).hasMatch() ||
            hostText.count(QLatin1Char(':')) < 2) {
            return refuse(QStringLiteral("неверный адрес IPv6 \"") + hostText + QLatin1Char('"'));
        }
        if (!after.isEmpty()) {
            portText = after.mid(1);
            if (portText.isEmpty()) {
                return refuse(QStringLiteral("пустой порт"));
            }
        }
    } else {
        if (hostPort.contains(QLatin1Char(','))) {
            return refuse(QStringLiteral("несколько серверов в одном адресе не поддерживаются"));
        }
        if (const qsizetype portAt = hostPort.lastIndexOf(QLatin1Char(':')); portAt >= 0) {
            hostText = hostPort.left(portAt);
            portText = hostPort.mid(portAt + 1);
            if (portText.isEmpty()) {
                return refuse(QStringLiteral("пустой порт"));
            }
        }
        const auto host = decoded(hostText);
        if (!host) {
            return refuse(QStringLiteral("неверное имя сервера \"") + hostText + QLatin1Char('"'));
        }
        hostText = *host;
    }
    address.host = hostText;
    if (!portText.isEmpty()) {
        const auto port = portNumber(portText);
        if (!port) {
            return refuse(QStringLiteral("неверный порт \"") + portText + QLatin1Char('"'));
        }
        address.port = *port;
    }
    QStringList seen;
    for (const QString& item : query.isEmpty() ? QStringList() : query.split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const auto name = decoded(equals < 0 ? item : item.left(equals));
        const auto value = equals < 0 ? std::nullopt : decoded(item.mid(equals + 1));
        if (!name || !value) {
            return refuse(QStringLiteral("неверный параметр \"") + item + QStringLiteral("\" (нужно ИМЯ=ЗНАЧЕНИЕ)"));
        }
        if (seen.contains(*name)) {
            return refuse(QStringLiteral("параметр \"") + *name + QStringLiteral("\" задан дважды"));
        }
        seen.append(*name);
        if (*name == QLatin1String("host")) {
            address.host = *value;
        } else if (*name == QLatin1String("port")) {
            const auto port = portNumber(*value);
            if (!port) {
                return refuse(QStringLiteral("неверный порт \"") + *value + QLatin1Char('"'));
            }
            address.port = *port;
        } else if (*name == QLatin1String("dbname")) {
            address.database = *value;
        } else if (*name == QLatin1String("user")) {
            address.user = *value;
        } else if (*name == QLatin1String("password")) {
            address.password = *value;
        } else if (knownOptions().contains(*name)) {
            // The client library's option string separates options by ";".
            if (value->contains(QLatin1Char(';'))) {
                return refuse(QStringLiteral("\";\" в значении параметра \"") + *name + QStringLiteral("\""));
            }
            address.options.append({*name, *value});
        } else {
            return refuse(QStringLiteral("неизвестный параметр \"") + *name + QLatin1Char('"'));
        }
    }
    if (address.user.isEmpty()) {
        return refuse(QStringLiteral("нет имени пользователя (USER@)"));
    }
    if (address.database.isEmpty()) {
        return refuse(QStringLiteral("нет имени базы данных (/DB)"));
    }
    if (address.host.isEmpty()) {
        return refuse(QStringLiteral("нет сервера (HOST или ?host=ПАПКА)"));
    }
    // A ":" in a host name only as an IPv6 address, which is shown in [].
    if (!address.host.startsWith(QLatin1Char('/')) && address.host.contains(QLatin1Char(':')) &&
        (!QRegularExpression(QStringLiteral("^[0-9A-Fa-f:.]+$")).match(address.host).hasMatch() ||
         address.host.count(QLatin1Char(':')) < 2)) {
        return refuse(QStringLiteral("неверное имя сервера \"") + address.host + QLatin1Char('"'));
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
