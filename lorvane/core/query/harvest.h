#pragma once

#include "settings/programsettings.h"
#include "settings/services.h"
#include "text/textlist.h"
#include "web/httpclient.h"
#include "web/pages.h"

#include <QByteArray>
#include <QDomDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// "Скачать", the search harvest, as stages that take and return values. The
// caller (the headings window, the batch command) runs them in order, shows
// each stage's status and decides what a failure does; each stage says how it
// fails. The working files the harvest leaves for users (yandex2.xml,
// h2-h3.xml) are written by the caller from the values given here.

// ---- Stage 1: the search request ----------------------------------------

// Appended to every search request, in both modes.
inline const QString searchQueryTail = QStringLiteral(
    "&lr=213&l10n=ru&sortby=rlv&filter=none&groupby=attr%3D%22%22.mode%3Dflat.groups-on-page%3D10.docs-in-group%3D1"
    "&page=1");

struct SearchRequest {
    QString query = {};        // as typed, not trimmed
    bool viaXmlProxy = true;   // the program's own XMLProxy account; else the user's own address
    QString userAddress = {};  // the user's Yandex XML request address (the direct mode)
    bool viaSearchApi = false; // Yandex Search API v2, whatever viaXmlProxy says
};

// The search way Setting.ini chooses, for a query.
SearchRequest searchWayOf(const ProgramSettings &settings, const QString &query = QString());

// The XMLProxy request: osnova (the endpoint up to "?query=") + the encoded
// query + the tail + "&" + userkeys (the account's credentials part).
QString xmlProxyAddress(const QString &osnova, const QString &query1, const QString &userkeys);
// The direct request: the user's address, verbatim, + "&query=" + the encoded query + the tail.
QString yandexAddress(const QString &userkeys, const QString &query1);

// The address of the request in its mode. The XMLProxy mode fails, naming
// the key, when its endpoint or account is not set.
QString searchAddress(const SearchRequest &request, const ServiceSettings &services);
// "Запрос к <host>...": the host of the Search API, of the XMLProxy endpoint, or of the search engine.
QString searchStatus(const SearchRequest &request, const ServiceSettings &services);
// The address a failure of the way's request is named by (its host shows).
QString searchServiceBase(const SearchRequest &request, const ServiceSettings &services);

// Yandex Search API v2 ([searchapi] in services.ini): the body of a search
// of the first page of ten flat results in Russian, of the region set (213
// when none), answered as the classic XML; and the request, at once
// (/v2/web/search) or deferred (/v2/web/searchAsync). Fails, naming the key,
// when the address, folder or key is not set.
QByteArray searchApiBody(const QString &query, const ServiceSettings &services);
// [searchapi] region, 213 when empty.
QString searchApiRegion(const ServiceSettings &services);
// A request of the Search API's family: [searchapi] `baseKey` + `path`,
// the key in Authorization; a POST of JSON when `body` gives one. Fails,
// naming the key, when the address, what the body needs, or the key is not
// set (in that order).
HttpRequest searchApiCall(const ServiceSettings &services, const QString &baseKey, const QString &path,
                          const std::function<QByteArray()> &body = {});
HttpRequest searchApiRequest(const QString &query, const ServiceSettings &services, bool deferred = false);
// The request of the search in its way: the classic GET (XMLProxy, direct)
// or the Search API's POST at once. Fails as searchAddress() and searchApiRequest() do.
HttpRequest searchHttpRequest(const SearchRequest &request, const ServiceSettings &services);
// yandex2.xml from the answer of the way's request: the classic answer's
// text, or the Search API's rawData decoded from Base64. Fails when a Search
// API answer holds no rawData.
QByteArray searchAnswerOf(const SearchRequest &request, const HttpAnswer &answer);
// The XML of a Search API answer (the search's own, or a done operation's "response").
QByteArray searchApiRawData(const QJsonObject &answer);
// The search request to an address, with the User-Agent the search was first
// made with. Its failure the XMLProxy mode reports as "Ошибка: …" and ends
// the command; the direct mode lets it end the command.
HttpRequest searchRequest(const QString &address);
// yandex2.xml: the answer's text in UTF-8 with a byte-order mark, then CR LF.
QByteArray searchAnswerFile(const QString &answer);

// ---- Stages 2 and 3: the result URLs and the highlighted words ------------

struct SearchResults {
    QStringList urls;        // the url elements' texts, in order, duplicates kept
    QStringList highlighted; // the hlword elements' texts, in order
};
// Reads the saved answer (yandex2.xml's bytes) once. Fails with the XML
// parser's message when it is not XML: the command ends, nothing extracted.
SearchResults readSearchAnswer(const QByteArray &answerFile);
// The search service's own error (the answer's error element), when it gave one.
struct SearchServiceError {
    int code = 0; // its code attribute; 0 when none
    QString text;
};
std::optional<SearchServiceError> searchServiceError(const QByteArray &answerFile);

