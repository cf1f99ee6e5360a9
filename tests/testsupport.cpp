#include "testsupport.h"

#include "folders.h"

#include <QFile>
#include <QTest>

TempFolders::TempFolders()
{
    folders().programDir = m_program.path();
    folders().workDir = m_work.path();
}

QString TempFolders::program(const QString &name) const
{
    return name.isEmpty() ? m_program.path() : m_program.filePath(name);
}

QString TempFolders::work(const QString &name) const
{
    return name.isEmpty() ? m_work.path() : m_work.filePath(name);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file %s", qPrintable(path));
}

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}
