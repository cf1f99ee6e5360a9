#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QString>
#include <QStringList>

// The routines of the search harvest ("Скачать") that know no window.

// Appended to every search request, in both modes.
inline const QString searchQueryTail = QStringLiteral(
    "&lr=213&l10n=ru&sortby=rlv&filter=none&groupby=attr%3D%22%22.mode%3Dflat.groups-on-page%3D10.docs-in-group%3D1"
    "&page=1");

// Parses XML; fails with the parser's message.
QDomDocument loadXmlDocument(const QByteArray &xml);

// The search answer parsed and written out again as the XML serialiser
// writes it; fails with the parser's message when it is not XML.
QString serialisedAnswer(const QByteArray &answer);

// The texts of the serialised answer's url elements, in order: found by
// plain string search, then their references decoded.
QStringList extractUrls(const QString &serialised);

// The texts of all elements of that name, at any depth (the DOM text: all
// descendant text joined). A document that does not parse gives none.
QStringList elementTexts(const QByteArray &xml, const QString &name);

// The URLs that contain none of the stop lines (case-sensitive; empty lines
// match nothing), in order.
QStringList filterUrls(const QStringList &urls, const QStringList &stopLines);

// The headings request: base + "/parser/parser.php?const=2" + "&siteN=" + URL
// for each URL, numbered from 1, each URL percent-encoded as a query value.
QString headingsRequestAddress(const QString &base, const QStringList &urls);

// The parser server's warning about an empty page, which breaks its XML.
QString serverWarning(const QString &scriptPath);

// The headings answer file rewritten without every occurrence of the
// warning (letter case ignored): read in its encoding (byte-order mark, else
// Windows-1251) as lines, written back in it with CR LF after every line.
QByteArray withoutServerWarning(const QByteArray &answerFile, const QString &scriptPath);

// Walks the headings answer: for each site node a label line (its URL without
// tabs), then one line per heading. Lines go into `lines` as they come, so a
// walk that fails keeps what it found before.
void walkHeadings(const QDomDocument &answer, const QStringList &urls, QStringList &lines);

// Cuts the first occurrence of each stop phrase, in order, out of each line
// and trims a changed line. Returns whether anything changed.
bool cleanHeadings(QStringList &lines, const QStringList &stopPhrases);

// Splits the query of the last keyword import into words: commas and
// characters with codes 1 to 32 separate; double quotes make one item.
QStringList splitQuery(const QString &query);
