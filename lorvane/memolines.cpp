#include "memolines.h"

#include "textfile.h"

#include <QPlainTextEdit>

QStringList memoLines(const QPlainTextEdit *memo)
{
    return splitLines(memo->toPlainText());
}

void setMemoLines(QPlainTextEdit *memo, const QStringList &lines)
{
    memo->setPlainText(lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n');
}

void appendMemoLines(QPlainTextEdit *memo, const QStringList &lines)
{
    QString text = memo->toPlainText();
    if (!text.isEmpty() && !text.endsWith(u'\n'))
        text += u'\n';
    for (const QString &line : lines)
        text += line + u'\n';
    memo->setPlainText(text);
}

QString memoSelectedText(const QPlainTextEdit *memo)
{
    return memo->textCursor().selectedText().replace(QChar::ParagraphSeparator, u'\n');
}
