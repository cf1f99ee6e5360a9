#include "query/themes.h"

#include "shortestlists.h"

#include "morphology/morphology.h"
#include "query/analysis.h"
#include "text/textlist.h"
#include "text/words.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <map>
#include <optional>
#include <vector>

namespace {

// The words that make a heading a question when they come first.
const QSet<QString> questionLemmas{QStringLiteral("как"),     QStringLiteral("что"),    QStringLiteral("какой"),
                                   QStringLiteral("сколько"), QStringLiteral("почему"), QStringLiteral("зачем"),
                                   QStringLiteral("где"),     QStringLiteral("когда"),  QStringLiteral("чем")};

// Headings that share a set of content lemmas, whether they ask or not.
struct Unit {
    std::vector<int> lemmas; // lemma numbers, sorted
    QString key;             // the lemmas spelled out, sorted: the last of the fixed order
    std::vector<int> headings;
    int sites = 0;
};

class Grouping {
public:
    Grouping(const QList<SiteHeading> &headings, const Morphology &morphology, const ThemeWords &words)
        : m_headings(headings), m_morphology(morphology), m_contentWords(words.stopWords),
          m_furniture(words.furniture, morphology), m_places(placesOf(headings))
    {
        for (const SiteHeading &heading : headings)
            m_plain.push_back(plainHeading(heading.text));
        for (const QString &phrase : words.queryPhrases) {
            for (const QString &word : analyserWords(phrase))
                m_queryLemmas.insert(reading(word).first);
        }
    }

    HeadingThemes themes()
    {
        // Units by whether they ask and their lemma key.
        std::map<std::pair<bool, QString>, Unit> units;
        QSet<std::pair<QString, QString>> seen; // a page listed twice in the results counts once
        for (int i = 0; i < m_headings.size(); ++i) {
            if (seen.contains({m_headings[i].site, m_headings[i].text}))
                continue;
            seen.insert({m_headings[i].site, m_headings[i].text});
            const QStringList words = analyserWords(m_headings[i].text);
            std::vector<int> lemmas = contentLemmas(words);
            if (lemmas.empty() || m_furniture.contains(m_headings[i].text))
                continue; // nothing to group by: an empty heading, only stop words, the page's furniture
            std::sort(lemmas.begin(), lemmas.end());
            lemmas.erase(std::unique(lemmas.begin(), lemmas.end()), lemmas.end());
            std::vector<int> beyondQuery;
            std::copy_if(lemmas.begin(), lemmas.end(), std::back_inserter(beyondQuery),
                         [&](int lemma) { return !m_queryLemmas.contains(lemma); });
            if (!beyondQuery.empty())
                lemmas = std::move(beyondQuery);
            QStringList spelled;
            for (const int lemma : lemmas)
                spelled << m_lemmaTexts[size_t(lemma)];
            spelled.sort();
            Unit &unit = units[{isQuestion(m_headings[i].text, words), spelled.join(u' ')}];
            unit.lemmas = std::move(lemmas);
            unit.key = spelled.join(u' ');
            unit.headings.push_back(i);
        }
        std::vector<Unit> themes, questions;
        for (auto &[kind, unit] : units) {
            unit.sites = sitesOf(unit.headings);
            (kind.first ? questions : themes).push_back(std::move(unit));
        }
        return {grouped(std::move(themes)), grouped(std::move(questions))};
    }

private:
    std::vector<int> contentLemmas(const QStringList &words)
    {
        std::vector<int> lemmas;
        for (const QString &word : words) {
            const auto &[number, read] = reading(word);
            if (m_contentWords.contains(word, read))
                lemmas.push_back(number);
        }
        return lemmas;
    }

    bool isQuestion(const QString &text, const QStringList &words)
    {
        if (text.trimmed().endsWith(u'?'))
            return true;
        if (words.isEmpty())
            return false;
        const QString first = lemmaSpelling(words[0]);
        if (words.size() > 1 && (first == u"можно" || first == u"нужно") && lemmaSpelling(words[1]) == u"ли")
            return true;
        return questionLemmas.contains(first) || questionLemmas.contains(reading(words[0]).second.lemma);
    }

    // A word's lemma number and how the dictionary reads it, read once per spelling.
    std::pair<int, WordReading> reading(const QString &word)
    {
        const auto known = m_readings.constFind(word);
        if (known != m_readings.constEnd())
            return *known;
        const WordReading read = readWord(m_morphology, word);
        auto number = m_lemmaNumbers.constFind(read.lemma);
        if (number == m_lemmaNumbers.constEnd()) {
            number = m_lemmaNumbers.insert(read.lemma, int(m_lemmaTexts.size()));
            m_lemmaTexts.push_back(read.lemma);
        }
        return *m_readings.insert(word, {*number, read});
    }

