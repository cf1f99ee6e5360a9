#pragma once

#include "query/analysis.h"

#include <QList>
#include <QString>
#include <QStringList>

// Which pages of the results count in the figures. The pages of another
// kind than the user's (marketplaces, encyclopedias, video and question
// hosts, directories: nekonkurenty.txt) and the pages far longer or shorter
// than the others start left out, with the reason; the user may count any
// page again. Every figure of the analysis is made from the pages that count
// (see PageFigures::counts()).

// A line of nekonkurenty.txt: a site and its kind, parted by a tab.
struct SiteKind {
    QString site; // a domain (its subdomains too), or an address prefix with http:// or https://
    QString kind; // "маркетплейс", "энциклопедия", ...
};
// The lines of the list; a line without a tab, empty or beginning with "#" is none.
QList<SiteKind> readSiteKinds(const QStringList &lines);
// The kind of the site an address is on; empty when the list has none.
QString kindOf(const QString &url, const QList<SiteKind> &kinds);

// Leaves out, with the reason, the pages of a listed kind, then the pages
// whose main text is more than 3 times the median of the other pages with
// text ("намного длиннее остальных") or less than a quarter of it
// ("намного короче остальных"); the others count.
void choosePages(CompetitorAnalysis &analysis, const QList<SiteKind> &kinds);
