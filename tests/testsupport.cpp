#include "testsupport.h"

#include "error.h"
#include "folders.h"
#include "textfile.h"

#include <QPlainTextEdit>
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

QString rawText(const QPlainTextEdit *memo)
{
    return memo->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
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
