#pragma once

#include "query/analysis.h"

#include <QList>
#include <QString>
#include <QStringList>

// What the top pages say that the brief lacks: the words and phrases most of
// them use, and what their titles and descriptions are like.

// A word or phrase of the top pages.
struct Term {
    QString term;       // a word by its lemma; a phrase in its most frequent written form, lower case
    QStringList lemmas; // what it is matched by: a lemma a word
    int pages = 0;      // pages with text that use it
    int inHeadings = 0; // pages whose main text has it in an h2 or h3 heading
    double per1000 = 0; // its median count per 1000 characters without spaces, over the pages that use it
    // How much more often these pages use its content words than ordinary
    // Russian text does: the mean of each one's natural logarithm of the ratio.
    double specificity = 0;
    // Occurrences for a text of that size, half up.
    qint64 recommended(qint64 size) const { return roundHalfUp(per1000 * double(size) / 1000); }
};

// The terms of the pages with text, ranked by their pages, then by
// specificity, then alphabetically. Candidates are the content words of the
// main texts (see PageWord) and the phrases of 2 and 3 words in a row, joined
// by spaces only (no sentence end nor other punctuation between them), that
// begin and end with a content word, matched by lemmas. A
// candidate is kept when it stands on at least 2 pages and at least a third
// of the pages with text, and is no line of the word list (read by
// lineLemmas()). Of a word or phrase
// and a longer candidate that holds it on the same pages as many times on
// each, only the longer one is kept: "пена" that only ever stands in
// "монтажная пена" is no term of its own. A phrase is left out when each of
// its content words is suggested on its own on the very same pages: it says
// nothing they do not. The specificity weighs each content word's share of
// the pages' words against its share in the analyser's lemma frequencies
// (each count plus one); without them only the pages' share counts. Its mean
// over the words leaves a phrase no likelier to lead than a word.
QList<Term> topTerms(const CompetitorAnalysis &analysis, const QStringList &wordList);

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
