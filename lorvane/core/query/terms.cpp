#include "query/terms.h"

#include "morphology/morphology.h"
#include "text/words.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int longestPhrase = 3;

// Lemmas by number, so that a phrase is one 64-bit key: the numbers plus one,
// 21 bits each; a missing word is 0.
constexpr qint32 lemmaLimit = (1 << 21) - 1;

// The first word takes the lowest 21 bits. Numbers {0, 4} give 1 + (5 << 21) = 10485761. Adding
// one keeps lemma number 0 apart from a missing word. Because later words sit higher, every single
// word has a smaller key than every pair, and every pair a smaller one than every triple.
quint64 keyOf(const qint32 *ids, int words)
{
    quint64 key = 0;
    for (int i = 0; i < words; ++i)
        key |= quint64(ids[i] + 1) << (21 * i);
    return key;
}

int wordsOf(quint64 key)
{
    // A used place is never 0, so the highest place with bits set tells the length. This holds
    // only for keys built without a missing lemma.
    return key >> 42 ? 3 : key >> 21 ? 2 : 1;
}

qint32 idAt(quint64 key, int word)
{
    // Undoes the plus one of keyOf(); a place the key does not use gives -1.
    return qint32((key >> (21 * word)) & lemmaLimit) - 1;
}

// A page's words by lemma number; -1 beyond the numbers' range.
using Tokens = std::vector<qint32>;

// A candidate's count on each page with text that uses it, by page.
using PageCounts = std::vector<std::pair<qint32, qint32>>;

// A word is a term only when the pages use it more than this many times as
// often as ordinary Russian text does (the log of it, against specificity).
const double leastSpecificity = std::log(10.0);

class TermFinder {
public:
    TermFinder(const CompetitorAnalysis &analysis, const QStringList &wordList, const QStringList &queryPhrases)
        : m_analysis(analysis)
    {
        for (const PageFigures &page : analysis.pages) {
            if (page.counts()) {
                m_pages << &page;
                m_pageWords += double(page.words);
            }
        }
        m_minPages = std::max(2, int((m_pages.size() + 2) / 3));
        for (const QString &line : wordList)
            m_listed.insert(lineLemmas(analysis, line).join(u' '));
        for (const QString &phrase : queryPhrases) {
            for (const QString &word : analyserWords(phrase)) {
                m_queryLemmas.insert(lineLemmas(analysis, word).join(u' '));
                if (analysis.morphology)
                    m_queryLemmas.insert(firstLemma(*analysis.morphology, word));
            }
        }
    }

    QList<Term> find()
    {
        if (m_pages.size() < 2)
            return {};
        readTokens();
        QList<Candidate> candidates;
        const std::vector<quint64> keys = candidateKeys();
        m_countsOf = countAll(keys);
        for (const quint64 key : keys) {
            const PageCounts &counts = m_countsOf[key];
            if (qsizetype(counts.size()) >= m_minPages)
                candidates.append({key, termOf(key, counts)});
        }
        keepTerms(candidates);
        nameGroups(candidates);
        countZones(candidates);
        QList<Term> terms;
        for (const Candidate &candidate : std::as_const(candidates))
            terms << candidate.term;
        std::sort(terms.begin(), terms.end(), [](const Term &a, const Term &b) {
            if (a.pages != b.pages)
                return a.pages > b.pages;
            if (a.specificity != b.specificity)
                return a.specificity > b.specificity;
            return a.term < b.term;
        });
        return terms;
    }

private:
    struct Candidate {
        quint64 key;
        Term term;
    };

    qint32 idOf(const QString &lemma)
    {
        const auto found = m_ids.constFind(lemma);
        if (found != m_ids.constEnd())
            return *found;
        if (m_lemmas.size() >= lemmaLimit)
            return -1;
        m_lemmas << lemma;
        m_backgroundLogShare.push_back(std::numeric_limits<double>::quiet_NaN());
        m_lemmaCount.push_back(0);
        m_pagesOfContent.push_back(0);
        m_lastPageOfContent.push_back(-1);
        return *m_ids.insert(lemma, qint32(m_lemmas.size() - 1));
    }

