/*
 * Finds the words and short phrases that competitor pages have in common, and sums up the lengths
 * and usual words of their titles and descriptions. TermFinder turns every lemma into a number and
 * every phrase into one integer key, so counting is a matter of sorting and merging integers.
 * find() runs its steps in a fixed order: number the words, count the candidates on each page,
 * keep those on enough pages, drop phrases that add nothing, sort. Until phrases are dropped, the
 * term list, m_keys and m_pageSets share one index, so nothing may reorder or filter one of them
 * alone. The label summaries are separate and need only the page figures.
 */
#include "query/terms.h"

#include "morphology/morphology.h"
#include "oncores.h"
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

// The id is -1 when the lemma got no number. A token that is `parted` cannot continue a phrase
// from the word before it, but may begin one.
struct Token {
    qint32 id;
    bool content;
    bool parted;
};

// One occurrence count of a candidate on one page.
struct Occurrence {
    quint64 key;
    qint32 page; // index into the pages with text
    qint32 count;
    // Candidate first, then page: equal keys stand together as one range with its pages ascending,
    // which candidates() and markAbsorbed() rely on.
    bool operator<(const Occurrence &other) const { return key != other.key ? key < other.key : page < other.page; }
};

// Serves one find() only, because counts and tokens pile up in the members. It keeps a reference
// to the analysis and pointers to its pages, so the analysis must outlive it unchanged.
class TermFinder {
public:
    TermFinder(const CompetitorAnalysis &analysis, const QStringList &wordList) : m_analysis(analysis)
    {
        for (const PageFigures &page : analysis.pages) {
            if (page.hasText())
                m_pages << &page;
        }
        // A third of the pages with text, rounded up, but at least two: 10 pages need 4, 7 need 3,
        // and 5 or fewer need 2.
        m_minPages = std::max(2, int((m_pages.size() + 2) / 3));
        // The word list is reduced to lemmas in the form candidates() builds, so a listed line
        // excludes its term whatever word forms it was written in.
        for (const QString &line : wordList)
            m_listed.insert(lineLemmas(analysis, line).join(u' '));
    }

