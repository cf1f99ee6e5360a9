/*
 * Decides which result pages count in the analysis, first by the kind of their site and then by
 * their length. The lines of the site list become lower-case entries, and the first entry that
 * matches a page's address gives the reason to leave it out. Lengths are compared only among the
 * pages that still count after that, so a page of a listed kind does not shift the medians.
 */
#include "query/pagechoice.h"

#include <QUrl>

QList<SiteKind> readSiteKinds(const QStringList &lines)
{
    QList<SiteKind> kinds;
    for (const QString &line : lines) {
        // Trimming comes first, so a site followed only by a trailing tab has no tab left and is
        // skipped.
        const QString trimmed = line.trimmed();
        const qsizetype tab = trimmed.indexOf(u'\t');
        if (trimmed.startsWith(u'#') || tab <= 0)
            continue;
        const QString kind = trimmed.mid(tab + 1).trimmed();
        if (!kind.isEmpty())
            kinds.append({trimmed.left(tab).trimmed().toLower(), kind});
    }
    return kinds;
}

QString kindOf(const QString &url, const QList<SiteKind> &kinds)
{
    const QString lower = url.toLower();
    const QString host = QUrl(url).host().toLower();
    for (const SiteKind &kind : kinds) {
        const bool prefix = kind.site.startsWith(u"http://") || kind.site.startsWith(u"https://");
        // The dot keeps the match on whole labels: the entry example.com takes shop.example.com
        // but not myexample.com.
        if (prefix ? lower.startsWith(kind.site) : host == kind.site || host.endsWith(u'.' + kind.site))
            return kind.kind;
    }
    return {};
}

void choosePages(CompetitorAnalysis &analysis, const QList<SiteKind> &kinds)
{
    for (PageFigures &page : analysis.pages) {
        page.reason = kindOf(page.url, kinds);
        page.used = page.reason.isEmpty();
    }
    // Each page against the median of the others, so that one outlier does not hide another.
    QList<qsizetype> sized;
    for (qsizetype i = 0; i < analysis.pages.size(); ++i) {
        if (analysis.pages[i].counts())
            sized << i;
    }
    QList<bool> longer(analysis.pages.size(), false), shorter(analysis.pages.size(), false);
    for (const qsizetype i : std::as_const(sized)) {
        QList<qint64> others;
        for (const qsizetype j : std::as_const(sized)) {
            if (j != i)
                others << analysis.pages[j].characters;
        }
        if (others.isEmpty())
            continue;
        // With lengths 1000, 1100, 1200 and 5000, the last is measured against 1100 and passes
        // 3300, so it is marked longer.
        const double middle = median(others);
        longer[i] = double(analysis.pages[i].characters) > 3 * middle;
        shorter[i] = double(analysis.pages[i].characters) < middle / 4;
    }
    for (const qsizetype i : std::as_const(sized)) {
        if (longer[i] || shorter[i]) {
            analysis.pages[i].used = false;
            analysis.pages[i].reason =
                longer[i] ? QStringLiteral("намного длиннее остальных") : QStringLiteral("намного короче остальных");
        }
    }
}
