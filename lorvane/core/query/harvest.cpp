/*
 * Builds the requests of a search, reads and checks its answers, and turns result pages into lines
 * of headings. A SearchRequest picks one of three ways: the Search API, the XMLProxy address or
 * the user's own address; searchHttpRequest() makes the request and searchAnswerOf() brings the
 * answer to one file form, so the readers after it need not know the way. From that file come the
 * service's error, the addresses and the highlighted words. Headings come either from a heading
 * service's XML, walked by walkHeadings(), or from pages already read, through
 * headingsOfAddresses() and headingLines(). The functions keep no state between calls and report
 * failures by throwing Error or ServiceRefusal.
 */
#include "query/harvest.h"

#include "error.h"
#include "morphology/lemmatiser.h"
#include "text/textfile.h"
#include "web/httpclient.h"
#include "web/kodirovka.h"
#include "web/parser.h"

#include <QJsonDocument>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

SearchRequest searchWayOf(const ProgramSettings &settings, const QString &query)
{
    return {
        .query = query, .viaXmlProxy = settings.galka, .userAddress = settings.xml, .viaSearchApi = settings.searchapi};
}

QString xmlProxyAddress(const QString &osnova, const QString &query1, const QString &userkeys)
{
    return osnova + UrlEncode(query1.toUtf8()) + searchQueryTail + u'&' + userkeys;
}

// Here the user's address comes first and already has its parameters, so the query is appended
// with "&", whereas xmlProxyAddress() puts the query before the keys.
QString yandexAddress(const QString &userkeys, const QString &query1)
{
    return userkeys + QStringLiteral("&query=") + UrlEncode(query1.toUtf8()) + searchQueryTail;
}

// Only the two ways that carry the query in the address come here; searchHttpRequest() takes the
// Search API before calling it. Without XMLProxy no setting is required.
QString searchAddress(const SearchRequest &request, const ServiceSettings &services)
{
    if (!request.viaXmlProxy)
        return yandexAddress(request.userAddress, request.query);
    const QString section = QStringLiteral("search");
    const QString endpoint = services.require(section, QStringLiteral("xmlproxy_endpoint"));
    // The account's key travels in the address: never in the clear.
    if (QUrl(endpoint).scheme() != u"https")
        throw Error(QStringLiteral("Адрес XMLProxy ([search] xmlproxy_endpoint в services.ini) должен начинаться с "
                                   "https://: по http ключ ушёл бы открытым текстом"));
    const QString user = services.require(section, QStringLiteral("xmlproxy_user"));
    const QString key = services.require(section, QStringLiteral("xmlproxy_key"));
    // The user name may be an e-mail address, whose "@" is written as "%40" within the query
    // string.
    const QString userkeys =
        QStringLiteral("user=") + QString(user).replace(u'@', QStringLiteral("%40")) + QStringLiteral("&key=") + key;
    return xmlProxyAddress(endpoint + QStringLiteral("?query="), request.query, userkeys);
}

QString searchStatus(const SearchRequest &request, const ServiceSettings &services)
{
    const QString base = request.viaSearchApi ? searchServiceBase(request, services)
                                              : services.value(QStringLiteral("search"),
                                                               request.viaXmlProxy ? QStringLiteral("xmlproxy_endpoint")
                                                                                   : QStringLiteral("engine_base"));
    // When no host can be read from the setting, the status shows the setting as it is written.
    const QString host = hostOf(base);
    return QStringLiteral("Запрос к ") + (host.isEmpty() ? base : host) + QStringLiteral("...");
}

HttpRequest searchRequest(const QString &address)
{
    // On both ways that use this request the account's keys are part of the address, hence the
    // mark.
    return {.url = address, .userAgent = libraryUserAgent, .carriesKey = true};
}

QString searchServiceBase(const SearchRequest &request, const ServiceSettings &services)
{
    if (request.viaSearchApi)
        return services.value(QStringLiteral("searchapi"), QStringLiteral("api_base"));
    return request.viaXmlProxy ? services.value(QStringLiteral("search"), QStringLiteral("xmlproxy_endpoint"))
                               : request.userAddress;
}

