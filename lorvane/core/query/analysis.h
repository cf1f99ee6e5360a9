#pragma once

#include "web/pages.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>

class Morphology;

// The competitor analysis: how long the pages of the top results are, and
// how often they use each word of the word list.

// What a word's readings offer a noun group ("монтажная пена", "ремонт
// пластиковых окон"): the forms it can stand in as a noun and as a modifier
// (a full adjective, a full participle or an ordinal; no pronoun's), each as
// agreement bits (see agreementBits()), and the lemmas of those readings.
struct WordGrammar {
    quint64 noun = 0;
    quint64 modifier = 0;
    QString nounLemma;        // of its likeliest noun reading
    QString modifierLemma;    // of its likeliest modifier reading
    bool verb = false;        // its likeliest reading is a verb's finite form or infinitive
    bool verbForm = false;    // its likeliest reading is any form of a verb (a verbal adverb, a participle)
    bool preposition = false; // its likeliest reading is a preposition
    // Worked out once a spelling, as groups are sought at every word: whether
    // each lemma is the word's first, and each one's hash.
    bool nounFirst = false, modifierFirst = false;
    size_t nounHash = 0, modifierHash = 0;
};

// The agreement bits of a tag: one for each case (nominative, genitive,
// dative, accusative, instrumental, prepositional; the second genitive and
// locative as the first), number and gender the form may be in. A plural,
// or a form without a gender, has the bits of every gender; no case, none.
quint64 agreementBits(const QByteArray &tag);
// The bits of the genitive forms.
extern const quint64 genitiveBits;

// How the analysis reads a word: its first lemma in the dictionary's
// spelling, whether its likeliest reading is a function word, and whether it
// says nothing a term could: a numeral in words ("пять"), a predicative
// ("можно"), an auxiliary or modal verb or adjective ("быть", "мочь", "должный").
struct WordReading {
    WordReading(QString lemma = QString(), bool function = false) : lemma(std::move(lemma)), function(function) {}
    QString lemma;
    bool function = false;
    bool auxiliary = false;
    WordGrammar grammar = {};
};
using WordReader = std::function<WordReading(const QString &word)>;
// How the dictionary reads a word so.
WordReading readWord(const Morphology &morphology, const QString &word);

// What makes a word a content word, one the terms and the themes are made
// of: no function word, no lone letter, no digit, neither its lemma nor its
// spelling one of the stop words.
class ContentWords {
public:
    explicit ContentWords(const QStringList &stopWords);
    bool contains(const QString &word, const WordReading &reading) const;

private:
    QSet<QString> m_stops;
};

// A word of a page's main text, in the order of the text: what the terms of
// the top pages are read from.
struct PageWord {
    QString lemma;
    QString written; // as the page writes it
    // May begin or end a term: no function word, number, lone letter or stop word.
    bool content = false;
    // Parted from the word before by more than white space: a sentence end
    // (".", "!", "?", "…", ";", a line end) or any other punctuation mark
    // (a comma, a colon, a dash, quotes, brackets). A phrase is words joined
    // by spaces only.
    bool parted = false;
};

// A noun group of a page's main text: 2 or 3 words in a row, joined by
// spaces only, of which one is the head noun; adjectives, participles or
// ordinals agreeing with it stand before it, a noun in the genitive (with
// its own modifier) after it: "москитная сетка", "профиль окна", "ремонт
// пластиковых окон". Its words count by the lemmas of those readings.
struct NounGroup {
    qint32 start = 0; // its first word in PageFigures::text
    qint32 words = 0;
    qint32 head = 0; // the head noun, from `start`
};

// What one page read gives the analysis.
struct PageFigures {
    QString url;
    qint64 characters = 0; // without spaces: every character that is not white space
    qint64 words = 0;      // as the analyser splits the main text (analyserWords)
    int h2 = 0;
    int h3 = 0;
    QHash<QString, int> lemmas;       // each word's first lemma (lower case, "ё" as "е"): how many words have it
    QList<PageWord> text;             // the main text's words
    QList<NounGroup> groups;          // the noun groups of `text`, by their first word; a longer one first
    QList<QStringList> headingLemmas; // the main text's h2 and h3 headings, each as its words' first lemmas
    // The page's own title, meta description and first h1; the content
    // lemmas of the title and the description, each once.
    QString title, description, h1;
    QStringList titleLemmas, descriptionLemmas;
    // The first lemmas of every word of the title and of the h1, in order: where a term stands.
    QStringList titleWords, h1Words;
    bool cut = false; // read up to a bound (see PageText::cut)
    int place = 0;    // its place in the results, from 1, whatever pages before it failed
    // Whether it counts in the figures, and why not (see choosePages()).
    bool used = true;
    QString reason;
    // A page read with no main text ("нет текста") counts for its headings
    // and labels only: it stays out of the sizes, the word use and the terms.
    bool hasText() const { return characters > 0; }
    // What the sizes, the word use and the terms are made of.
    bool counts() const { return used && hasText(); }
};

