#pragma once

#include "httpclient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The result pages, read by the program itself: for the built-in headings
// harvest (when no headings-parser service is set).

// One result page as it was fetched.
struct Page {
    QString url;
    std::optional<HttpAnswer> answer; // the page, when it was read and is HTML
    QString failure;                  // else "host: reason"
};

// Fetches the pages, up to 4 at once: http(s) only, at most 5 hops, 15 s to
// connect, 30 s and 5 MiB a page. A page that is not HTML counts as failed.
// `progress` hears (finished, total) after each page.
QList<Page> fetchPages(const QStringList &urls, const NetworkSettings &network,
                       const std::function<void(int finished, int total)> &progress);

// The text of a page: by the Content-Type charset, else the page's own
// <meta charset> or http-equiv declaration, else UTF-8, else Windows-1251.
QString decodePage(const QByteArray &body, const QByteArray &contentType);

// The h2 and h3 headings of an HTML page in document order, each the joined
// text of its descendants with white space collapsed and the ends trimmed.
// Headings inside script, style, template and noscript do not count.
QStringList htmlHeadings(const QByteArray &body, const QByteArray &contentType);

// The headings of each page, in order; a page that failed has none.
QList<QStringList> pageHeadings(const QList<Page> &pages);
