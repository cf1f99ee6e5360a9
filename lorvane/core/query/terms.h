#pragma once

#include "query/analysis.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the top pages say that the brief lacks: the words and phrases most of
// them use, and what their titles and descriptions are like.

// A word or phrase of the top pages.
struct Term {
    QString term;       // a word by its lemma; a noun group in its dictionary form ("москитная сетка")
    QStringList lemmas; // what it is matched by: a lemma a word
    int pages = 0;      // pages with text that use it
    int inHeadings = 0; // pages whose main text has it in an h2 or h3 heading
    double per1000 = 0; // its median count per 1000 characters without spaces, over the pages that use it
    // How much more often these pages use its words than ordinary Russian
    // text does: the mean of each one's natural logarithm of the ratio.
    double specificity = 0;
    int inTitle = 0; // pages whose title has it
    int inH1 = 0;    // pages whose h1 has it
    // Occurrences for a text of that size, half up.
    qint64 recommended(qint64 size) const { return roundHalfUp(per1000 * double(size) / 1000); }
};

// The terms of the pages with text, ranked by their pages, then by
// specificity, then alphabetically. Candidates are the content words of the
// main texts (see PageWord) and their noun groups (see NounGroup), counted
// as a line of the word list is: by lemmas in a row (see wordUse()). A
// candidate is kept when it stands on at least 2 pages and at least a third
// of the pages with text, and is none of these:
// - a line of the word list (read by lineLemmas());
// - made only of words of the query or of the key phrases (`queryPhrases`);
// - an everyday word: with the analyser's lemma frequencies, the pages use
//   its words (on average, by the log) no more than 10 times as often as
//   ordinary Russian text does (each count plus one);
// - a word that stands only in one group, as often on each page ("пена"
//   that only ever stands in "монтажная пена");
// - a group of 3 words on fewer pages than a group of 2 it holds.
QList<Term> topTerms(const CompetitorAnalysis &analysis, const QStringList &wordList,
                     const QStringList &queryPhrases = {});

// The titles, or the descriptions, of the pages read.
struct LabelSummary {
    int pages = 0;     // pages that have one
    qint64 median = 0; // its length in characters, half up
    // The content lemmas that stand in at least half of them, the most frequent first.
    QStringList words;
    // The length suggested for the brief: 15 % around the median.
    qint64 shortest() const;
    qint64 longest() const;
};
struct PagesLabels {
    LabelSummary title;
    LabelSummary description;
};
PagesLabels pagesLabels(const CompetitorAnalysis &analysis);

// A text's length in characters, a character beyond the 16-bit range counted once.
qint64 characterCount(const QString &text);
