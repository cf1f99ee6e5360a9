#pragma once

// How downloaded program files reach the program folder: staged in a folder of
// its own there, then put in place as one set, or not at all.

#include <QFile>
#include <QList>
#include <QString>
#include <memory>
#include <sys/types.h>
#include <vector>

// The staging folder in the program folder. Whatever a killed run left there
// is removed at the next start.
inline const QString stagingFolderName = QStringLiteral(".update-staging");

// Removes the staging folder a run left behind (a link of that name too).
void clearStaging(const QString &programDir);

// Where a listed name lands in the program folder; a folder on the way that is
// missing is made. Fails with UpdateFailure unless every folder on the way is
// a real folder (no symbolic link leads the file out of the program folder)
// and the target is absent or a regular file.
QString programFilePath(const QString &programDir, const QString &name);

class Installation {
public:
    explicit Installation(const QString &programDir);
    Installation(const Installation &) = delete;
    Installation &operator=(const Installation &) = delete;
    // Removes what was staged and the copies kept for putting things back.
    ~Installation();

    // A new staged file for a listed name, open for writing. It takes the
    // permission bits of the file it will replace, or `newMode` less the
    // umask, never a setuid, setgid or sticky bit.
    QFile &stage(const QString &name, mode_t newMode = 0666);
    // Checks every target before anything is replaced: each is absent or a
    // writable regular file that can be kept aside (an immutable file cannot).
    // Fails with "Не удалось записать файл …" and changes nothing.
    void checkTargets();
    // Renames each staged file over its target, in the order staged. If a
    // rename still fails, the files already replaced are put back, and the
    // failure says what state the folder is left in.
    void putInPlace();

private:
    struct Staged {
        QString name;
        QString target;
        QByteArray path; // the staged file's
        std::unique_ptr<QFile> file;
        QByteArray kept; // the replaced file, linked aside; empty when there was none
    };
    QString rollBack(size_t replaced);

    QString m_programDir;
    QString m_staging;
    std::vector<Staged> m_files;
    bool m_checked = false;
};
