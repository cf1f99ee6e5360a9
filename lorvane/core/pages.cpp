#include "pages.h"

#include "textfile.h"

#include <QRegularExpression>
#include <QUrl>
#include <libxml/HTMLparser.h>
#include <memory>
#include <vector>

namespace {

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

QList<Page> fetchPages(const QStringList &urls, const NetworkSettings &network,
                       const std::function<void(int finished, int total)> &progress)
{
    std::vector<HttpRequest> requests;
    for (const QString &url : urls) {
        requests.push_back({.url = url, .connectTimeoutMs = 15000, .maxRedirects = 5, .maxBytes = 5 * 1024 * 1024,
                            .totalTimeoutMs = 30000});
    }
    const int total = int(urls.size());
    std::vector<HttpResult> results = httpGetAll(requests, network, 4, [&](int finished) { progress(finished, total); });

    QList<Page> pages;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        HttpResult &result = results[size_t(i)];
        Page page{urls[i], std::move(result.answer), result.error};
        if (page.answer && !looksLikeHtml(page.answer->contentType, page.answer->body)) {
            page.failure = QStringLiteral("не HTML-страница (%1)").arg(QString::fromLatin1(page.answer->contentType));
            page.answer.reset();
        }
        if (!page.failure.isEmpty()) {
            const QString host = QUrl(page.url).host();
            page.failure = (host.isEmpty() ? QStringLiteral("(неверный адрес)") : host) + QStringLiteral(": ") + page.failure;
        }
        pages << page;
    }
    return pages;
}

QList<QStringList> pageHeadings(const QList<Page> &pages)
{
    QList<QStringList> sites;
    for (const Page &page : pages)
        sites << (page.answer ? htmlHeadings(page.answer->body, page.answer->contentType) : QStringList());
    return sites;
}
