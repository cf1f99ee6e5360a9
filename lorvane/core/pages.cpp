#include "pages.h"

#include "httpclient.h"
#include "textfile.h"

#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamWriter>
#include <libxml/HTMLparser.h>
#include <memory>
#include <vector>

namespace {

const QByteArray pageAccept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const QByteArray pageUserAgent = "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                                 "Chrome/102.0.0.0 Safari/537.36";

// A <meta charset="..."> or <meta http-equiv="Content-Type" content="...; charset=..."> near the start.
QByteArray metaCharset(const QByteArray &body)
{
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(body.left(4096));
    for (auto it = meta.globalMatch(head); it.hasNext();) {
        const QByteArray charset = declaredCharset(it.next().captured(0).toLatin1());
        if (!charset.isEmpty())
            return charset;
    }
    return QByteArray();
}

bool isSkipped(const xmlNode *node)
{
    static const char *const skipped[] = {"script", "style", "template", "noscript"};
    for (const char *name : skipped) {
        if (xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar *>(name)) == 0)
            return true;
    }
    return false;
}

bool isHeading(const xmlNode *node)
{
    return xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar *>("h2")) == 0
        || xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar *>("h3")) == 0;
}

// Visits the element nodes below `first` and its siblings in document order,
// leaving out the subtrees of script, style, template and noscript. An
// explicit stack, not recursion: a hostile page may nest very deep.
template <typename Visit>
void walkDocumentOrder(xmlNode *first, Visit visit)
{
    std::vector<xmlNode *> stack{first};
    while (!stack.empty()) {
        xmlNode *node = stack.back();
        stack.pop_back();
        if (!node)
            continue;
        stack.push_back(node->next); // after this node's children
        if (node->type == XML_ELEMENT_NODE && isSkipped(node))
            continue;
        visit(node);
        stack.push_back(node->children);
    }
}

QString headingText(xmlNode *heading)
{
    QString text;
    walkDocumentOrder(heading->children, [&text](xmlNode *node) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE)
            text += QString::fromUtf8(reinterpret_cast<const char *>(node->content));
    });
    return text.simplified();
}

// Characters XML 1.0 cannot carry; a page may hold them.
QString xmlSafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (!c.isSurrogate() && (c.unicode() >= 0x20 || c == u'\t') && c.unicode() != 0xFFFE
                   && c.unicode() != 0xFFFF) {
            out += c;
        }
    }
    return out;
}

bool looksLikeHtml(const QByteArray &contentType, const QByteArray &body)
{
    const QByteArray type = contentType.toLower();
    if (type.contains("html"))
        return true;
    return type.isEmpty() && body.trimmed().startsWith('<');
}

} // namespace

QString decodePage(const QByteArray &body, const QByteArray &contentType)
{
    for (const QByteArray &charset : {declaredCharset(contentType), metaCharset(body)}) {
        if (const std::optional<QString> text = decodeCharset(body, charset))
            return *text;
    }
    return isValidUtf8(body) ? QString::fromUtf8(body) : decodeAnsi(body);
}

QStringList htmlHeadings(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray utf8 = decodePage(body, contentType).toUtf8();
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> document(
        htmlReadMemory(utf8.constData(), int(utf8.size()), nullptr, "UTF-8", options), &xmlFreeDoc);
    QStringList headings;
    if (document) {
        walkDocumentOrder(xmlDocGetRootElement(document.get()), [&headings](xmlNode *node) {
            if (node->type == XML_ELEMENT_NODE && isHeading(node))
                headings << headingText(node);
        });
    }
    return headings;
}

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

QStringList harvestPages(const QStringList &urls, const QString &answerPath,
                         const std::function<void(int, int)> &progress)
{
    std::vector<HttpRequest> requests;
    for (const QString &url : urls)
        requests.push_back({url, pageAccept, pageUserAgent, true, 15000, 5, 5 * 1024 * 1024, 30000});
    const int total = int(urls.size());
    const std::vector<HttpResult> results =
        httpGetAll(requests, 4, [&](int finished) { progress(finished, total); });

    QList<QStringList> sites;
    QStringList failures;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        const HttpResult &result = results[size_t(i)];
        QString failure = result.error;
        if (result.answer && !looksLikeHtml(result.answer->contentType, result.answer->body))
            failure = QStringLiteral("не HTML-страница (%1)").arg(QString::fromLatin1(result.answer->contentType));
        if (failure.isEmpty()) {
            sites << htmlHeadings(result.answer->body, result.answer->contentType);
        } else {
            sites << QStringList();
            const QString host = QUrl(urls[i]).host();
            failures << (host.isEmpty() ? QStringLiteral("(неверный адрес)") : host) + QStringLiteral(": ") + failure;
        }
    }
    writeFileBytes(answerPath, headingsDocument(sites));
    return failures;
}
