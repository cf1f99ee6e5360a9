#include "testsupport.h"

#include "error.h"
#include "folders.h"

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

QString errorOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const Error &error) {
        return error.message();
    }
    return QStringLiteral("(no error)");
}