    // Each page's words by lemma number, and on how many pages each lemma stands as a content word.
    void readTokens()
    {
        m_tokens.resize(size_t(m_pages.size()));
        m_parted.resize(size_t(m_pages.size()));
        // The words of one spelling share their lemma's string: looked up by
        // it, a page's words are hashed by their letters once a spelling.
        QHash<const QChar *, qint32> idOfString;
        for (qint32 p = 0; p < qint32(m_pages.size()); ++p) {
            Tokens &tokens = m_tokens[size_t(p)];
            tokens.reserve(size_t(m_pages[p]->text.size()));
            for (const PageWord &word : m_pages[p]->text) {
                auto known = idOfString.constFind(word.lemma.constData());
                if (known == idOfString.constEnd())
                    known = idOfString.insert(word.lemma.constData(), idOf(word.lemma));
                const qint32 id = *known;
                tokens.push_back(id);
                m_parted[size_t(p)].push_back(word.parted);
                if (id < 0)
                    continue;
                ++m_lemmaCount[size_t(id)];
                if (word.content && m_lastPageOfContent[size_t(id)] != p) {
                    m_lastPageOfContent[size_t(id)] = p;
                    ++m_pagesOfContent[size_t(id)];
                }
            }
        }
    }

    quint64 groupKey(const Tokens &tokens, const NounGroup &group) const
    {
        qint32 ids[longestPhrase];
        for (int w = 0; w < group.words; ++w) {
            ids[w] = tokens[size_t(group.start + w)];
            if (ids[w] < 0)
                return 0;
        }
        return keyOf(ids, group.words);
    }

