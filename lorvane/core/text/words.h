#pragma once

#include "text/textlist.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <functional>

// Appends each word of the text to the list, in the order of the text. Words
// are maximal runs of characters outside the 13 delimiters
// TAB LF CR space ! " ' , - . : ; ?
void SplitWords(const QString &text, TextList &list);

// The words of a text as the morphological analyser takes them: runs of
// letters and digits, a hyphen between two such runs joining them
// ("интернет-магазин" is one word). Punctuation, dashes, quotes and
// ellipses are no words. What a reader does not see inside a word belongs
// to it (see plainWord()). The words come as plainWord() gives them.
QStringList analyserWords(const QString &text);
// The same words by where they stand in the text as written: `word` hears
// each one's start and length.
void forEachAnalyserWord(QStringView text, const std::function<void(qsizetype start, qsizetype length)> &word);

// A word spelled as lemmas are: lower case, "ё" written "е".
QString lemmaSpelling(const QString &word);

// Marks a reader does not see, which belong to the word they stand in: the
// soft hyphen, zero-width spaces and joiners, the word joiner, a stray
// byte-order mark and combining accents such as the stress mark.
bool isInvisibleMark(QChar c);
// The first control character of a text (below U+0020 but the tab, U+007F,
// U+0080 to U+009F), as "U+0000"; an empty text when there is none. A query
// or key holding one is refused before it is paid for.
QString controlCharacterIn(QStringView text);
// A word as it reads: without invisible marks, a non-breaking hyphen as "-".
QString plainWord(QStringView word);

// The lines that are not stop entries: a line goes when it equals an entry
// whole, ignoring case. Order of the kept lines stays.
QStringList withoutStopEntries(const QStringList &lines, const QStringList &stopEntries);

// Characters that are not white space, a character beyond the 16-bit range
// counted once; a mark a reader does not see (a soft hyphen, a stress mark:
// isInvisibleMark()) is none.
qint64 charactersWithoutSpaces(QStringView text);