// Asks for the first page, numbered 0, as a flat list of ten results with one document each, in
// XML. That XML comes back inside a JSON answer, from which searchApiRawData() takes it. Throws
// when folder_id is not set.
QByteArray searchApiBody(const QString &query, const ServiceSettings &services)
{
    const QString section = QStringLiteral("searchapi");
    const QString region = searchApiRegion(services);
    // The fields of int64 type travel as JSON strings.
    const QJsonObject body{
        {u"query"_qs, QJsonObject{{u"searchType"_qs, u"SEARCH_TYPE_RU"_qs},
                                  {u"queryText"_qs, query},
                                  {u"familyMode"_qs, u"FAMILY_MODE_NONE"_qs},
                                  {u"page"_qs, u"0"_qs}}},
        {u"sortSpec"_qs, QJsonObject{{u"sortMode"_qs, u"SORT_MODE_BY_RELEVANCE"_qs}}},
        {u"groupSpec"_qs, QJsonObject{{u"groupMode"_qs, u"GROUP_MODE_FLAT"_qs},
                                      {u"groupsOnPage"_qs, u"10"_qs},
                                      {u"docsInGroup"_qs, u"1"_qs}}},
        {u"maxPassages"_qs, u"4"_qs},
        {u"region"_qs, region},
        {u"l10n"_qs, u"LOCALIZATION_RU"_qs},
        {u"folderId"_qs, services.require(section, QStringLiteral("folder_id"))},
        {u"responseFormat"_qs, u"FORMAT_XML"_qs},
    };
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// A region that is unset or only white space falls back to 213; any other value is sent trimmed,
// without a check that it is a number.
QString searchApiRegion(const ServiceSettings &services)
{
    const QString region = services.value(QStringLiteral("searchapi"), QStringLiteral("region")).trimmed();
    return region.isEmpty() ? QStringLiteral("213") : region;
}

// Shared by the search requests, which pass a body, and operationRequest(), which passes none. The
// body is a function, so it is worked out only after the address is known to be set; a missing
// address is therefore reported before a missing folder.
HttpRequest searchApiCall(const ServiceSettings &services, const QString &baseKey, const QString &path,
                          const std::function<QByteArray()> &body)
{
    const QString section = QStringLiteral("searchapi");
    QString base = services.require(section, baseKey);
    while (base.endsWith(u'/'))
        base.chop(1);
    HttpRequest request{.url = base + path, .accept = "application/json"};
    if (body) {
        request.body = body();
        request.contentType = "application/json";
    }
    request.headers = {{"Authorization", "Api-Key " + services.require(section, QStringLiteral("api_key")).toUtf8()}};
    request.carriesKey = true;
    return request;
}

HttpRequest searchApiRequest(const QString &query, const ServiceSettings &services, bool deferred)
{
    // The body function runs inside searchApiCall(), before this call returns, so capturing by
    // reference does not outlive the arguments.
    return searchApiCall(services, QStringLiteral("api_base"),
                         deferred ? QStringLiteral("/v2/web/searchAsync") : QStringLiteral("/v2/web/search"),
                         [&] { return searchApiBody(query, services); });
}

HttpRequest searchHttpRequest(const SearchRequest &request, const ServiceSettings &services)
{
    if (request.viaSearchApi)
        return searchApiRequest(request.query, services);
    return searchRequest(searchAddress(request, services));
}

QByteArray searchApiRawData(const QJsonObject &answer)
{
    const QJsonValue raw = answer.value(u"rawData"_qs);
    // Decoding stops at the first character that is not Base64 instead of skipping it, so a
    // damaged answer becomes an error rather than altered XML.
    const auto decoded =
        QByteArray::fromBase64Encoding(raw.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // A missing field reads as an empty text, which decodes without error; the isString() test is
    // what catches it.
    if (!raw.isString() || !decoded)
        throw Error(QStringLiteral("Yandex Search API ответил без результатов поиска (нет rawData)"));
    return *decoded;
}

QByteArray searchAnswerOf(const SearchRequest &request, const HttpAnswer &answer)
{
    // Addressed searches answer with the XML itself, the Search API with XML packed in JSON. Both
    // leave as the same kind of file.
    if (!request.viaSearchApi)
        return searchAnswerFile(answer.text());
    const QJsonDocument json = QJsonDocument::fromJson(answer.body);
    return searchAnswerFile(QString::fromUtf8(searchApiRawData(json.object())));
}

QByteArray searchAnswerFile(const QString &answer)
{
    // The answer ends with CR LF and is written as UTF-8 with a byte order mark, whichever way it
    // came.
    return encodeText(answer + QStringLiteral("\r\n"), TextEncoding::Utf8Bom);
}

SearchResults readSearchAnswer(const QByteArray &answerFile)
{
    // An indent of -1 serialises without added line breaks or spaces, so the addresses are cut
    // from the text exactly as the elements hold them. The highlighted words are read from the
    // document tree instead.
    const QDomDocument document = loadXmlDocument(answerFile);
    return {extractUrls(document.toString(-1)), elementTexts(document, QStringLiteral("hlword"))};
}

std::optional<SearchServiceError> searchServiceError(const QByteArray &answerFile)
{
    // XML that does not parse ends the loop without an exception, so the caller gets no service
    // error; loadXmlDocument() is the one that reports broken XML. A code that is missing or not a
    // number reads as 0.
    QXmlStreamReader reader(answerFile);
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == u"error") {
            const int code = reader.attributes().value(u"code"_qs).toInt();
            return SearchServiceError{code,
                                      reader.readElementText(QXmlStreamReader::IncludeChildElements).simplified()};
        }
        if (!reader.isStartElement())
            reader.readNext();
    }
    return std::nullopt;
}