    // The content words on enough pages, and the noun groups that are groups on enough pages.
    std::vector<quint64> candidateKeys()
    {
        std::vector<quint64> keys;
        for (qint32 id = 0; id < qint32(m_lemmas.size()); ++id) {
            if (m_pagesOfContent[size_t(id)] >= m_minPages)
                keys.push_back(keyOf(&id, 1));
        }
        QHash<quint64, int> groupPages;
        for (qint32 p = 0; p < qint32(m_pages.size()); ++p) {
            QSet<quint64> onPage;
            for (const NounGroup &group : m_pages[p]->groups) {
                if (const quint64 key = groupKey(m_tokens[size_t(p)], group))
                    onPage.insert(key);
            }
            for (const quint64 key : std::as_const(onPage))
                ++groupPages[key];
        }
        for (auto it = groupPages.cbegin(); it != groupPages.cend(); ++it) {
            if (it.value() >= m_minPages) {
                keys.push_back(it.key());
                m_groupKeys.insert(it.key());
            }
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    }

    // How often each candidate's lemmas stand in a row on each page, joined by
    // spaces only, not overlapping: as a line of the word list is counted (see phraseCount()).
    QHash<quint64, PageCounts> countAll(const std::vector<quint64> &keys) const
    {
        QHash<quint64, PageCounts> counts;
        std::vector<bool> isWord(size_t(m_lemmas.size()), false);
        std::vector<bool> startsGroup(size_t(m_lemmas.size()), false);
        QHash<quint64, size_t> groupEnd; // of each group, where its last occurrence counted ends
        for (const quint64 key : keys) {
            if (wordsOf(key) == 1) {
                isWord[size_t(idAt(key, 0))] = true;
            } else {
                groupEnd.insert(key, 0);
                startsGroup[size_t(idAt(key, 0))] = true;
            }
        }
        std::vector<qint32> wordCount(size_t(m_lemmas.size()), 0);
        for (qint32 p = 0; p < qint32(m_pages.size()); ++p) {
            const Tokens &tokens = m_tokens[size_t(p)];
            const std::vector<bool> &parted = m_parted[size_t(p)];
            QHash<quint64, qint32> groupCount;
            for (auto it = groupEnd.begin(); it != groupEnd.end(); ++it)
                it.value() = 0;
            for (size_t at = 0; at < tokens.size(); ++at) {
                if (tokens[at] < 0)
                    continue;
                if (isWord[size_t(tokens[at])])
                    ++wordCount[size_t(tokens[at])];
                if (!startsGroup[size_t(tokens[at])])
                    continue;
                for (int words = 2; words <= longestPhrase && at + size_t(words) <= tokens.size(); ++words) {
                    if (tokens[at + size_t(words) - 1] < 0 || parted[at + size_t(words) - 1])
                        break;
                    const quint64 key = keyOf(&tokens[at], words);
                    const auto end = groupEnd.find(key);
                    if (end != groupEnd.end() && at >= *end) {
                        ++groupCount[key];
                        *end = at + size_t(words);
                    }
                }
            }
            for (const qint32 id : tokens) {
                if (id >= 0 && wordCount[size_t(id)] > 0) {
                    counts[keyOf(&id, 1)].push_back({p, wordCount[size_t(id)]});
                    wordCount[size_t(id)] = 0;
                }
            }
            for (auto it = groupCount.cbegin(); it != groupCount.cend(); ++it)
                counts[it.key()].push_back({p, it.value()});
        }
        return counts;
    }

    Term termOf(quint64 key, const PageCounts &counts)
    {
        Term term;
        for (int w = 0; w < wordsOf(key); ++w)
            term.lemmas << m_lemmas[idAt(key, w)];
        term.term = term.lemmas.join(u' ');
        term.pages = int(counts.size());
        QList<double> densities;
        for (const auto &[page, count] : counts)
            densities << 1000.0 * count / double(m_pages[page]->characters);
        term.per1000 = median(densities);
        double specificity = 0;
        for (int w = 0; w < wordsOf(key); ++w) {
            const qint32 id = idAt(key, w);
            specificity += std::log(m_lemmaCount[size_t(id)] / m_pageWords) - backgroundLogShare(id);
        }
        term.specificity = specificity / wordsOf(key);
        return term;
    }

    // The log of a lemma's share of ordinary Russian text; 0 without the lemma frequencies.
    double backgroundLogShare(qint32 id)
    {
        if (!hasFrequencies())
            return 0;
        const Morphology *morphology = m_analysis.morphology;
        double &share = m_backgroundLogShare[size_t(id)];
        if (std::isnan(share)) {
            const double words = morphology->countedWords() + double(morphology->countedLemmas());
            share = std::log((morphology->lemmaCount(m_lemmas[id]) + 1) / words);
        }
        return share;
    }

    bool hasFrequencies() const { return m_analysis.morphology && m_analysis.morphology->countedWords() > 0; }

    // Leaves out the word list's lines, the query's and the keys' words and
    // phrases, the everyday words, a word that stands only in one group, and a
    // group on fewer pages than a shorter group it holds.
    void keepTerms(QList<Candidate> &candidates) const
    {
        QMultiHash<qint32, quint64> groupsOfWord;
        for (const Candidate &candidate : std::as_const(candidates)) {
            for (int w = 0; wordsOf(candidate.key) > 1 && w < wordsOf(candidate.key); ++w)
                groupsOfWord.insert(idAt(candidate.key, w), candidate.key);
        }
        QList<Candidate> suggested;
        for (const Candidate &candidate : std::as_const(candidates)) {
            const Term &term = candidate.term;
            const bool everyday = hasFrequencies() && term.specificity <= leastSpecificity;
            const bool ofQuery = std::all_of(term.lemmas.cbegin(), term.lemmas.cend(),
                                             [&](const QString &lemma) { return m_queryLemmas.contains(lemma); });
            if (!everyday && !ofQuery && !m_listed.contains(term.lemmas.join(u' '))
                && !heldByGroup(candidate.key, groupsOfWord))
                suggested << candidate;
        }
        // A group of 3 against the groups of 2 suggested beside it.
        QHash<quint64, const Term *> byKey;
        for (const Candidate &candidate : std::as_const(suggested))
            byKey.insert(candidate.key, &candidate.term);
        candidates.clear();
        for (const Candidate &candidate : std::as_const(suggested)) {
            if (!shorterGroupOnMorePages(candidate.key, byKey))
                candidates << candidate;
        }
    }

    // A word that stands, on every page, only inside one group: "пена" of "монтажная пена".
    bool heldByGroup(quint64 key, const QMultiHash<qint32, quint64> &groupsOfWord) const
    {
        if (wordsOf(key) > 1)
            return false;
        const PageCounts &counts = m_countsOf[key];
        for (auto it = groupsOfWord.constFind(idAt(key, 0)); it != groupsOfWord.cend() && it.key() == idAt(key, 0);
             ++it) {
            if (m_countsOf[*it] == counts)
                return true;
        }
        return false;
    }

    bool shorterGroupOnMorePages(quint64 key, const QHash<quint64, const Term *> &terms) const
    {
        const int words = wordsOf(key);
        if (words < 3)
            return false;
        for (int at = 0; at < 2; ++at) {
            const qint32 ids[2] = {idAt(key, at), idAt(key, at + 1)};
            const quint64 inner = keyOf(ids, 2);
            const auto shorter = terms.constFind(inner);
            if (shorter != terms.cend() && m_groupKeys.contains(inner) && (*shorter)->pages > terms.value(key)->pages)
                return true;
        }
        return false;
    }

    // A group is named in its dictionary form, from the way the pages write it most often.
    void nameGroups(QList<Candidate> &candidates) const
    {
        QHash<quint64, qsizetype> groupIndex;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (wordsOf(candidates[i].key) > 1)
                groupIndex.insert(candidates[i].key, i);
        }
        // Of each group, its written forms (lower case) and the head each was read with.
        std::vector<QHash<QString, std::pair<int, int>>> forms(size_t(candidates.size()));
        for (qint32 p = 0; p < qint32(m_pages.size()); ++p) {
            for (const NounGroup &group : m_pages[p]->groups) {
                const auto found = groupIndex.constFind(groupKey(m_tokens[size_t(p)], group));
                if (found == groupIndex.constEnd())
                    continue;
                QStringList written;
                for (int w = 0; w < group.words; ++w)
                    written << m_pages[p]->text[group.start + w].written.toLower();
                auto &form = forms[size_t(*found)][written.join(u' ')];
                ++form.first;
                form.second = group.head;
            }
        }
        for (auto it = groupIndex.cbegin(); it != groupIndex.cend(); ++it) {
            QString best;
            std::pair<int, int> bestUse{0, 0};
            const auto &counts = forms[size_t(it.value())];
            for (auto form = counts.cbegin(); form != counts.cend(); ++form) {
                if (form.value().first > bestUse.first || (form.value().first == bestUse.first && form.key() < best)) {
                    best = form.key();
                    bestUse = form.value();
                }
            }
            Term &term = candidates[it.value()].term;
            if (!best.isEmpty())
                term.term = dictionaryForm(best.split(u' '), bestUse.second, term.lemmas);
        }
    }

