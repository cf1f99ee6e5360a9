#pragma once

#include "web/httpclient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The result pages, read by the program itself: for the built-in headings
// harvest (when no headings-parser service is set) and the competitor analysis.

// The text of a page: by the Content-Type charset, else the page's own
// <meta charset> or http-equiv declaration, else UTF-8, else Windows-1251.
QString decodePage(const QByteArray &body, const QByteArray &contentType);

// What a page says, read as a browser reads HTML (the HTML5 parsing rules,
// by the gumbo parser).
struct PageText {
    // The h2 and h3 headings in document order, each the joined text of its
    // descendants with white space collapsed and the ends trimmed. Headings
    // inside script, style, template and noscript do not count; a heading
    // inside another is part of it.
    QStringList headings;
    // The main text, as a reader sees it (see mainTextOf()).
    QString mainText;
    // The h2 and h3 headings within the main text, and their texts.
    int h2 = 0;
    int h3 = 0;
    QStringList mainHeadings;
    // The page's own labels, white space collapsed: the first <title>, the
    // content of <meta name="description"> and the first h1's text.
    QString title;
    QString description;
    QString h1;
    // The page was more than can be read at a bounded cost, and was read up
    // to that bound: its markup (see guardMarkup()), or its main text.
    bool cut = false;
};

// The longest main text read, in UTF-16 code units: some 150 pages of a book,
// far beyond any article.
constexpr qsizetype longestMainText = 300000;
// What is said of a page read up to a bound.
inline const QString pageCutNote = QStringLiteral("страница прочитана не вся");
PageText readPage(const QByteArray &body, const QByteArray &contentType);

// One result page as it was fetched and read.
struct Page {
    QString url;
    bool read = false; // fetched, and an HTML page
    PageText text;     // what it says, when read
    QString failure;   // else "address: reason" (see pageNoteName())
};

// A page as a note names it: its address without the query string and the
// fragment ("https://site.ru/okna"), "(неверный адрес)" for one that is none.
QString pageNoteName(const QString &url);

// Reads the fetched pages on the machine's cores (see onCores). A page whose
// request failed, or that is not HTML, counts as failed.
QList<Page> readPages(const QStringList &urls, const std::vector<HttpResult> &results);

// The requests of result pages, read up to 4 at once: http(s) only, at most
// 5 hops, 15 s to connect, 30 s and 5 MiB a page.
std::vector<HttpRequest> pageRequests(const QStringList &urls);
constexpr int pagesAtOnce = 4;