    int sitesOf(const std::vector<int> &headings) const
    {
        QSet<QString> sites;
        for (const int i : headings)
            sites.insert(m_headings[i].site);
        return int(sites.size());
    }

    // Each heading's place in its site's headings: (its index + ½) / their number.
    static std::vector<double> placesOf(const QList<SiteHeading> &headings)
    {
        QHash<QString, int> count, index;
        for (const SiteHeading &heading : headings)
            ++count[heading.site];
        std::vector<double> places;
        for (const SiteHeading &heading : headings)
            places.push_back((index[heading.site]++ + 0.5) / count.value(heading.site));
        return places;
    }

    // How much two sorted lemma sets relate, when one holds the other: their share of joint lemmas.
    static std::optional<double> relation(const std::vector<int> &a, const std::vector<int> &b)
    {
        std::vector<int> common;
        std::set_intersection(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(common));
        const auto shared = qsizetype(common.size());
        const auto larger = qsizetype(std::max(a.size(), b.size()));
        // A lone word names a short heading's theme, not that of every long one that mentions it.
        if (shared != qsizetype(std::min(a.size(), b.size())) || (shared == 1 && larger > 3))
            return std::nullopt;
        return double(shared) / double(qsizetype(a.size() + b.size()) - shared);
    }

    QList<Theme> grouped(std::vector<Unit> units) const
    {
        std::sort(units.begin(), units.end(), [](const Unit &a, const Unit &b) {
            if (a.sites != b.sites)
                return a.sites > b.sites;
            if (a.headings.size() != b.headings.size())
                return a.headings.size() > b.headings.size();
            return a.key < b.key;
        });
        std::vector<std::vector<int>> members;                      // each theme's units, its seed first
        std::vector<std::vector<int>> seedsOf(m_lemmaTexts.size()); // lemma -> themes whose seed has it
        std::vector<bool> seen;
        for (int u = 0; u < int(units.size()); ++u) {
            const std::vector<int> &lemmas = units[size_t(u)].lemmas;
            int best = -1;
            double bestShare = 0;
            for (const int theme : candidates(lemmas, seedsOf, seen)) {
                const std::optional<double> share = relation(lemmas, units[size_t(members[size_t(theme)][0])].lemmas);
                if (share && (*share > bestShare || (*share == bestShare && theme < best))) {
                    best = theme;
                    bestShare = *share;
                }
            }
            if (best >= 0) {
                members[size_t(best)].push_back(u);
                continue;
            }
            members.push_back({u});
            seen.push_back(false);
            for (const int lemma : lemmas)
                seedsOf[size_t(lemma)].push_back(int(members.size() - 1));
        }
        QList<Theme> themes;
        for (const std::vector<int> &theme : members)
            themes << themeOf(units, theme);
        std::stable_sort(themes.begin(), themes.end(), [](const Theme &a, const Theme &b) {
            if (a.sites != b.sites)
                return a.sites > b.sites;
            if (a.headings.size() != b.headings.size())
                return a.headings.size() > b.headings.size();
            return TextList::compare(a.label, b.label) < 0;
        });
        return themes;
    }

    // The themes a set may relate to: whose seed holds it or is held by
    // it, so shares a lemma with it. Such a seed stands in one of its lemmas' lists.
    static std::vector<int> candidates(const std::vector<int> &lemmas, const std::vector<std::vector<int>> &seedsOf,
                                       std::vector<bool> &seen)
    {
        std::vector<const std::vector<int> *> lists;
        for (const int lemma : lemmas)
            lists.push_back(&seedsOf[size_t(lemma)]);
        return groupsOfShortestLists(std::move(lists), qsizetype(lemmas.size()), seen);
    }

