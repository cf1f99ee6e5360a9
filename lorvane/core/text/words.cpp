/*
 * Cuts text into words in two ways and offers small checks and counts on characters. The simple
 * splitter breaks at a fixed set of delimiters and feeds a TextList, whose own rules decide order
 * and duplicates. The analyser scan goes by Unicode class instead, reports positions in the
 * untouched text, and leaves hyphen and invisible-mark clean-up to a later step. Nothing here
 * keeps state between calls.
 */
#include "text/words.h"

#include <algorithm>

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || isInvisibleMark(c);
}

// A hyphen, the non-breaking one and U+2010 among them, joins two runs of a word.
bool isHyphen(QChar c)
{
    return c == u'-' || c == u'\u2010' || c == u'\u2011';
}

bool isDelimiter(QChar c)
{
    // The plain hyphen (45) splits here, though it joins words in the analyser scan; brackets and
    // the no-break space are not in the set and stay inside a word.
    switch (c.unicode()) {
    case 9:
    case 10:
    case 13:
    case 32:
    case 33:
    case 34:
    case 39:
    case 44:
    case 45:
    case 46:
    case 58:
    case 59:
    case 63:
        return true;
    default:
        return false;
    }
}

} // namespace

void SplitWords(const QString &text, TextList &list)
{
    qsizetype length = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isDelimiter(text[i]))
            continue;
        ++length;
        // Looking one character ahead closes a word at its last character, so the text's end needs
        // no extra step: in "ab, c" the word ends at i = 1 with length 2, giving mid(0, 2).
        if (i + 1 == text.size() || isDelimiter(text[i + 1])) {
            list.add(text.mid(i + 1 - length, length));
            length = 0;
        }
    }
}

// Start and length count UTF-16 units of the given text, invisible marks included, so a caller can
// map a word back to its place.
void forEachAnalyserWord(QStringView text, const std::function<void(qsizetype start, qsizetype length)> &word)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (!isWordChar(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        // A hyphen is taken only when a word character follows: "a-b--c-" yields "a-b" and "c".
        // The i + 1 < n test must precede the look at the next character.
        while (i < n && (isWordChar(text[i]) || (isHyphen(text[i]) && i + 1 < n && isWordChar(text[i + 1]))))
            ++i;
        word(start, i - start);
    }
}

QStringList analyserWords(const QString &text)
{
    QStringList words;
    forEachAnalyserWord(
        text, [&](qsizetype start, qsizetype length) { words << plainWord(QStringView(text).sliced(start, length)); });
    return words;
}

QString lemmaSpelling(const QString &word)
{
    QString spelled = word.toLower();
    // Lower-casing comes first, so this one replacement covers "Ё" too.
    spelled.replace(u'ё', u'е');
    return spelled;
}

bool isInvisibleMark(QChar c)
{
    // Latin and Russian letters, digits and punctuation first, without the Unicode tables.
    const char16_t u = c.unicode();
    // The shortcut stops at U+0300 and U+0483, where combining marks begin; the soft hyphen U+00AD
    // lies below and is let through to the switch.
    if ((u < 0x0300 && u != 0x00AD) || (u >= 0x0400 && u < 0x0483))
        return false;
    switch (u) {
    case 0x00AD:
    case 0x200B:
    case 0x200C:
    case 0x200D:
    case 0x2060:
    case 0xFEFF:
        return true;
    default:
        return c.category() == QChar::Mark_NonSpacing;
    }
}

// Hyphen variants become "-" and invisible marks vanish, so differently typed copies of a word
// compare equal.
QString plainWord(QStringView word)
{
    // Most words hold neither a hyphen nor an invisible mark: taken as they are.
    if (std::none_of(word.begin(), word.end(), [](QChar c) { return isHyphen(c) || isInvisibleMark(c); }))
        return word.toString();
    QString plain;
    plain.reserve(word.size());
    for (const QChar c : word) {
        if (isHyphen(c))
            plain += u'-';
        else if (!isInvisibleMark(c))
            plain += c;
    }
    return plain;
}

// Drops lines that match a stop entry whole, ignoring case but not surrounding spaces; kept lines
// retain their order and repeats.
QStringList withoutStopEntries(const QStringList &lines, const QStringList &stopEntries)
{
    const TextList stop = TextList::sortedUnique(stopEntries);
    QStringList kept;
    for (const QString &line : lines) {
        if (!stop.contains(line))
            kept << line;
    }
    return kept;
}

qint64 charactersWithoutSpaces(QStringView text)
{
    qint64 count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t code = c.unicode();
        if ((code > u' ' && code < 0x80) || (code >= 0x400 && code < 0x500)) { // Latin and Cyrillic: no look-up
            ++count;
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Skips the low surrogate, so a pair counts as one character: "a 😀" gives 2.
            ++i;
            ++count;
        } else if (!c.isSpace() && !isInvisibleMark(c)) {
            ++count;
        }
    }
    return count;
}

// Names the first control character, such as "U+001B", or returns an empty string. Tab is allowed,
// but CR and LF are reported, so text of several lines does not pass.
QString controlCharacterIn(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t') || (u >= 0x7F && u <= 0x9F))
            return QStringLiteral("U+") + QString::number(u, 16).rightJustified(4, u'0').toUpper();
    }
    return QString();
}
