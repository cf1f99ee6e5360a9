/*
 * Backs the core tests: it points the shared folders() at temporary folders, turns thrown errors
 * into comparable text, and mounts tiny tmpfs disks over given folders so that failing writes can
 * be provoked.
 */
#include "testsupport.h"

#include "error.h"
#include "settings/folders.h"
#include "text/textfile.h"

#include <QFile>
#include <QProcess>
#include <QTest>

TempFolders::TempFolders()
{
    folders() = {m_program.path(), m_work.path(), m_program.path(), false};
}

QString TempFolders::program(const QString &name) const
{
    return name.isEmpty() ? m_program.path() : m_program.filePath(name);
}

QString TempFolders::work(const QString &name) const
{
    return name.isEmpty() ? m_work.path() : m_work.filePath(name);
}

QByteArray cp1251(const QString &text)
{
    return encodeText(text, TextEncoding::Ansi);
}

QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Error &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}

SmallDisks::SmallDisks(const QStringList &folders) : m_folders(folders)
{
    for (const QString &folder : folders) {
        if (QProcess::execute(u"mount"_qs, {u"-t"_qs, u"tmpfs"_qs, u"-o"_qs, u"size=512k"_qs, u"tmpfs"_qs, folder})
            != 0)
            return;
        // Only successful mounts are recorded, so after a failure halfway the destructor still
        // undoes the earlier ones, while ok stays false.
        m_mounted << folder;
    }
    ok = true;
}

SmallDisks::~SmallDisks()
{
    // Lazy unmounting detaches a folder even when a file on it is still open.
    for (const QString &folder : m_mounted)
        QProcess::execute(u"umount"_qs, {u"-l"_qs, folder});
}

void SmallDisks::fill()
{
    for (const QString &folder : m_folders) {
        QFile filler(folder + u"/filler"_qs);
        filler.open(QIODevice::WriteOnly);
        const QByteArray block(4096, 'x');
        // flush() pushes each block past QFile's buffer, so a full disk ends the loop; 512 KiB
        // holds at most 128 such blocks.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
}

void SmallDisks::makeReadOnly()
{
    for (const QString &folder : m_folders)
        QProcess::execute(u"mount"_qs, {u"-o"_qs, u"remount,ro"_qs, folder});
}
