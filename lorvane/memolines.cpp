#include "memolines.h"

#include "error.h"
#include "textfile.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

QString memoText(const QPlainTextEdit *memo)
{
    // Lines are the document's blocks; a block holds no line break of its own.
    return memo->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

QStringList memoLines(const QPlainTextEdit *memo)
{
    return splitLines(memoText(memo));
}

void setMemoLines(QPlainTextEdit *memo, const QStringList &lines)
{
    memo->setPlainText(lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n');
}

void appendMemoLines(QPlainTextEdit *memo, const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    // Inserted at the end, so the lines already there are not laid out again.
    QTextDocument *document = memo->document();
    const bool needsBreak = !document->isEmpty() && !document->lastBlock().text().isEmpty();
    QString text = needsBreak ? QStringLiteral("\n") : QString();
    for (const QString &line : lines)
        text += line + u'\n';
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

QString throughClipboard(const QString &text)
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText(text);
    // Another text coming back means the clipboard is another program's:
    // nothing of that text may land in the boxes.
    const QString back = clipboard->text();
    if (back != text)
        throw Error(QStringLiteral("Cannot open clipboard"));
    return back;
}

QString memoSelectedText(const QPlainTextEdit *memo)
{
    return memo->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
}

ReadOnlyWhileWaiting::ReadOnlyWhileWaiting(std::initializer_list<QPlainTextEdit *> memos)
{
    for (QPlainTextEdit *memo : memos) {
        if (memo->isReadOnly())
            continue; // someone else's wait has it already
        memo->setReadOnly(true);
        memo->viewport()->setBackgroundRole(QPalette::Window); // greyed, as a box that takes no typing
        m_memos << memo;
    }
}

ReadOnlyWhileWaiting::~ReadOnlyWhileWaiting()
{
    for (const QPointer<QPlainTextEdit> &memo : std::as_const(m_memos)) {
        if (!memo)
            continue; // the program ended during the wait
        memo->setReadOnly(false);
        memo->viewport()->setBackgroundRole(QPalette::Base);
    }
}