    // "москитной сеткой" as "москитная сетка": the head noun by its lemma, the
    // modifiers before it agreeing with it in the nominative, the genitive after it as written.
    QString dictionaryForm(QStringList words, int head, const QStringList &lemmas) const
    {
        const Morphology *morphology = m_analysis.morphology;
        if (!morphology)
            return words.join(u' ');
        const auto readingOf = [&](const QString &word, const QString &lemma, bool noun) {
            for (const Reading &reading : morphology->readings(word)) {
                const QByteArrayView part = partOfSpeech(reading.tag);
                if (reading.lemma == lemma && (noun ? part == "NOUN" : part == "ADJF" || part == "PRTF"))
                    return reading.tag;
            }
            return QByteArray();
        };
        const QByteArray headTag = readingOf(words[head], lemmas[head], true);
        quint32 agreement = Morphology::Nomn | Morphology::Plur;
        if (!headTag.isEmpty()
            && morphology->formOf(words[head], headTag, Morphology::Nomn | Morphology::Sing) == lemmas[head]) {
            agreement = Morphology::Nomn | Morphology::Sing
                        | (headTag.contains("femn")   ? Morphology::Femn
                           : headTag.contains("neut") ? Morphology::Neut
                                                      : Morphology::Masc);
        }
        for (int w = 0; w < head; ++w) {
            const QByteArray tag = readingOf(words[w], lemmas[w], false);
            const QString agreeing =
                tag.isEmpty() ? QString()
                              : morphology->formOf(words[w], tag, agreement, Morphology::Prts | Morphology::Adjs);
            if (!agreeing.isEmpty())
                words[w] = agreeing;
        }
        words[head] = lemmas[head];
        return words.join(u' ');
    }

    // On how many pages each term stands in the title, in the h1 and in an h2 or h3 of the main text.
    void countZones(QList<Candidate> &candidates) const
    {
        QHash<quint64, qsizetype> termIndex;
        for (qsizetype i = 0; i < candidates.size(); ++i)
            termIndex.insert(candidates[i].key, i);
        for (const PageFigures *page : std::as_const(m_pages)) {
            for (qsizetype index : termsIn(page->headingLemmas, termIndex))
                ++candidates[index].term.inHeadings;
            for (qsizetype index : termsIn({page->titleWords}, termIndex))
                ++candidates[index].term.inTitle;
            for (qsizetype index : termsIn({page->h1Words}, termIndex))
                ++candidates[index].term.inH1;
        }
    }