struct CompetitorAnalysis {
    QList<PageFigures> pages; // the pages read, in the order of the result list
    QStringList failures;     // "host: reason" for each page not read
    QString notDone;          // why there is no analysis, when there is none
    // The dictionary the pages were read with, which reads the word list's
    // phrases too; none: a phrase is read by its words' spelling.
    const Morphology *morphology = nullptr;
};

// The figures of a page from what it says, its words read by `read`; a word
// whose lemma or spelling is one of the stop words is no content word.
PageFigures pageFigures(const QString &url, const PageText &text, const WordReader &read,
                        const QStringList &stopWords = {});

// The analysis of the pages fetched for a result list (each address once),
// lemmatised by the dictionary. A page that was not read is listed with its
// host and reason. The pages are analysed on the machine's cores (see onCores).
CompetitorAnalysis analysePages(const QList<Page> &pages, const Morphology &morphology,
                                const QStringList &stopWords = {});

// A line of the word list as lemmas: a single word as the lemma it is (see
// listLemma(); without a dictionary, as it is spelled), a phrase by the
// first lemmas of its words.
QStringList lineLemmas(const CompetitorAnalysis &analysis, const QString &line);
// The word shingles of a page's main text (see shingleSet()), each once,
// sorted. Only a brief keeps them, so they are worked out when one is made.
QList<quint64> pageShingles(const PageFigures &page);
// How often the lemmas stand in a row in the page's main text, joined by
// spaces only (see PageWord::parted), not overlapping.
int phraseCount(const PageFigures &page, const QStringList &lemmas);

// The dictionary in the program folder's "morphology", read once and kept.
// Fails as Morphology's constructor does.
const Morphology &programMorphology();

// The middle value; of an even count, the mean of the two middle ones; 0 of none.
template <typename Number>
double median(QList<Number> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype middle = values.size() / 2;
    return values.size() % 2 ? double(values[middle]) : (double(values[middle - 1]) + double(values[middle])) / 2;
}

// Half up, as the figures are rounded: 2.5 gives 3.
qint64 roundHalfUp(double value);

// A decimal as Russian readers and spreadsheets write it: "89,8".
QString russianDecimal(double value, int decimals = 1);

// The size of the pages' main text, in characters without spaces, over the pages with text.
struct SizeSummary {
    int pages = 0;
    qint64 median = 0; // of an even count: the mean of the two middle ones, half up
    qint64 smallest = 0;
    qint64 largest = 0;
    qint64 suggested = 0; // the median half up to a multiple of 500, at least 500
};
SizeSummary sizeSummary(const CompetitorAnalysis &analysis);

// The range a count recommended r ≥ 1 times is within: from max(1, ⌊0.7 r⌋)
// to max(r + 1, ⌈1.3 r⌉).
struct CountRange {
    qint64 min = 0;
    qint64 max = 0;
};
CountRange countRange(qint64 recommended);

// How the pages use one word of the word list.
struct WordUse {
    QString word;
    int pagesWith = 0; // pages where it occurs
    // Of its occurrences a character without spaces, over the pages that use
    // it: as a term's figure is (see Term::per1000), so a term added to the list keeps it.
    double medianDensity = 0;
    // Occurrences for a text of that size, half up.
    qint64 recommended(qint64 size) const { return roundHalfUp(medianDensity * double(size)); }
};
// Each line of the word list (a phrase counted by its lemmas in a row),
// ordered by the pages it occurs in, then by the occurrences recommended for
// a text of `size`, then by the word.
QList<WordUse> wordUse(const CompetitorAnalysis &analysis, const QStringList &wordList, qint64 size);

// The number of pages that count in the figures (see PageFigures::counts()).
int countedPages(const CompetitorAnalysis &analysis);
