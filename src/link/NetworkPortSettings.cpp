/*
 * Reads and updates the network port entries of the settings file through IniFile and the
 * NetworkSection helpers, and merges network ports into a port list. Reading never reports
 * failure: a missing file or key leaves the defaults of NetworkPortSettings. addNetworkPort checks
 * the name with parseNetworkPort before touching the file. It then loads the file, appends the
 * name and saves the whole file, and it writes only when the name is new.
 */
#include "link/NetworkPortSettings.h"

#include "shell/IniFile.h"
#include "shell/NetworkSection.h"

namespace velt {

namespace {

// Upper bound for NetworkDelay=; a larger value leaves the default in place.
constexpr int kMaxDelayMs = 10000;

QStringList splitPorts(const QString& text)
{
    QStringList ports;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        const QString name = part.trimmed();
        if (!name.isEmpty() && !ports.contains(name)) {
            ports.append(name);
        }
    }
    return ports;
}

} // namespace

NetworkPortSettings readNetworkPortSettings(const QString& settingsPath)
{
    const NetworkSectionText text = readNetworkSection(IniFile::load(settingsPath));
    NetworkPortSettings settings;
    settings.ports = splitPorts(text.ports);
    bool ok = false;
    const int delay = text.delay.toInt(&ok);
    // A delay that toInt rejects, or one outside 0-10000 such as "-5" or "20000", keeps
    // kDefaultNetworkDelayMs.
    if (ok && delay >= 0 && delay <= kMaxDelayMs) {
        settings.delayMs = delay;
    }
    return settings;
}

bool addNetworkPort(const QString& settingsPath, const QString& portName, QString* error)
{
    // The trimmed name is both what is checked and what is stored, as splitPorts trims too, so the
    // duplicate test below compares like with like.
    const QString name = portName.trimmed();
    if (!parseNetworkPort(name)) {
        *error = QStringLiteral("«%1» не имя сетевого порта: нужно rfc2217://УЗЕЛ:ПОРТ или tcp://УЗЕЛ:ПОРТ").arg(name);
        return false;
    }
    bool ok = false;
    QString loadError;
    IniFile ini = IniFile::load(settingsPath, &ok, &loadError);
    if (!ok) {
        *error = loadError.isEmpty() ? QStringLiteral("Файл настроек не прочитан: ") + settingsPath : loadError;
        return false;
    }
    QStringList ports = splitPorts(readNetworkSection(ini).ports);
    if (ports.contains(name)) {
        // A name already listed returns success without saving, so the file is not rewritten.
        return true;
    }
    ports.append(name);
    ini.setValue(networkSectionName(), networkPortsKey(), ports.join(QLatin1Char(';')));
    if (!ini.save(settingsPath)) {
        *error = QStringLiteral("Файл настроек не записан: ") + settingsPath;
        return false;
    }
    return true;
}

QStringList withNetworkPorts(const QStringList& localPorts, const QStringList& networkPorts)
{
    // Repeats among the local ports stay as given; each network port is checked against the
    // growing list, so one repeated in networkPorts is added once.
    QStringList list = localPorts;
    for (const QString& port : networkPorts) {
        if (!list.contains(port)) {
            list.append(port);
        }
    }
    return list;
}

} // namespace velt