    Theme themeOf(const std::vector<Unit> &units, const std::vector<int> &members) const
    {
        std::vector<int> headings;
        for (const int u : members)
            headings.insert(headings.end(), units[size_t(u)].headings.begin(), units[size_t(u)].headings.end());
        std::sort(headings.begin(), headings.end());
        Theme theme;
        theme.sites = sitesOf(headings);
        // The label: the most frequent text, case, "ё" and punctuation aside
        // (written as it first stands); a tie: the shortest, then the first.
        struct Spelling {
            int count = 0;
            int first = -1;
        };
        QHash<QString, Spelling> spellings;
        QList<double> places;
        for (const int i : headings) {
            const QString &plain = m_plain[size_t(i)];
            theme.headings << SiteHeading{plain, m_headings[i].site};
            places << m_places[size_t(i)];
            Spelling &spelling = spellings[lemmaSpelling(analyserWords(plain).join(u' '))];
            ++spelling.count;
            if (spelling.first < 0)
                spelling.first = i;
        }
        theme.place = median(places);
        const auto length = [&](const Spelling &spelling) { return m_plain[size_t(spelling.first)].size(); };
        const Spelling label =
            *std::min_element(spellings.cbegin(), spellings.cend(), [&](const Spelling &a, const Spelling &b) {
                if (a.count != b.count)
                    return a.count > b.count;
                if (length(a) != length(b))
                    return length(a) < length(b);
                return a.first < b.first;
            });
        theme.label = m_plain[size_t(label.first)];
        return theme;
    }

    const QList<SiteHeading> &m_headings;
    const Morphology &m_morphology;
    const ContentWords m_contentWords;
    const Furniture m_furniture;
    const std::vector<double> m_places; // of each heading (see placesOf())
    std::vector<QString> m_plain;       // each heading's text as plainHeading() gives it
    QSet<int> m_queryLemmas;
    QHash<QString, std::pair<int, WordReading>> m_readings;
    QHash<QString, int> m_lemmaNumbers;
    std::vector<QString> m_lemmaTexts;
};

} // namespace

QList<SiteHeading> siteHeadings(const QStringList &lines, const QList<bool> &labelLines)
{
    QList<SiteHeading> headings;
    QString site;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (labelLines.value(i))
            site = lines[i];
        else
            headings.append({lines[i], site});
    }
    return headings;
}

HeadingThemes groupHeadings(const QList<SiteHeading> &headings, const Morphology &morphology, const ThemeWords &words)
{
    return Grouping(headings, morphology, words).themes();
}

QStringList themePlan(const HeadingThemes &themes, int fewestSites)
{
    QStringList plan;
    for (const QList<Theme> *list : {&themes.themes, &themes.questions}) {
        QList<Theme> inPlan;
        for (const Theme &theme : *list) {
            if (theme.sites >= fewestSites)
                inPlan << theme;
        }
        std::stable_sort(inPlan.begin(), inPlan.end(),
                         [](const Theme &a, const Theme &b) { return a.place < b.place; });
        for (const Theme &theme : std::as_const(inPlan))
            plan << theme.label;
    }
    return plan;
}

Furniture::Furniture(const QStringList &phrases, const Morphology &morphology) : m_morphology(morphology)
{
    for (const QString &phrase : phrases) {
        if (phrase.trimmed().startsWith(u'#'))
            continue;       // a line that says how the list is written
        QStringList lemmas; // as a heading's words are read: function words aside
        for (const QString &word : analyserWords(phrase)) {
            const WordReading reading = readWord(morphology, word);
            if (!reading.function)
                lemmas << reading.lemma;
        }
        if (!lemmas.isEmpty())
            m_phrases << lemmas;
    }
}

bool Furniture::contains(const QString &heading) const
{
    if (m_phrases.isEmpty())
        return false;
    QSet<QString> lemmas, covered;
    for (const QString &word : analyserWords(heading)) {
        const WordReading reading = readWord(m_morphology, word);
        const bool number = std::all_of(word.cbegin(), word.cend(), [](QChar c) { return c.isDigit(); });
        if (!number && !reading.function)
            lemmas.insert(reading.lemma);
    }
    for (const QStringList &phrase : m_phrases) {
        if (std::all_of(phrase.cbegin(), phrase.cend(), [&](const QString &lemma) { return lemmas.contains(lemma); }))
            covered.unite(QSet<QString>(phrase.cbegin(), phrase.cend()));
    }
    return !lemmas.isEmpty() && covered.contains(lemmas);
}

QString plainHeading(const QString &heading)
{
    // "4.", "4)", "1.2.", "IV.", "а)" and bullets or dashes before the text; punctuation after it.
    static const QRegularExpression before(
        QStringLiteral("^\\s*(?:\\d+(?:\\.\\d+)*[.)]|[IVXLC]+[.)]|[а-яa-z][)]|[•·▪►✓✔→*—–-])\\s*"));
    static const QRegularExpression after(QStringLiteral("[\\s.,;:!…—–-]+$"));
    QString text = heading.simplified();
    const QString cut = text.remove(before).remove(after);
    return cut.isEmpty() ? heading.simplified() : cut;
}
