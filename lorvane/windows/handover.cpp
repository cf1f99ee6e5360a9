#include "handover.h"

#include "seams/desktop.h"

#include <QFile>
#include <QFileInfo>

void updateHandOver(const QString &workDir)
{
    const QString newUpdater = workDir + QStringLiteral("/update_new.exe");
    const QString updater = workDir + QStringLiteral("/update.exe");
    if (!QFileInfo(newUpdater).isFile())
        return;
    Desktop::instance().closeWindowByTitle(updaterWindowTitle, 5000);
    QFile::remove(updater);
    QFile::rename(newUpdater, updater); // refuses to replace an "update.exe" that could not be deleted
}