namespace {

// The setting a refused key or folder is fixed in, for the way the search went.
QString settingToFix(int code, const SearchRequest &request)
{
    // The Search API is tested first, as in searchHttpRequest(), so the setting named belongs to
    // the way really used even if both flags are set. A folder error points to the folder or user
    // setting, the other code to the key.
    if (request.viaSearchApi)
        return code == searchcode::folderNotRegistered ? u"[searchapi] folder_id в services.ini"_qs
                                                       : u"[searchapi] api_key в services.ini"_qs;
    if (request.viaXmlProxy)
        return code == searchcode::folderNotRegistered ? u"[search] xmlproxy_user в services.ini"_qs
                                                       : u"[search] xmlproxy_key в services.ini"_qs;
    return u"адрес запроса Яндекс XML в настройках"_qs;
}

} // namespace

// Returns quietly when the answer holds no error or only says that nothing was found. A spent
// daily limit and a refused key or folder throw ServiceRefusal, which callers running many queries
// treat as final; other codes throw a plain Error.
void refuseServiceError(const QByteArray &answerFile, const SearchRequest &request)
{
    const std::optional<SearchServiceError> error = searchServiceError(answerFile);
    if (!error || error->code == searchcode::noResults)
        return;
    const QString told = QStringLiteral("служба поиска ответила: ") + error->text;
    switch (error->code) {
    case searchcode::dailyLimit:
        throw ServiceRefusal(told + QStringLiteral(" (код 32: дневной лимит запросов исчерпан)"));
    case searchcode::wrongKey:
    case searchcode::folderNotRegistered:
        throw ServiceRefusal(
            told + QStringLiteral(" (код %1); проверьте %2").arg(error->code).arg(settingToFix(error->code, request)));
    default:
        throw Error(told);
    }
}

QDomDocument loadXmlDocument(const QByteArray &xml)
{
    QDomDocument document;
    QString message;
    int line = 0, column = 0;
    if (!document.setContent(xml, &message, &line, &column))
        throw Error(QStringLiteral("Ошибка XML (строка %1, позиция %2): %3").arg(line).arg(column).arg(message));
    return document;
}

QString serialisedAnswer(const QByteArray &answer)
{
    return loadXmlDocument(answer).toString(-1);
}

QStringList extractUrls(const QString &serialised)
{
    QStringList urls = TParserXML::ParsXMLArr(serialised, QStringLiteral("url"));
    // The addresses are cut from serialised XML, where "&" stands as "&amp;": "?a=1&amp;b=2" must
    // become "?a=1&b=2" to be usable.
    for (QString &url : urls)
        url = decodeXmlReferences(url);
    return urls;
}

QStringList elementTexts(const QByteArray &xml, const QString &name)
{
    QDomDocument document;
    // Unlike loadXmlDocument(), this overload answers broken XML with an empty list, so a caller
    // cannot tell it from XML without such elements.
    if (!document.setContent(xml))
        return {};
    return elementTexts(document, name);
}

QStringList elementTexts(const QDomDocument &document, const QString &name)
{
    QStringList texts;
    const QDomNodeList elements = document.elementsByTagName(name);
    for (int i = 0; i < elements.size(); ++i)
        texts << elements.at(i).toElement().text();
    return texts;
}

QStringList wordsToLemmatise(const TextList &highlighted, const QStringList &wordListLines, bool wordListHasText)
{
    TextList words = highlighted;
    if (wordListHasText)
        words.addAll(wordListLines);
    return words.entries();
}

