#include "settings/folders.h"

#include "error.h"
#include "text/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

Folders &folders()
{
    static Folders instance;
    return instance;
}

std::optional<QStringList> workFileLines(const QString &name)
{
    const QString path = folders().workFile(name);
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return readTextFile(path).lines;
}

namespace {

// $XDG_DATA_HOME/Lorvane, by default ~/.local/share/Lorvane. Qt 6.4's
// QStandardPaths would take a relative XDG_DATA_HOME, which the XDG rules ignore.
QString userFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(data)) // a relative or empty value is to be ignored
        data = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(data + QStringLiteral("/Lorvane"));
}

void fillUserFolder(const QString &folder, const QString &defaults)
{
    if (!QDir().mkpath(folder + QStringLiteral("/tz")))
        throw Error(QStringLiteral("Не удалось создать папку %1").arg(QDir::toNativeSeparators(folder)));
    for (const QFileInfo &file : QDir(defaults).entryInfoList(QDir::Files)) {
        const QFileInfo target(folder + u'/' + file.fileName());
        if (target.exists() || target.isSymLink())
            continue;
        // Written whole or not at all; services.ini holds keys, so it is
        // readable by its owner only from the moment it exists.
        try {
            const bool keys = file.fileName() == u"services.ini";
            writeFileBytes(target.filePath(), readFileBytes(file.filePath()),
                           keys ? FileAccess::OwnerOnly : FileAccess::AsBefore);
        } catch (const Error &error) {
            throw Error(QStringLiteral("Не удалось скопировать %1 в папку %2: %3")
                            .arg(file.fileName(), QDir::toNativeSeparators(folder), error.message()));
        }
    }
}

} // namespace

Folders startFolders(const QString &binaryDir, const QString &currentDir)
{
    if (!QFileInfo(binaryDir + u'/' + installedMarker).isFile())
        return {binaryDir, currentDir, binaryDir, false};
    const QString folder = userFolder();
    fillUserFolder(folder, QDir::cleanPath(binaryDir + QStringLiteral("/../../share/lorvane/defaults")));
    return {folder, folder, binaryDir, true};
}