// Error codes of the classic XML answer.
namespace searchcode {
constexpr int noResults = 15;
constexpr int folderNotRegistered = 31;
constexpr int dailyLimit = 32;
constexpr int wrongKey = 42;
constexpr int rateLimit = 55;
} // namespace searchcode

// A refusal no further request to the same service can get past (a daily
// limit spent, a key or folder refused): a run of many queries stops at it.
class ServiceRefusal : public Error {
public:
    using Error::Error;
};

// Fails when the answer is the search service's own error (an error
// element) rather than results: a daily limit, a wrong key or folder as a
// ServiceRefusal naming the setting to fix; any other as "служба поиска
// ответила: <its text>". No results (code 15) is no failure: no sources.
void refuseServiceError(const QByteArray &answerFile, const SearchRequest &request = {});

// Parses XML; fails with the parser's message.
QDomDocument loadXmlDocument(const QByteArray &xml);
// The document written out again as the XML serialiser writes it; the URL
// search runs on this text. Fails as loadXmlDocument() does.
QString serialisedAnswer(const QByteArray &answer);
// The texts of the serialised answer's url elements, in order: found by
// plain string search, then their references decoded.
QStringList extractUrls(const QString &serialised);
// The texts of all elements of that name, at any depth (the DOM text: all
// descendant text joined). A document that does not parse gives none.
QStringList elementTexts(const QByteArray &xml, const QString &name);
QStringList elementTexts(const QDomDocument &document, const QString &name);

// ---- Stage 5: the highlighted words merged into the word list ------------

// The words whose lemmas make the new word list: the highlighted words and,
// when the word list holds any text, its lines (`highlighted` is sorted and
// keeps one of equal entries, so a line equal to a highlighted word counts
// once). The word list then loses one entry for each lemma of the query of
// the last keyword import (split by splitQuery(); RemoveWords()).
QStringList wordsToLemmatise(const TextList &highlighted, const QStringList &wordListLines, bool wordListHasText);

// Splits the query of the last keyword import into words: commas and
// characters with codes 1 to 32 separate; double quotes make one item.
QStringList splitQuery(const QString &query);

// ---- Stage 7: the URLs that no stop-url.txt line excludes ------------------

// The URLs that contain none of the stop lines (case-sensitive; empty lines
// match nothing), in order.
QStringList filterUrls(const QStringList &urls, const QStringList &stopLines);

// ---- Stage 8: the headings ----------------------------------------------

// Whether the program reads the headings itself: no headings-parser service is set.
bool builtInHeadings(const ServiceSettings &services);
// The result pages to read, each distinct address once, when the built-in
// headings or the competitor analysis need them; else none.
QStringList resultPagesToRead(const QStringList &urls, const ServiceSettings &services, bool analyse);
// The headings of each address from the pages read (none for a page that
// failed or was not read), in the addresses' order.
QList<QStringList> headingsOfAddresses(const QStringList &urls, const QList<Page> &pages);
// "host: reason" of each page that failed, and "host: страница прочитана не
// вся" of each read up to a bound, in order.
QStringList pageFailures(const QList<Page> &pages);

// The headings request: base + "/parser/parser.php?const=2" + "&siteN=" + URL
// for each URL, numbered from 1, each URL percent-encoded as a query value.
QString headingsRequestAddress(const QString &base, const QStringList &urls);
// The request to the headings-parser service (15 s to connect); its answer is
// taken byte for byte. Its failure the window reports as "Ошибка: …" and
// goes on with the h2-h3.xml on disk.
HttpRequest headingsRequest(const QString &base, const QStringList &urls);

// The parser server's warning about an empty page, which breaks its XML.
QString serverWarning(const QString &scriptPath);
// The headings answer rewritten without every occurrence of the warning
// (letter case ignored): read in its encoding (byte-order mark, else
// Windows-1251) as lines, written back in it with CR LF after every line.
// These are the bytes h2-h3.xml holds afterwards.
QByteArray withoutServerWarning(const QByteArray &answerFile, const QString &scriptPath);

// Walks the headings answer: for each site node a label line (its URL without
// tabs), then one line per heading. Lines go into `lines` as they come, so a
// walk that fails (a heading that is not a single text, more sites than URLs)
// keeps what it found before.
void walkHeadings(const QDomDocument &answer, const QStringList &urls, QStringList &lines);

// The headings of pages read by the program itself, as the parser service
// writes them: one <site> per URL, in order, holding one <h> per heading
// (without the characters XML cannot carry).
QByteArray headingsDocument(const QList<QStringList> &sites);
// The lines the walk gives for such a document: each URL as a label line,
// then its page's headings.
QStringList headingLines(const QStringList &urls, const QList<QStringList> &sites);

// ---- Stage 9: the stop-phrase clean-up -----------------------------------

// Cuts the first occurrence of each stop phrase, in order, out of each line
// and trims a changed line. Returns whether anything changed.
bool cleanHeadings(QStringList &lines, const QStringList &stopPhrases);
