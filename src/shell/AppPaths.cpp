#include "shell/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace velt {

namespace {

QString executableDir()
{
    if (QCoreApplication::instance() != nullptr) {
        return QCoreApplication::applicationDirPath();
    }
    // Without an application object (helpers run before it exists, tests) ask
    // the system for the running executable.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    if (self.exists()) {
        return QFileInfo(self.symLinkTarget()).absolutePath();
    }
    return QDir::currentPath();
}

} // namespace

QString defaultSettingsPath()
{
    return executableDir() + QStringLiteral("/VELT_ORN.ini");
}

QString userGuidePath(const QString& executableFolder)
{
    const QDir folder(executableFolder);
    for (const QString& candidate :
         {folder.filePath(QStringLiteral("README.md")),
          folder.filePath(QStringLiteral("../share/doc/velt-orn/README.md"))}) {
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
