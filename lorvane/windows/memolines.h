#pragma once

#include <QStringList>

class QPlainTextEdit;

// A multi-line text box's text as it holds it, its lines joined by line
// feeds. No-break spaces and line separators stay what they are, which
// QPlainTextEdit::toPlainText() would turn into spaces and line breaks.
QString memoText(const QPlainTextEdit *memo);
// The box read as a list of lines: split at its line breaks only, a break at
// the very end starting no further line.
QStringList memoLines(const QPlainTextEdit *memo);
// Replaces the contents, each line ended by a line break.
void setMemoLines(QPlainTextEdit *memo, const QStringList &lines);
// Makes a text box read-only, and look it, while a command that will rewrite
// it waits (for the network, the lemmatiser), so nothing typed meanwhile is
// overwritten; and editable again.
void setBoxWaiting(QPlainTextEdit *memo, bool waiting);

// Puts a text on the clipboard and reads it back, as the commands that move a
// selection do; the clipboard keeps it afterwards. Fails with "Cannot open
// clipboard" when what comes back is not that text (another program has it).
QString throughClipboard(const QString &text);
// The selected text with the box's paragraph separators turned into line breaks.
QString memoSelectedText(const QPlainTextEdit *memo);
