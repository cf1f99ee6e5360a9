#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Morphology;

// The top pages' h2/h3 headings grouped into themes, and their questions.

struct SiteHeading {
    QString text;
    QString site; // the label line of its page: the page's address
};

struct Theme {
    QString label;               // its most frequent heading text
    int sites = 0;               // how many sites have a heading in it
    QList<SiteHeading> headings; // in the order of the results
};

struct HeadingThemes {
    QList<Theme> themes;
    QList<Theme> questions; // headings that ask: "?" at the end, or a question word first
};

// The headings of a list of heading lines: a label line names the site of
// the lines after it; lines before the first label have no site.
QList<SiteHeading> siteHeadings(const QStringList &lines, const QList<bool> &labelLines);

// Groups the headings by their content lemmas (the analyser's words that
// are content words as ContentWords says with `stopWords`; a heading
// without any is left out, and a heading its site has already given counts
// once). Two lemma sets relate when they are equal, when one holds
// the other and the smaller has two lemmas or more, or when they share at
// least half of their joint lemmas. The distinct lemma sets are taken in a
// fixed order (on more sites first, then in more headings, then by their
// lemmas): each joins the theme of the earlier set it relates to most (the
// first such on a tie), or starts a theme. So no theme grows by a chain of
// headings that each resemble the next, and the order of the pages and
// headings changes nothing but the order of a theme's headings and the
// label on a tie. A theme's label is its most frequent heading text (case,
// "ё" and punctuation aside; a tie: the shortest, then the first); themes
// are ranked by sites, then headings, then label. Questions are grouped and
// ranked so among themselves.
HeadingThemes groupHeadings(const QList<SiteHeading> &headings, const Morphology &morphology,
                            const QStringList &stopWords);

// The plan lines from the themes: the labels of the themes on at least
// `fewestSites` sites, ranked, then those of the questions.
QStringList themePlan(const HeadingThemes &themes, int fewestSites = 2);
