#include "text/sentences.h"

#include "text/textfile.h"

#include <QSet>
#include <QString>

#include <algorithm>

namespace {

bool isLineEnd(QChar c)
{
    return c == u'\n' || c == u'\r';
}

bool isEndMark(QChar c)
{
    return c == u'!' || c == u'?' || c == u'…';
}

bool isCloser(QChar c)
{
    return c == u'»' || c == u'"' || c == u'\'' || c == u')' || c == u']' || c == u'”' || c == u'’';
}

QString abbreviationWord(QStringView text)
{
    return text.toString().remove(u'.').trimmed().toLower();
}

} // namespace

Abbreviations Abbreviations::fromLines(const QStringList &lines)
{
    Abbreviations list;
    for (const QString &line : lines) {
        const qsizetype tab = line.indexOf(u'\t');
        if (line.trimmed().startsWith(u'#') || tab <= 0)
            continue;
        const QString kind = line.mid(tab + 1).trimmed().toLower();
        const QStringList words = abbreviationWord(line.left(tab)).split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        if (kind == u"перед")
            list.m_before.insert(words.last());
        else if (kind == u"после" && words.size() > 1)
            list.m_afterWord.insert(words[words.size() - 2] + u' ' + words.last());
        else if (kind == u"после")
            list.m_after.insert(words.last());
    }
    // Of both kinds: which one is meant is told by what stands before.
    for (const QString &word : std::as_const(list.m_after)) {
        if (list.m_before.contains(word))
            list.m_afterNumber.insert(word);
    }
    return list;
}

const Abbreviations &Abbreviations::builtIn()
{
    // The shipped file itself, built into the program.
    static const Abbreviations list = fromLines(readTextFile(QStringLiteral(":/lorvane/sokrashcheniya.txt")).lines);
    return list;
}

bool Abbreviations::before(QStringView word) const
{
    return m_before.contains(word.toString().toLower());
}

bool Abbreviations::endsPhrase(QStringView word, QStringView previous, bool afterNumber) const
{
    const QString lower = word.toString().toLower();
    if (m_afterWord.contains(previous.toString().toLower() + u' ' + lower))
        return true;
    if (m_afterNumber.contains(lower))
        return afterNumber;
    return m_after.contains(lower);
}

namespace {

// The word that stands right before `at`, letters only.
QStringView wordBefore(QStringView text, qsizetype at)
{
    qsizetype start = at;
    while (start > 0 && text[start - 1].isLetter())
        --start;
    return text.sliced(start, at - start);
}

// The word or number before the one that starts at `start`, across a full stop ("т" of "т. д.").
QStringView tokenBefore(QStringView text, qsizetype start)
{
    qsizetype end = start;
    while (end > 0 && text[end - 1].isSpace())
        --end;
    if (end > 0 && text[end - 1] == u'.')
        --end;
    qsizetype begin = end;
    while (begin > 0 && text[begin - 1].isLetterOrNumber())
        --begin;
    return text.sliced(begin, end - begin);
}

class Splitter {
public:
    Splitter(QStringView text, const Abbreviations &abbreviations) : m_text(text), m_abbreviations(abbreviations) {}

    QList<TextSpan> sentences()
    {
        qsizetype i = 0;
        while (i < m_text.size()) {
            const QChar c = m_text[i];
            if (isLineEnd(c)) {
                finish(i, i + 1);
                i += 1;
            } else if (isEndMark(c) || (c == u'.' && endsAt(i))) {
                qsizetype end = i + 1;
                while (end < m_text.size() && (isEndMark(m_text[end]) || m_text[end] == u'.'))
                    ++end;
                while (end < m_text.size() && isCloser(m_text[end]))
                    ++end;
                finish(end, end);
                i = end;
            } else {
                ++i;
            }
        }
        finish(m_text.size(), m_text.size());
        return m_sentences;
    }

private:
    // Whether the full stop at `at` ends its sentence.
    bool endsAt(qsizetype at) const
    {
        if (at + 1 < m_text.size() && (m_text[at + 1].isLetterOrNumber() || m_text[at + 1] == u'.'))
            return m_text[at + 1] == u'.'; // "..." ends one; "3.5" and "т.е." do not
        const QStringView before = wordBefore(m_text, at);
        qsizetype next = at + 1;
        while (next < m_text.size() && (isCloser(m_text[next]) || (m_text[next].isSpace() && !isLineEnd(m_text[next]))))
            ++next;
        const bool atEnd = next == m_text.size() || isLineEnd(m_text[next]);
        if (before.isEmpty())
            return atEnd || !m_text[next].isLower();
        const QStringView previous = tokenBefore(m_text, at - before.size());
        const bool afterNumber = !previous.isEmpty() && std::all_of(previous.begin(), previous.end(), [](QChar c) {
            return c.isDigit() || c == u'I' || c == u'V' || c == u'X'; // "2005 г.", "XX в."
        });
        if (m_abbreviations.endsPhrase(before, previous, afterNumber))
            return atEnd || m_text[next].isUpper();
        if (before.size() == 1 && before[0].isUpper())
            return false; // an initial
        if (m_abbreviations.before(before))
            return false;
        return atEnd || !m_text[next].isLower();
    }

    // The sentence that began after the last end ends at `end`; the next begins at `next`.
    void finish(qsizetype end, qsizetype next)
    {
        qsizetype start = m_start;
        while (start < end && m_text[start].isSpace())
            ++start;
        qsizetype last = end;
        while (last > start && m_text[last - 1].isSpace())
            --last;
        const QStringView sentence = m_text.sliced(start, last - start);
        if (std::any_of(sentence.begin(), sentence.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            m_sentences.append({start, last - start});
        m_start = next;
    }

    QStringView m_text;
    const Abbreviations &m_abbreviations;
    qsizetype m_start = 0;
    QList<TextSpan> m_sentences;
};

} // namespace

QList<TextSpan> sentencesOf(QStringView text, const Abbreviations &abbreviations)
{
    return Splitter(text, abbreviations).sentences();
}

QList<TextSpan> paragraphsOf(QStringView text)
{
    QList<TextSpan> paragraphs;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isLineEnd(text[i]))
            continue;
        const QStringView line = text.sliced(start, i - start);
        if (std::any_of(line.begin(), line.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            paragraphs.append({start, i - start});
        start = i + 1;
    }
    return paragraphs;
}