QStringList filterUrls(const QStringList &urls, const QStringList &stopLines)
{
    QStringList stops;
    for (const QString &line : stopLines) {
        // Every text contains the empty one, so a single blank stop line would exclude all the
        // addresses.
        if (!line.isEmpty())
            stops << line;
    }
    QStringList kept;
    for (const QString &url : urls) {
        const bool excluded =
            std::any_of(stops.cbegin(), stops.cend(), [&url](const QString &stop) { return url.contains(stop); });
        if (!excluded)
            kept << url;
    }
    return kept;
}

QString headingsRequestAddress(const QString &base, const QStringList &urls)
{
    QString address = base + QStringLiteral("/parser/parser.php?const=2");
    // Parameters are numbered from 1: site1, site2 and so on. Encoding each address keeps its own
    // "&" and "=" from being taken for parameters of this request.
    for (qsizetype i = 0; i < urls.size(); ++i)
        address += QStringLiteral("&site%1=").arg(i + 1) + QString::fromLatin1(QUrl::toPercentEncoding(urls[i]));
    return address;
}

HttpRequest headingsRequest(const QString &base, const QStringList &urls)
{
    return {.url = headingsRequestAddress(base, urls), .connectTimeoutMs = 15000};
}

QString serverWarning(const QString &scriptPath)
{
    return QStringLiteral("<br /><b>Warning</b>:  DOMDocument::loadHTML(): Empty string supplied as input in <b>")
           + scriptPath + QStringLiteral("</b> on line <b>49</b><br />");
}

// Removes every occurrence of the warning, whatever its case, and writes the file back in the
// encoding it was read in. Line ends become CR LF on the way, even when no warning is found.
QByteArray withoutServerWarning(const QByteArray &answerFile, const QString &scriptPath)
{
    TextEncoding encoding = TextEncoding::Ansi;
    const QStringList lines = splitLines(decodeText(answerFile, &encoding));
    return encodeText(joinLinesCrLf(lines).remove(serverWarning(scriptPath), Qt::CaseInsensitive), encoding);
}

namespace {

// A heading's text: empty for an empty element, else its single text node.
QString headingText(const QDomNode &heading)
{
    const QDomNodeList children = heading.childNodes();
    // An element with nested markup or several nodes is refused with an error, not flattened to
    // its text.
    if (children.isEmpty())
        return QString();
    if (children.size() == 1 && (children.at(0).isText() || children.at(0).isCDATASection()))
        return children.at(0).nodeValue();
    throw Error(QStringLiteral("Element does not contain a single text node"));
}

} // namespace

// Sites are matched to addresses by position: the root's first child goes with urls[0]. More
// children than addresses throw, with the lines gathered so far left in `lines`; fewer children
// leave the last addresses out.
void walkHeadings(const QDomDocument &answer, const QStringList &urls, QStringList &lines)
{
    qsizetype site = 0;
    for (QDomNode node = answer.documentElement().firstChild(); !node.isNull(); node = node.nextSibling(), ++site) {
        if (site >= urls.size())
            throw Error(QStringLiteral("List index out of bounds (%1)").arg(site));
        lines << QString(urls[site]).remove(u'\t');
        for (QDomNode heading = node.firstChild(); !heading.isNull(); heading = heading.nextSibling())
            lines << headingText(heading);
    }
}

// Removes the first occurrence of each phrase from each line, in the order of the phrases, so a
// later phrase sees what the earlier ones left. With the phrase "new", "new doors, new locks"
// becomes "doors, new locks". A line emptied this way stays in the list, and lines without a match
// are not trimmed.
bool cleanHeadings(QStringList &lines, const QStringList &stopPhrases)
{
    bool changed = false;
    for (QString &line : lines) {
        for (const QString &phrase : stopPhrases) {
            // An empty phrase would be found at 0 in every line and report a change where none was
            // made.
            const qsizetype at = phrase.isEmpty() ? -1 : line.indexOf(phrase);
            if (at < 0)
                continue;
            line.remove(at, phrase.size());
            // Trim as the platform does: every character up to U+0020 at both ends.
            qsizetype first = 0, last = line.size();
            while (first < last && line[first].unicode() <= 32)
                ++first;
            while (last > first && line[last - 1].unicode() <= 32)
                --last;
            line = line.mid(first, last - first);
            changed = true;
        }
    }
    return changed;
}

