#include "text/sentences.h"

#include <QSet>
#include <QString>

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

// Abbreviations that stand inside a sentence: their full stop ends none.
bool staysInside(QStringView word)
{
    static const QSet<QString> abbreviations{
        u"г"_qs,    u"ул"_qs,   u"просп"_qs, u"пер"_qs, u"пл"_qs,   u"наб"_qs,  u"бул"_qs, u"ш"_qs,    u"обл"_qs,
        u"им"_qs,   u"см"_qs,   u"ср"_qs,    u"ок"_qs,  u"напр"_qs, u"т"_qs,    u"е"_qs,   u"к"_qs,    u"рис"_qs,
        u"табл"_qs, u"стр"_qs,  u"с"_qs,     u"гл"_qs,  u"ст"_qs,   u"ч"_qs,    u"руб"_qs, u"коп"_qs,  u"тыс"_qs,
        u"млн"_qs,  u"млрд"_qs, u"кв"_qs,    u"р"_qs,   u"тел"_qs,  u"проф"_qs, u"доц"_qs, u"акад"_qs, u"св"_qs,
    };
    return abbreviations.contains(word.toString().toLower());
}

// The word that stands right before `at`, letters only.
QStringView wordBefore(QStringView text, qsizetype at)
{
    qsizetype start = at;
    while (start > 0 && text[start - 1].isLetter())
        --start;
    return text.sliced(start, at - start);
}

class Splitter {
public:
    explicit Splitter(QStringView text) : m_text(text) {}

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
        if (before.size() == 1 && before[0].isUpper())
            return false; // an initial
        if (!before.isEmpty() && staysInside(before))
            return false;
        qsizetype next = at + 1;
        while (next < m_text.size() && (isCloser(m_text[next]) || (m_text[next].isSpace() && !isLineEnd(m_text[next]))))
            ++next;
        return next == m_text.size() || !m_text[next].isLower();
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
    qsizetype m_start = 0;
    QList<TextSpan> m_sentences;
};

} // namespace

QList<TextSpan> sentencesOf(QStringView text)
{
    return Splitter(text).sentences();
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