    // The terms that stand in any of the lines, each once.
    QSet<qsizetype> termsIn(const QList<QStringList> &lines, const QHash<quint64, qsizetype> &termIndex) const
    {
        QSet<qsizetype> found;
        for (const QStringList &line : lines) {
            std::vector<qint32> ids;
            for (const QString &lemma : line)
                ids.push_back(m_ids.value(lemma, -1));
            for (size_t at = 0; at < ids.size(); ++at) {
                for (int words = 1; words <= longestPhrase && at + size_t(words) <= ids.size(); ++words) {
                    if (ids[at + size_t(words) - 1] < 0)
                        break;
                    const auto index = termIndex.constFind(keyOf(ids.data() + at, words));
                    if (index != termIndex.constEnd())
                        found.insert(*index);
                }
            }
        }
        return found;
    }

    const CompetitorAnalysis &m_analysis;
    QList<const PageFigures *> m_pages; // the pages that count
    double m_pageWords = 0;             // their words
    int m_minPages = 2;
    QSet<QString> m_listed;      // the word list's lines, as lemmas joined by spaces
    QSet<QString> m_queryLemmas; // the lemmas of the query's and the keys' words
    QHash<QString, qint32> m_ids;
    QStringList m_lemmas;
    std::vector<double> m_backgroundLogShare; // of each lemma, once looked up; NaN before
    std::vector<double> m_lemmaCount;         // of each lemma, on the pages that count
    std::vector<int> m_pagesOfContent;        // pages where it stands as a content word
    std::vector<qint32> m_lastPageOfContent;
    std::vector<Tokens> m_tokens;            // of each page that counts
    std::vector<std::vector<bool>> m_parted; // of each word: parted from the one before
    QSet<quint64> m_groupKeys;               // the candidates that are noun groups
    QHash<quint64, PageCounts> m_countsOf;
};

LabelSummary labelSummary(const CompetitorAnalysis &analysis, QString PageFigures::*label,
                          QStringList PageFigures::*lemmas)
{
    LabelSummary summary;
    QList<qint64> lengths;
    QHash<QString, int> counts;
    QStringList order; // the lemmas in the order they first come
    for (const PageFigures &page : analysis.pages) {
        if (!page.used || (page.*label).isEmpty())
            continue;
        lengths << characterCount(page.*label);
        for (const QString &lemma : page.*lemmas) {
            if (counts[lemma]++ == 0)
                order << lemma;
        }
    }
    summary.pages = int(lengths.size());
    summary.median = roundHalfUp(median(lengths));
    for (const QString &lemma : std::as_const(order)) {
        if (2 * counts.value(lemma) >= summary.pages)
            summary.words << lemma;
    }
    std::stable_sort(summary.words.begin(), summary.words.end(),
                     [&](const QString &a, const QString &b) { return counts.value(a) > counts.value(b); });
    return summary;
}

} // namespace

QList<Term> topTerms(const CompetitorAnalysis &analysis, const QStringList &wordList, const QStringList &queryPhrases)
{
    return TermFinder(analysis, wordList, queryPhrases).find();
}

qint64 LabelSummary::shortest() const
{
    // Rounded down here and up in longest(), so rounding only widens the range: a median of 50
    // gives 42 to 58.
    return qint64(std::floor(0.85 * double(median)));
}

qint64 LabelSummary::longest() const
{
    return qint64(std::ceil(1.15 * double(median)));
}

PagesLabels pagesLabels(const CompetitorAnalysis &analysis)
{
    return {labelSummary(analysis, &PageFigures::title, &PageFigures::titleLemmas),
            labelSummary(analysis, &PageFigures::description, &PageFigures::descriptionLemmas)};
}

qint64 characterCount(const QString &text)
{
    // QString counts UTF-16 units, and a character outside the basic plane takes two. Leaving out
    // the low surrogates counts each such pair once, so a text of four letters and one emoji has 6
    // units but 5 characters.
    return text.size() - std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isLowSurrogate(); });
}