// Splits at blanks and commas, with double quotes around items that hold either; a doubled quote
// inside them is one quote. So a b,"c ""d""" gives three items: a, b and c "d". Two commas in a
// row give an empty item between them, and an unclosed quote runs to the end.
QStringList splitQuery(const QString &query)
{
    // Without a NUL indexOf() gives -1, for which left() returns the whole text. The cut also
    // keeps the loop below moving: a NUL is neither a blank nor part of an item, so it would never
    // be passed.
    const QString text = query.left(query.indexOf(QChar(0))); // the text ends at a NUL, if it holds one
    const auto isBlank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 32; };
    const qsizetype n = text.size();
    QStringList items;
    qsizetype i = 0;
    while (i < n && isBlank(text[i]))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == u'"') {
            for (++i; i < n; ++i) {
                if (text[i] != u'"') {
                    item += text[i];
                } else if (i + 1 < n && text[i + 1] == u'"') {
                    item += u'"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
        } else {
            while (i < n && text[i].unicode() > 32 && text[i] != u',')
                item += text[i++];
        }
        items << item;
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n && text[i] == u',') {
            // A comma as the very last character means one more, empty item: "a," gives "a" and
            // "".
            if (i == n - 1)
                items << QString();
            ++i;
            while (i < n && isBlank(text[i]))
                ++i;
        }
    }
    return items;
}

namespace {

// Characters XML 1.0 cannot carry; a page may hold them.
QString xmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            // A surrogate pair is copied as a whole; half of one standing alone is dropped.
            out += text[++i];
        } else if (!c.isSurrogate() && (c.unicode() >= 0x20 || c == u'\t') && c.unicode() != 0xFFFE
                   && c.unicode() != 0xFFFF) {
            // Of the control characters only the tab passes. Line feeds and carriage returns go
            // too, so a heading stays on one line.
            out += c;
        }
    }
    return out;
}

} // namespace

bool builtInHeadings(const ServiceSettings &services)
{
    return services.value(QStringLiteral("headings"), QStringLiteral("parser_base")).isEmpty();
}

// Gives no pages when a heading service is set and no analysis is wanted, since nothing would use
// them. Otherwise each address is read once, in the order of its first appearance.
QStringList resultPagesToRead(const QStringList &urls, const ServiceSettings &services, bool analyse)
{
    if (!builtInHeadings(services) && !analyse)
        return {};
    QStringList distinct = urls;
    distinct.removeDuplicates();
    return distinct;
}

// Gives one entry for each address, repeated ones included. An address without a page gets an
// empty list, which keeps the positions in step with `urls` for headingLines().
QList<QStringList> headingsOfAddresses(const QStringList &urls, const QList<Page> &pages)
{
    QHash<QString, QStringList> headingsOf;
    for (const Page &page : pages)
        headingsOf.insert(page.url, page.text.headings);
    QList<QStringList> sites;
    for (const QString &url : urls)
        sites << headingsOf.value(url);
    return sites;
}

QStringList pageFailures(const QList<Page> &pages)
{
    QStringList failures;
    for (const Page &page : pages) {
        if (!page.failure.isEmpty())
            failures << page.failure;
        else if (page.read && page.text.cut)
            failures << pageNoteName(page.url) + QStringLiteral(": ") + pageCutNote;
    }
    return failures;
}

// Writes the shape walkHeadings() reads: a root, one element for each site and one for each
// heading. A site without headings still gets its element, or the later ones would fall to the
// wrong addresses.
QByteArray headingsDocument(const QList<QStringList> &sites)
{
    QByteArray xml;
    QXmlStreamWriter writer(&xml);
    writer.writeStartDocument();
    writer.writeStartElement(QStringLiteral("sites"));
    for (const QStringList &site : sites) {
        writer.writeStartElement(QStringLiteral("site"));
        for (const QString &heading : site)
            writer.writeTextElement(QStringLiteral("h"), xmlSafe(heading));
        writer.writeEndElement();
    }
    writer.writeEndElement();
    writer.writeEndDocument();
    return xml;
}

// Gives lines in the form walkHeadings() does, each address followed by its headings, but without
// going through XML. If the lists differ in length, the shorter one sets the end.
QStringList headingLines(const QStringList &urls, const QList<QStringList> &sites)
{
    QStringList lines;
    for (qsizetype i = 0; i < urls.size() && i < sites.size(); ++i) {
        lines << QString(urls[i]).remove(u'\t');
        for (const QString &heading : sites[i])
            lines << xmlSafe(heading);
    }
    return lines;
}
