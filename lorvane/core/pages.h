#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The built-in headings harvest, for when no headings-parser service is set:
// the result pages are fetched here and their h2/h3 headings taken out.

// The text of a page: by the Content-Type charset, else the page's own
// <meta charset> or http-equiv declaration, else UTF-8, else Windows-1251.
QString decodePage(const QByteArray &body, const QByteArray &contentType);

// The h2 and h3 headings of an HTML page in document order, each the joined
// text of its descendants with white space collapsed and the ends trimmed.
// Headings inside script, style, template and noscript do not count.
QStringList htmlHeadings(const QByteArray &body, const QByteArray &contentType);

// h2-h3.xml as the parser service writes it: one <site> per URL, in order,
// holding one <h> per heading.
QByteArray headingsDocument(const QList<QStringList> &sites);

// Fetches the pages (up to 4 at once) and writes their headings to `answerPath`.
// `progress` hears (finished, total). Returns one line per failed page:
// its host and the reason.
QStringList harvestPages(const QStringList &urls, const QString &answerPath,
                         const std::function<void(int, int)> &progress);