    QList<Term> find()
    {
        // A term has to be shared, so a single page with text can give none.
        if (m_pages.size() < 2)
            return {};
        readTokens();
        countPhrases();
        QList<Term> terms = candidates();
        // Must come before the sort: it finds each term's key and pages by position, and sorting
        // would break that match.
        leaveOutPhrasesOfSuggestedWords(terms);
        // Terms on more pages come first, then the more specific ones; the name settles what is
        // left, so the order does not depend on hashing.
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
    // Gives a lemma its number at first sight and adds a slot to each vector indexed by lemma.
    // They must grow together, as the number is used unchecked as an index into all of them.
    qint32 idOf(const QString &lemma)
    {
        const auto found = m_ids.constFind(lemma);
        if (found != m_ids.constEnd())
            return *found;
        // Keeps the number plus one within the 21 bits of its place in a key. Lemmas beyond that
        // get -1 and take no part in terms.
        if (m_lemmas.size() >= lemmaLimit)
            return -1;
        m_lemmas << lemma;
        m_backgroundLogShare.push_back(std::numeric_limits<double>::quiet_NaN());
        m_lemmaCount.push_back(0);
        m_contentLemma.push_back(false);
        m_pagesOfLemma.push_back(0);
        m_lastPageOfLemma.push_back(-1);
        return *m_ids.insert(lemma, qint32(m_lemmas.size() - 1));
    }

    // Each page's words by lemma number, and on how many pages each content lemma stands.
    void readTokens()
    {
        m_tokens.resize(size_t(m_pages.size()));
        for (qint32 p = 0; p < qint32(m_pages.size()); ++p) {
            std::vector<Token> &tokens = m_tokens[size_t(p)];
            tokens.reserve(size_t(m_pages[p]->text.size()));
            for (const PageWord &word : m_pages[p]->text) {
                const qint32 id = idOf(word.lemma);
                // A word without a number is never content, which keeps canBound() from using -1
                // as an index.
                tokens.push_back({id, word.content && id >= 0, word.parted});
                if (id >= 0)
                    ++m_lemmaCount[size_t(id)];
                if (!tokens.back().content)
                    continue;
                m_contentLemma[size_t(id)] = true;
                // Remembering the last page counts each page once without a set: a lemma standing
                // three times on page 0 raises its page count by one. It works because the pages
                // are read one after another.
                if (m_lastPageOfLemma[size_t(id)] != p) {
                    m_lastPageOfLemma[size_t(id)] = p;
                    ++m_pagesOfLemma[size_t(id)];
                }
            }
        }
    }

    // A content word on enough pages: only such a word may begin or end a kept term.
    bool canBound(const Token &token) const { return token.content && m_pagesOfLemma[size_t(token.id)] >= m_minPages; }

    // The candidate beginning at a word that has `words` words, as a key; 0 when there is none.
    quint64 candidateAt(const std::vector<Token> &tokens, size_t at, int words) const
    {
        const size_t last = at + size_t(words) - 1;
        // The ends are checked first. Words in the middle need not be content, so a preposition
        // may stand inside a phrase but not at its edge.
        if (last >= tokens.size() || !canBound(tokens[at]) || !canBound(tokens[last]))
            return 0;
        qint32 ids[longestPhrase];
        for (int i = 0; i < words; ++i) {
            const Token &token = tokens[at + size_t(i)];
            // A parting before the first word does no harm, but one further in means the words do
            // not follow each other directly.
            if ((i > 0 && token.parted) || token.id < 0)
                return 0;
            ids[i] = token.id;
        }
        if (words > 1 && ids[0] == ids[words - 1])
            return 0; // "окна и окна" is no phrase
        return keyOf(ids, words);
    }

    // The candidates' counts on one page, sorted by candidate: the words
    // (their keys are the smallest) counted by lemma, the phrases sorted.
    std::vector<Occurrence> countOnPage(qint32 page) const
    {
        const std::vector<Token> &tokens = m_tokens[size_t(page)];
        QHash<qint32, qint32> wordCounts;
        std::vector<quint64> keys;
        for (size_t at = 0; at < tokens.size(); ++at) {
            // No candidate can begin here, so the longer lengths need not be tried either.
            if (!canBound(tokens[at]))
                continue;
            ++wordCounts[tokens[at].id];
            for (int words = 2; words <= longestPhrase; ++words) {
                if (const quint64 key = candidateAt(tokens, at, words))
                    keys.push_back(key);
            }
        }
        std::vector<Occurrence> counts;
        for (auto it = wordCounts.cbegin(); it != wordCounts.cend(); ++it)
            counts.push_back({keyOf(&it.key(), 1), page, it.value()});
        // The words are sorted before the phrases are added. As their keys are smaller than those
        // of phrases, the whole result is then in order, as the merge in countPhrases() requires.
        std::sort(counts.begin(), counts.end());
        std::sort(keys.begin(), keys.end());
        for (size_t i = 0; i < keys.size();) {
            size_t end = i;
            while (end < keys.size() && keys[end] == keys[i])
                ++end;
            // The length of a run of equal keys is the count: the same key three times in a row
            // becomes one occurrence with count 3.
            counts.push_back({keys[i], page, qint32(end - i)});
            i = end;
        }
        return counts;
    }

    // The candidates' counts on every page (counted on the machine's cores),
    // sorted by candidate, then page: the pages' sorted runs merged.
    void countPhrases()
    {
        const QList<std::vector<Occurrence>> pages = onCores<std::vector<Occurrence>>(
            m_pages.size(), [this](qsizetype page) { return countOnPage(qint32(page)); });
        for (const std::vector<Occurrence> &counts : pages) {
            // insert() returns where the new run begins, valid even if the vector was moved to
            // grow. Everything before it is already sorted, so merging the two parts is enough.
            const auto middle = m_occurrences.insert(m_occurrences.end(), counts.begin(), counts.end());
            std::inplace_merge(m_occurrences.begin(), middle, m_occurrences.end());
        }
    }

    // The candidates on enough pages, but those a longer one holds wherever
    // they stand and those of the word list.
    QList<Term> candidates()
    {
        double pageWords = 0;
        for (const PageFigures *page : std::as_const(m_pages))
            pageWords += double(page->words);
        std::vector<std::pair<size_t, size_t>> onEnoughPages; // ranges of m_occurrences
        QHash<quint64, size_t> candidateOf;
        for (size_t i = 0; i < m_occurrences.size();) {
            size_t end = i;
            while (end < m_occurrences.size() && m_occurrences[end].key == m_occurrences[i].key)
                ++end;
            // Each page gives at most one occurrence per key, so the length of the range is the
            // number of pages.
            if (end - i >= size_t(m_minPages)) {
                candidateOf.insert(m_occurrences[i].key, onEnoughPages.size());
                onEnoughPages.push_back({i, end});
            }
            i = end;
        }
        // All marks are set before the first term is built: phrases come after their words in key
        // order, so a word could otherwise be taken before the phrase that absorbs it is seen.
        std::vector<bool> absorbed(onEnoughPages.size(), false);
        for (const auto &[from, to] : onEnoughPages)
            markAbsorbed(from, to, candidateOf, onEnoughPages, absorbed);
        QList<Term> terms;
        for (size_t c = 0; c < onEnoughPages.size(); ++c) {
            const auto [from, to] = onEnoughPages[c];
            if (absorbed[c])
                continue;
            Term term = termOf(from, to, pageWords);
            // A listed phrase is skipped only here, after it has absorbed, so the shorter
            // candidates it covers stay out as well.
            if (m_listed.contains(term.lemmas.join(u' ')))
                continue;
            // Key and page set are added exactly when a term is, which keeps the three lists in
            // step for the naming, the heading counts and the last filter.
            m_keys.push_back(m_occurrences[from].key);
            m_pageSets.push_back({});
            for (size_t k = from; k < to; ++k)
                m_pageSets.back().push_back(m_occurrences[k].page);
            terms << term;
        }
        nameByWrittenForms(terms);
        countHeadings(terms);
        return terms;
    }

    // The shorter candidates inside this phrase that stand on the same pages
    // the same number of times: they never stand without it.
    void markAbsorbed(size_t from, size_t to, const QHash<quint64, size_t> &candidateOf,
                      const std::vector<std::pair<size_t, size_t>> &ranges, std::vector<bool> &absorbed) const
    {
        const quint64 key = m_occurrences[from].key;
        const int words = wordsOf(key);
        // Tries every shorter stretch: for three words a b c these are a, b, c, then a b and b c.
        // A stretch that was no candidate, such as a preposition in the middle, is not in the hash
        // and is passed over.
        for (int length = 1; length < words; ++length) {
            for (int at = 0; at + length <= words; ++at) {
                qint32 ids[longestPhrase];
                for (int w = 0; w < length; ++w)
                    ids[w] = idAt(key, at + w);
                const auto inner = candidateOf.constFind(keyOf(ids, length));
                if (inner == candidateOf.constEnd())
                    continue;
                const auto [innerFrom, innerTo] = ranges[*inner];
                // Comparing position by position works because both ranges are ordered by page.
                // One extra use of the inner word on one page makes the counts differ, and it
                // survives as a term of its own.
                const bool sameUse =
                    innerTo - innerFrom == to - from
                    && std::equal(m_occurrences.begin() + qsizetype(from), m_occurrences.begin() + qsizetype(to),
                                  m_occurrences.begin() + qsizetype(innerFrom),
                                  [](const Occurrence &a, const Occurrence &b) {
                                      return a.page == b.page && a.count == b.count;
                                  });
                if (sameUse)
                    absorbed[*inner] = true;
            }
        }
    }

    // Uses only the pages where the term stands, so per1000 is the usual density among pages that
    // use it, not an average over all. With 3 uses in 6000 characters a page gives 1000 * 3 / 6000
    // = 0.5.
    Term termOf(size_t from, size_t to, double pageWords)
    {
        Term term;
        const quint64 key = m_occurrences[from].key;
        for (int w = 0; w < wordsOf(key); ++w)
            term.lemmas << m_lemmas[idAt(key, w)];
        term.term = term.lemmas.join(u' ');
        term.pages = int(to - from);
        QList<double> densities;
        for (size_t k = from; k < to; ++k) {
            const Occurrence &occurrence = m_occurrences[k];
            densities << 1000.0 * occurrence.count / double(m_pages[occurrence.page]->characters);
        }
        term.per1000 = median(densities);
        double specificity = 0;
        int contentWords = 0;
        for (int w = 0; w < wordsOf(key); ++w) {
            const qint32 id = idAt(key, w);
            if (m_contentLemma[size_t(id)]) {
                // The log of how much more often the lemma comes on these pages than in ordinary
                // text: a share of 0.002 against 0.0001 gives ln 20, about 3. Below zero it is
                // rarer here.
                specificity += std::log(m_lemmaCount[size_t(id)] / pageWords) - backgroundLogShare(id);
                ++contentWords;
            }
        }
        // A mean, so longer phrases gain nothing by length alone. It cannot divide by zero, since
        // a candidate begins and ends with a content word.
        term.specificity = specificity / contentWords;
        return term;
    }

    // The log of a lemma's share of ordinary Russian text; 0 without the lemma frequencies.
    double backgroundLogShare(qint32 id)
    {
        const Morphology *morphology = m_analysis.morphology;
        if (!morphology || morphology->countedWords() <= 0)
            return 0;
        // A reference into the cache: the value computed below is stored for the next term with
        // this lemma. No lemma is added after readTokens(), so the vector does not move meanwhile.
        double &share = m_backgroundLogShare[size_t(id)];
        if (std::isnan(share)) {
            const double words = morphology->countedWords() + double(morphology->countedLemmas());
            // One is added to every lemma's count, and the number of lemmas to the total, so that
            // a lemma the frequencies do not know gets a small share instead of the log of zero.
            share = std::log((morphology->lemmaCount(m_lemmas[id]) + 1) / words);
        }
        return share;
    }

    // A phrase is named by the way the pages write it most often (lower case; a tie: the first alphabetically).
    void nameByWrittenForms(QList<Term> &terms) const
    {
        QHash<quint64, qsizetype> phraseIndex;
        for (size_t i = 0; i < m_keys.size(); ++i) {
            // Single words are left out and keep their lemma as the name.
            if (wordsOf(m_keys[i]) > 1)
                phraseIndex.insert(m_keys[i], qsizetype(i));
        }
        if (phraseIndex.isEmpty())
            return;
        // A quick filter: most positions can be passed over without building keys, as no kept
        // phrase begins with their lemma.
        std::vector<bool> beginsPhrase(size_t(m_lemmas.size()), false);
        for (auto it = phraseIndex.cbegin(); it != phraseIndex.cend(); ++it)
            beginsPhrase[size_t(idAt(it.key(), 0))] = true;
        std::vector<QHash<QString, int>> forms(m_keys.size());
        for (qint32 p = 0; p < qint32(m_pages.size()); ++p) {
            const std::vector<Token> &tokens = m_tokens[size_t(p)];
            for (size_t at = 0; at < tokens.size(); ++at) {
                if (tokens[at].id < 0 || !beginsPhrase[size_t(tokens[at].id)])
                    continue;
                for (int words = 2; words <= longestPhrase; ++words) {
                    // candidateAt() returns 0 where there is no candidate. No stored key is 0, so
                    // the lookup then finds nothing.
                    const auto found = phraseIndex.constFind(candidateAt(tokens, at, words));
                    if (found == phraseIndex.constEnd())
                        continue;
                    QString written = m_pages[p]->text[qsizetype(at)].written;
                    for (int w = 1; w < words; ++w)
                        written += u' ' + m_pages[p]->text[qsizetype(at) + w].written;
                    ++forms[size_t(*found)][std::move(written).toLower()];
                }
            }
        }
        for (auto it = phraseIndex.cbegin(); it != phraseIndex.cend(); ++it) {
            const QHash<QString, int> &counts = forms[size_t(it.value())];
            QString best;
            int bestCount = 0;
            for (auto form = counts.cbegin(); form != counts.cend(); ++form) {
                // The alphabetical tie-break is needed for a steady result, because the hash gives
                // the forms in no fixed order.
                if (form.value() > bestCount || (form.value() == bestCount && form.key() < best)) {
                    best = form.key();
                    bestCount = form.value();
                }
            }
            if (!best.isEmpty())
                terms[it.value()].term = best;
        }
    }

    // On how many pages each term stands in an h2 or h3 of the main text.
    void countHeadings(QList<Term> &terms) const
    {
        QHash<quint64, qsizetype> termIndex;
        for (size_t i = 0; i < m_keys.size(); ++i)
            termIndex.insert(m_keys[i], qsizetype(i));
        for (const PageFigures *page : std::as_const(m_pages)) {
            // A set per page, so a term in several headings of one page raises inHeadings by one
            // only.
            QSet<qsizetype> found;
            for (const QStringList &heading : page->headingLemmas) {
                std::vector<qint32> ids;
                // A lemma that never stands in the pages' texts has no number and becomes -1.
                for (const QString &lemma : heading)
                    ids.push_back(m_ids.value(lemma, -1));
                for (size_t at = 0; at < ids.size(); ++at) {
                    for (int words = 1; words <= longestPhrase && at + size_t(words) <= ids.size(); ++words) {
                        // Every longer phrase from the same start would hold the missing lemma
                        // too, so the inner loop ends instead of going on to the next length.
                        if (std::find(ids.begin() + qsizetype(at), ids.begin() + qsizetype(at) + words, -1)
                            != ids.begin() + qsizetype(at) + words)
                            break;
                        const auto index = termIndex.constFind(keyOf(ids.data() + at, words));
                        if (index != termIndex.constEnd())
                            found.insert(*index);
                    }
                }
            }
            for (const qsizetype index : std::as_const(found))
                ++terms[index].inHeadings;
        }
    }

    // Unlike absorption, this drops the longer term and ignores the counts. If "пластиковый" and
    // "окно" are both suggested on pages {0, 2, 5} and their phrase stands on the same three, it
    // goes; if "окно" also stands on page 3, the sets differ and the phrase stays.
    void leaveOutPhrasesOfSuggestedWords(QList<Term> &terms) const
    {
        QHash<qint32, size_t> suggestedWord; // lemma number -> its term
        for (size_t i = 0; i < m_keys.size(); ++i) {
            if (wordsOf(m_keys[i]) == 1)
                suggestedWord.insert(idAt(m_keys[i], 0), i);
        }
        QList<Term> kept;
        for (size_t i = 0; i < m_keys.size(); ++i) {
            if (!saysNothingMore(i, suggestedWord))
                kept << terms[qsizetype(i)];
        }
        terms = kept;
    }

    // A phrase each of whose content words is suggested on its own on the same pages.
    bool saysNothingMore(size_t phrase, const QHash<qint32, size_t> &suggestedWord) const
    {
        const int words = wordsOf(m_keys[phrase]);
        if (words == 1)
            return false;
        for (int w = 0; w < words; ++w) {
            const qint32 id = idAt(m_keys[phrase], w);
            // A word that is never content, such as a preposition, cannot be suggested alone and
            // must not save the phrase.
            if (!m_contentLemma[size_t(id)])
                continue;
            const auto word = suggestedWord.constFind(id);
            // Page sets are filled in ascending page order, so comparing the vectors compares the
            // sets. A content word that was absorbed or is on the word list is not suggested, and
            // its phrase is kept.
            if (word == suggestedWord.constEnd() || m_pageSets[*word] != m_pageSets[phrase])
                return false;
        }
        return true;
    }

    const CompetitorAnalysis &m_analysis;
    QList<const PageFigures *> m_pages; // the pages with text
    int m_minPages = 2;
    QSet<QString> m_listed; // the word list's lines, as lemmas joined by spaces
    QHash<QString, qint32> m_ids;
    QStringList m_lemmas;
    std::vector<double> m_backgroundLogShare; // of each lemma, once looked up; NaN before
    std::vector<double> m_lemmaCount;         // of each lemma, on the pages with text
    std::vector<bool> m_contentLemma;         // a content word somewhere
    std::vector<int> m_pagesOfLemma;          // pages where it stands as a content word
    std::vector<qint32> m_lastPageOfLemma;
    std::vector<std::vector<Token>> m_tokens; // a page's words
    std::vector<Occurrence> m_occurrences;
    // The kept candidates, in the order of their keys: each one's key and pages.
    std::vector<quint64> m_keys;
    std::vector<std::vector<qint32>> m_pageSets;
};

// The member pointers let one function serve titles and descriptions. Pages without the label
// count neither in the lengths nor in the number that a word's share is measured against.
LabelSummary labelSummary(const CompetitorAnalysis &analysis, QString PageFigures::*label,
                          QStringList PageFigures::*lemmas)
{
    LabelSummary summary;
    QList<qint64> lengths;
    QHash<QString, int> counts;
    QStringList order; // the lemmas in the order they first come
    for (const PageFigures &page : analysis.pages) {
        if ((page.*label).isEmpty())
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
        // At least half of the pages that have the label: 2 of 4, but 3 of 5.
        if (2 * counts.value(lemma) >= summary.pages)
            summary.words << lemma;
    }
    // Stable, so words with equal counts stay in the order in which the pages first brought them.
    std::stable_sort(summary.words.begin(), summary.words.end(),
                     [&](const QString &a, const QString &b) { return counts.value(a) > counts.value(b); });
    return summary;
}

} // namespace

QList<Term> topTerms(const CompetitorAnalysis &analysis, const QStringList &wordList)
{
    return TermFinder(analysis, wordList).find();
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
