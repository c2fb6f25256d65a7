/*
 * Finds the program's files: the settings file, the demonstration settings, the user guide and a
 * private folder for records kept between runs. Each lookup comes in two forms, one taking the
 * folders to look in and one that fills them from the running executable and the user's standard
 * locations. Paths relative to the executable go through executableDir, which works with or
 * without an application object. settingsPathFromArgs prefers a "--settings" argument and
 * otherwise uses defaultSettingsPath.
 */
#include "shell/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace velt {

namespace {

QString executableDir()
{
    // applicationDirPath needs a QCoreApplication; without one the /proc/self/exe link is read,
    // and the current folder is used when that link does not exist.
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    // Without an application object (helpers run before it exists, tests) ask
    // the system for the running executable.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists()) {
        // The link is resolved to the real executable before its folder is taken, so a program
        // started through a link still finds files beside its true location.
        return QFileInfo(self.symLinkTarget()).absolutePath();
    }
    return QDir::currentPath();
}

const QString kSettingsFileName = QStringLiteral("VELT_ORN.ini");

bool isInstallationBin(const QDir& executableFolder)
{
    // The test is relative to the executable's folder: an executable in /usr/bin counts as
    // installed when /usr/share/velt-orn is a folder.
    return QFileInfo(executableFolder.filePath(QStringLiteral("../share/velt-orn"))).isDir();
}

// A folder that is this user's own and closed to everyone else: not a
// link, owned by the effective user, no rights for group or others.
bool isPrivateFolder(const QByteArray& path)
{
    // lstat rather than stat, so a link to a folder is seen as a link and fails S_ISDIR instead of
    // being followed.
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
           (status.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

} // namespace

QString privateRuntimeFolder(const QString& runtimeDir, const QString& cacheFolder)
{
    // A runtime folder that exists is taken as it is; only the folder made under the cache is
    // checked for privacy.
    if (!runtimeDir.isEmpty() && QFileInfo(runtimeDir).isDir()) {
        return runtimeDir;
    }
    if (cacheFolder.isEmpty() || !QDir().mkpath(cacheFolder)) {
        return QString();
    }
    const QString folder = QDir(cacheFolder).filePath(QStringLiteral("velt-orn-run"));
    const QByteArray encoded = QFile::encodeName(folder);
    // EEXIST is accepted because the folder may be left from an earlier start; whatever is already
    // there (a file, a link, another user's folder) is then judged by isPrivateFolder.
    if (::mkdir(encoded.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        return QString();
    }
    return isPrivateFolder(encoded) ? folder : QString();
}

QString privateRuntimeFolder()
{
    return privateRuntimeFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"),
                                QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation));
}

QString defaultSettingsPath(const QString& executableFolder, const QString& userConfigFolder)
{
    const QDir folder(executableFolder);
    const QString beside = folder.filePath(kSettingsFileName);
    // A file already beside the executable wins even in an installation; with no file there, a
    // writable folder without ../share/velt-orn is a portable copy and gets the new file.
    if (QFileInfo::exists(beside) ||
        (QFileInfo(executableFolder).isWritable() && !isInstallationBin(folder))) {
        return beside;
    }
    return QDir(userConfigFolder).filePath(kSettingsFileName);
}

QString defaultSettingsPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return defaultSettingsPath(executableDir(), config + QStringLiteral("/velt-orn"));
}

QString installedDemoSettingsPath(const QString& executableFolder)
{
    // canonicalFilePath resolves the ".." and any links, giving a plain path to the demonstration
    // file.
    const QFileInfo demo(QDir(executableFolder).filePath(QStringLiteral("../share/velt-orn/demo/VELT_ORN.ini")));
    return demo.isFile() ? demo.canonicalFilePath() : QString();
}

QString installedDemoSettingsPath()
{
    return installedDemoSettingsPath(executableDir());
}

bool prepareSettingsFile(const QString& settingsPath, const QString& demoSettingsPath)
{
    const QFileInfo settings(settingsPath);
    if (!QDir().mkpath(settings.absolutePath())) {
        return false;
    }
    // The demonstration settings are copied only when no settings file exists, so a user's own
    // file is never overwritten; a failed copy still returns true, since the folder exists. The
    // copy is given owner write permission so it can be saved at exit.
    if (!demoSettingsPath.isEmpty() && !settings.exists() && QFile::copy(demoSettingsPath, settingsPath)) {
        // The copy is the user's to change: not read-only as installed files are.
        QFile::setPermissions(settingsPath, QFile::permissions(settingsPath) | QFileDevice::WriteOwner);
    }
    return true;
}

QString userGuidePath(const QString& executableFolder)
{
    const QDir folder(executableFolder);
    // The copy beside the executable is tried first and wins over the shared documentation folder.
    for (const QString& candidate :
         {folder.filePath(QStringLiteral("guide.html")),
          folder.filePath(QStringLiteral("../share/doc/velt-orn/guide.html"))}) {
        const QFileInfo guide(candidate);
        if (guide.isFile()) {
            return guide.canonicalFilePath();
        }
    }
    return QString();
}

QString userGuidePath()
{
    return userGuidePath(executableDir());
}

QString settingsPathFromArgs(const QStringList& args)
{
    const QString option = QStringLiteral("--settings");
    const QString withValue = option + u'=';
    for (qsizetype i = 0; i < args.size(); ++i) {
        // A "--settings" that is the last argument, or "--settings=" with nothing after it, is
        // skipped and the scan goes on; the first usable one wins.
        if (args[i] == option && i + 1 < args.size()) {
            return args[i + 1];
        }
        if (args[i].startsWith(withValue) && args[i].size() > withValue.size()) {
            return args[i].mid(withValue.size());
        }
    }
    return defaultSettingsPath();
}

} // namespace velt
