/*
 * Replaces files of a program folder by way of a staging folder inside it, so that a failed update
 * can be undone. New contents are first written to temporary files; then the targets are checked
 * and their old versions kept as hard links; only then are the new files renamed over the old
 * ones. If a rename fails, the files already replaced are put back. Hard links and renames work
 * only within one filesystem, which is why staging sits next to the targets. The list m_files
 * carries each file through these steps, and the destructor removes what is left over.
 */
#include "installation.h"

#include "localfiles.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void failWriting(const QString &path, const QString &why)
{
    throw UpdateFailure(writeFailure(path, why));
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

// The file's lstat() kind: 0 when there is nothing of that name.
mode_t kindOf(const QString &path)
{
    struct stat status = {};
    // lstat() does not follow a symbolic link, so a link to a folder never passes for a folder in
    // the checks below.
    return ::lstat(encoded(path).constData(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

} // namespace

void clearStaging(const QString &programDir)
{
    const QString staging = programDir + u'/' + stagingFolderName;
    if (kindOf(staging) == S_IFDIR)
        QDir(staging).removeRecursively(); // links inside are removed, never followed
    else if (kindOf(staging) != 0)
        ::unlink(encoded(staging).constData());
}

// Accepts both kinds of slash and creates missing parent folders: "lib\a/b" makes or reuses lib
// and lib/a, then yields the path of b. A parent that is a link or a file ends in UpdateFailure.
QString programFilePath(const QString &programDir, const QString &name)
{
    const QStringList steps = QString(name).replace(u'\\', u'/').split(u'/', Qt::SkipEmptyParts);
    QString path = programDir;
    // Writing i + 1 < size leaves out the last step, the file itself, and also holds for an empty
    // list, where size - 1 would be -1.
    for (qsizetype i = 0; i + 1 < steps.size(); ++i) {
        path += u'/' + steps[i];
        const mode_t kind = kindOf(path);
        if (kind == 0 && ::mkdir(encoded(path).constData(), 0755) != 0)
            failWriting(path, systemError(errno));
        if (kind != 0 && kind != S_IFDIR)
            failWriting(programDir + u'/' + name,
                        QStringLiteral("%1 — не папка, а ссылка или файл: файл оказался бы вне папки программы")
                            .arg(QDir::toNativeSeparators(path)));
    }
    path += u'/' + steps.value(steps.size() - 1);
    requireRegularOrAbsent(path);
    return path;
}

// An existing staging folder is reused with whatever it holds; anything else of that name is
// removed first. A new folder is open to its owner only.
Installation::Installation(const QString &programDir)
    : m_programDir(programDir), m_staging(programDir + u'/' + stagingFolderName)
{
    if (kindOf(m_staging) != S_IFDIR) {
        clearStaging(programDir);
        if (::mkdir(encoded(m_staging).constData(), 0700) != 0)
            failWriting(m_staging, systemError(errno));
    }
}

Installation::~Installation()
{
    // After a successful update the temporary names are already gone and these calls simply fail.
    // Removing a kept link takes away one name only, so a target is not affected.
    for (const Staged &staged : std::as_const(m_files)) {
        ::unlink(staged.path.constData());
        if (!staged.kept.isEmpty())
            ::unlink(staged.kept.constData());
    }
    ::rmdir(encoded(m_staging).constData()); // only when nothing else is left there
}

// The caller writes into the returned file, which this object owns. The reference stays valid
// while further files are staged, because the QFile lives on the heap and not inside m_files.
QFile &Installation::stage(const QString &name, mode_t newMode)
{
    const QString target = programFilePath(m_programDir, name);
    // Targets are compared rather than names, so "a/b" and "a\b" count as the same file.
    for (const Staged &staged : std::as_const(m_files)) {
        if (staged.target == target)
            throw UpdateFailure(QStringLiteral("Файл «%1» назван второй раз").arg(name));
    }
    QByteArray path = encoded(m_staging + QStringLiteral("/file-XXXXXX"));
    const int fd = ::mkstemp(path.data());
    if (fd < 0)
        failWriting(target, systemError(errno));
    auto file = std::make_unique<QFile>();
    // mkstemp() creates the file for its owner only, so the final mode is set here and travels
    // with the rename. Once open() succeeds, the QFile closes the descriptor; until then that is
    // done by hand below.
    const bool ready = ::fchmod(fd, replacementMode(target, newMode)) == 0
                       && file->open(fd, QIODevice::WriteOnly, QFile::AutoCloseHandle);
    if (!ready) {
        // Saved first, since close() and unlink() may overwrite errno.
        const int error = errno;
        ::close(fd);
        ::unlink(path.constData());
        failWriting(target, systemError(error));
    }
    m_files.push_back({name, target, path, std::move(file), {}});
    return *m_files.back().file;
}

// Does the steps likely to fail while the old files are all still in place. Stage every file
// before this call, because putInPlace() does not repeat a check that has succeeded.
void Installation::checkTargets()
{
    for (size_t i = 0; i < m_files.size(); ++i) {
        Staged &staged = m_files[i];
        if (staged.file->isOpen()) {
            // flush() hands Qt's buffer to the system and fsync() waits for the disk, so no target
            // is replaced by a file whose data is not yet stored. Both need the file still open.
            const bool written = staged.file->flush() && ::fsync(staged.file->handle()) == 0;
            const int error = errno;
            staged.file->close();
            if (!written)
                failWriting(staged.target, systemError(error));
        }
        requireWritable(staged.target);
        // Renaming over a file takes write permission on its folder, not just on the file.
        if (::access(encoded(QFileInfo(staged.target).path()).constData(), W_OK) != 0)
            failWriting(staged.target, systemError(errno));
        // With no old file, kept stays empty, which tells rollBack() to delete the target instead
        // of restoring it.
        if (kindOf(staged.target) == 0)
            continue;
        // A hard link keeps the old file to put back; it cannot be made of an
        // immutable or append-only file, which could not be replaced either.
        const QByteArray kept = encoded(m_staging + QStringLiteral("/kept-") + QString::number(i));
        ::unlink(kept.constData());
        // link() refuses a name that exists, hence the unlink() of a possible leftover just
        // before.
        if (::link(encoded(staged.target).constData(), kept.constData()) != 0)
            failWriting(staged.target, systemError(errno));
        staged.kept = kept;
    }
    m_checked = true;
}

void Installation::putInPlace()
{
    if (!m_checked)
        checkTargets();
    for (size_t i = 0; i < m_files.size(); ++i) {
        const Staged &staged = m_files[i];
        if (::rename(staged.path.constData(), encoded(staged.target).constData()) != 0) {
            const int error = errno;
            // When the rename at index 2 fails, files 0 and 1 have been replaced, so i is exactly
            // the count to put back.
            throw UpdateFailure(writeFailure(staged.target, error) + u'\n' + rollBack(i));
        }
    }
}

// Puts back the first `replaced` files; says what the folder holds afterwards.
QString Installation::rollBack(size_t replaced)
{
    QStringList stillNew;
    for (size_t i = 0; i < replaced; ++i) {
        const Staged &staged = m_files[i];
        const QByteArray target = encoded(staged.target);
        const bool back = staged.kept.isEmpty() ? ::unlink(target.constData()) == 0
                                                : ::rename(staged.kept.constData(), target.constData()) == 0;
        if (!back)
            stillNew << staged.name;
    }
    if (replaced == 0)
        return QStringLiteral("Обновление не установлено: ни один файл не заменён.");
    if (stillNew.isEmpty())
        return QStringLiteral("Обновление не установлено: заменённые файлы возвращены, в папке прежняя версия.");
    // Files that were restored and files never reached both count as old: if c fails after a and
    // b, and b cannot be put back, the new list is b and the old one a, c.
    QStringList old;
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (!stillNew.contains(m_files[i].name))
            old << m_files[i].name;
    }
    return QStringLiteral("Обновление установлено не целиком: в папке смесь версий. Новые файлы: %1; прежние: %2. "
                          "Запустите обновление ещё раз.")
        .arg(stillNew.join(QStringLiteral(", ")), old.join(QStringLiteral(", ")));
}
