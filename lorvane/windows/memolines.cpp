#include "memolines.h"

#include "error.h"
#include "text/textfile.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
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

void setBoxWaiting(QPlainTextEdit *memo, bool waiting)
{
    memo->setReadOnly(waiting);
    // Greyed while it takes no typing, as a disabled box looks.
    memo->viewport()->setBackgroundRole(waiting ? QPalette::Window : QPalette::Base);
}
