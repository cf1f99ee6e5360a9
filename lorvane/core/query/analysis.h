#pragma once

#include "web/pages.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class Morphology;

// The competitor analysis: how long the pages of the top results are, and
// how often they use each word of the word list.

// What one page read gives the analysis.
struct PageFigures {
    QString url;
    qint64 characters = 0; // without spaces: every character that is not white space
    qint64 words = 0;      // as the analyser splits the main text (analyserWords)
    int h2 = 0;
    int h3 = 0;
    QHash<QString, int> lemmas; // each word's first lemma (lower case, "ё" as "е"): how many words have it
    // A page read with no main text ("нет текста") counts for its headings
    // only: it stays out of the sizes and the word use.
    bool hasText() const { return characters > 0; }
};

struct CompetitorAnalysis {
    QList<PageFigures> pages; // the pages read, in the order of the result list
    QStringList failures;     // "host: reason" for each page not read
    QString notDone;          // why there is no analysis, when there is none
};

// The figures of a page from what it says; `firstLemma` gives a word's first
// lemma in the dictionary's spelling.
PageFigures pageFigures(const QString &url, const PageText &text,
                        const std::function<QString(const QString &word)> &firstLemma);

// The analysis of the pages fetched for a result list (each address once),
// lemmatised by the dictionary. A page that was not read is listed with its
// host and reason. The pages are analysed on the machine's cores (see onCores).
CompetitorAnalysis analysePages(const QList<Page> &pages, const Morphology &morphology);

// The dictionary in the program folder's "morphology", read once and kept.
// Fails as Morphology's constructor does.
const Morphology &programMorphology();

// Half up, as the figures are rounded: 2.5 gives 3.
qint64 roundHalfUp(double value);

// A decimal as Russian readers and spreadsheets write it: "89,8".
QString russianDecimal(double value, int decimals = 1);

// The size of the pages' main text, in characters without spaces, over the pages with text.
struct SizeSummary {
    int pages = 0;
    qint64 median = 0;   // of an even count: the mean of the two middle ones, half up
    qint64 smallest = 0;
    qint64 largest = 0;
    qint64 suggested = 0; // the median half up to a multiple of 500, at least 500
};
SizeSummary sizeSummary(const CompetitorAnalysis &analysis);

// How the pages use one word of the word list.
struct WordUse {
    QString word;
    int pagesWith = 0;         // pages where it occurs
    double medianDensity = 0;  // of its occurrences a character without spaces, over the pages with text
    // Occurrences for a text of that size, half up.
    qint64 recommended(qint64 size) const { return roundHalfUp(medianDensity * double(size)); }
};
// Each line of the word list, ordered by the pages it occurs in, then by
// the occurrences recommended for a text of `size`, then by the word.
QList<WordUse> wordUse(const CompetitorAnalysis &analysis, const QStringList &wordList, qint64 size);

// The number of pages read that have a main text.
int pagesWithText(const CompetitorAnalysis &analysis);

// The brief's "[konkurenty]": "<address> — <N> знаков без пробелов" for each
// page read, "<address> — нет текста" for one without a main text.
QStringList konkurentyLines(const CompetitorAnalysis &analysis);
// The brief's "[vhozhdeniya]": "<word> — <count>" for each word with a
// recommended count of at least 1 for the brief's size (the text size read
// as a whole number; none when it is not one).
QStringList vhozhdeniyaLines(const CompetitorAnalysis &analysis, const QStringList &wordList, const QString &sizeText);
