#include "pages.h"

#include "oncores.h"
#include "textfile.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <cctype>
#include <QUrl>
#include <gumbo.h>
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

// Elements whose content is no text of the page: never shown, or code.
bool isCode(GumboTag tag)
{
    return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_NOSCRIPT || tag == GUMBO_TAG_TEMPLATE;
}

// Elements whose text is no part of the page's main text: code, and the
// site's frame around it (navigation, header, footer, side columns, forms).
bool isFrame(const GumboElement &element)
{
    switch (element.tag) {
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_ASIDE:
    case GUMBO_TAG_FORM:
        return true;
    default:
        return isCode(element.tag) || gumbo_get_attribute(&element.attributes, "hidden");
    }
}

// Elements inside a line of text; any other element's start and end break the text.
bool isInline(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_A: case GUMBO_TAG_ABBR: case GUMBO_TAG_B: case GUMBO_TAG_BDI: case GUMBO_TAG_BDO:
    case GUMBO_TAG_CITE: case GUMBO_TAG_CODE: case GUMBO_TAG_DATA: case GUMBO_TAG_DFN: case GUMBO_TAG_EM:
    case GUMBO_TAG_FONT: case GUMBO_TAG_I: case GUMBO_TAG_KBD: case GUMBO_TAG_MARK: case GUMBO_TAG_Q:
    case GUMBO_TAG_S: case GUMBO_TAG_SAMP: case GUMBO_TAG_SMALL: case GUMBO_TAG_SPAN: case GUMBO_TAG_STRONG:
    case GUMBO_TAG_SUB: case GUMBO_TAG_SUP: case GUMBO_TAG_TIME: case GUMBO_TAG_U: case GUMBO_TAG_VAR:
    case GUMBO_TAG_WBR:
        return true;
    default:
        return false;
    }
}

bool isElement(const GumboNode *node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

// Reads the parsed page in document order, with an explicit stack (a hostile
// page may nest very deep).
class PageWalk {
public:
    PageText read(const GumboNode *root)
    {
        struct Open {
            const GumboNode *node;
            unsigned next; // the next child to visit
            bool code, frame, body, heading;
        };
        std::vector<Open> stack;
        const auto enter = [&](const GumboNode *node, const Open *parent) {
            Open open{node, 0, parent && parent->code, parent && parent->frame, parent && parent->body, false};
            if (isElement(node)) {
                const GumboElement &element = node->v.element;
                open.code = open.code || isCode(element.tag);
                open.frame = open.frame || isFrame(element);
                open.body = open.body || element.tag == GUMBO_TAG_BODY;
                const bool h2 = element.tag == GUMBO_TAG_H2, h3 = element.tag == GUMBO_TAG_H3;
                if ((h2 || h3) && !open.code) {
                    open.heading = true;
                    m_openHeadings.push_back(m_page.headings.size());
                    m_page.headings << QString();
                }
                if ((h2 || h3) && open.body && !open.frame)
                    ++(h2 ? m_page.h2 : m_page.h3);
                if (open.body && !open.frame && !isInline(element.tag))
                    m_page.mainText += u'\n';
            } else if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE
                       || node->type == GUMBO_NODE_CDATA) {
                const QString text = QString::fromUtf8(node->v.text.text);
                if (!open.code) {
                    for (const qsizetype heading : m_openHeadings)
                        m_page.headings[heading] += text;
                }
                if (open.body && !open.frame)
                    m_page.mainText += text;
            }
            stack.push_back(open);
        };
        enter(root, nullptr);
        while (!stack.empty()) {
            Open &top = stack.back();
            const GumboVector *children = isElement(top.node) ? &top.node->v.element.children
                                          : top.node->type == GUMBO_NODE_DOCUMENT ? &top.node->v.document.children
                                                                                   : nullptr;
            if (children && top.next < children->length) {
                const auto *child = static_cast<const GumboNode *>(children->data[top.next++]);
                const Open parent = top;
                enter(child, &parent);
                continue;
            }
            if (top.heading)
                m_openHeadings.pop_back();
            if (isElement(top.node) && top.body && !top.frame && !isInline(top.node->v.element.tag))
                m_page.mainText += u'\n';
            stack.pop_back();
        }
        for (QString &heading : m_page.headings)
            heading = heading.simplified();
        return m_page;
    }

private:
    PageText m_page;
    std::vector<qsizetype> m_openHeadings;
};

// The parser checks the open elements for each new one, so a page nested
// absurdly deep would take it hours. Browsers stop nesting at a depth of a
// few hundred; here a page is read up to the tag that would open its
// 513th level, what follows is left out. A light scan: tags by name, void
// elements and "/>" left out, the text of script and style skipped.
constexpr int deepestNesting = 512;

// Where "</name" stands next, in any letter case; the end when nowhere.
qsizetype closingTag(QByteArrayView html, qsizetype from, const QByteArray &name)
{
    for (qsizetype at = html.indexOf("</", from); at >= 0; at = html.indexOf("</", at + 2)) {
        if (html.size() - at - 2 >= name.size()
            && html.sliced(at + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0)
            return at;
    }
    return html.size();
}

QByteArrayView withinNesting(QByteArrayView html)
{
    static const QList<QByteArray> voidElements{"area", "base", "br", "col", "embed", "hr", "img", "input",
                                                "link", "meta", "param", "source", "track", "wbr"};
    int depth = 0;
    qsizetype at = 0;
    while ((at = html.indexOf('<', at)) >= 0 && at + 1 < html.size()) {
        const qsizetype start = at;
        const bool closing = html[at + 1] == '/';
        qsizetype nameEnd = at + (closing ? 2 : 1);
        while (nameEnd < html.size() && std::isalnum(uchar(html[nameEnd])))
            ++nameEnd;
        const QByteArray name = html.sliced(at + (closing ? 2 : 1), nameEnd - at - (closing ? 2 : 1)).toByteArray().toLower();
        const qsizetype end = html.indexOf('>', nameEnd);
        if (name.isEmpty() || end < 0) {
            at = start + 1;
            continue;
        }
        at = end + 1;
        if (closing) {
            depth = std::max(depth - 1, 0);
        } else if (!voidElements.contains(name) && html[end - 1] != '/') {
            if (++depth > deepestNesting)
                return html.first(start);
            if (name == "script" || name == "style")
                at = closingTag(html, at, name);
        }
    }
    return html;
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

namespace {

// The page as UTF-8 for the parser; a page in UTF-8 goes as it is.
QByteArray utf8Page(const QByteArray &body, const QByteArray &contentType)
{
    QByteArray charset = declaredCharset(contentType);
    if (charset.isEmpty())
        charset = metaCharset(body);
    const bool utf8 = charset.isEmpty() || charset == "utf-8" || charset == "utf8";
    return utf8 && isValidUtf8(body) ? body : decodePage(body, contentType).toUtf8();
}

} // namespace

PageText readPage(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray utf8 = utf8Page(body, contentType);
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0; // a broken page must not fill memory with its faults
    const QByteArrayView html = withinNesting(utf8);
    GumboOutput *output = gumbo_parse_with_options(&options, html.data(), size_t(html.size()));
    const auto free = qScopeGuard([&] { gumbo_destroy_output(&options, output); });
    return PageWalk().read(output->document);
}

QList<Page> readPages(const QStringList &urls, const std::vector<HttpResult> &results)
{
    return onCores<Page>(urls.size(), [&](qsizetype i) {
        const HttpResult &result = results[size_t(i)];
        Page page{urls[i], false, {}, result.error};
        if (result.answer && !looksLikeHtml(result.answer->contentType, result.answer->body))
            page.failure = QStringLiteral("не HTML-страница (%1)").arg(QString::fromLatin1(result.answer->contentType));
        if (page.failure.isEmpty()) {
            page.read = true;
            page.text = readPage(result.answer->body, result.answer->contentType);
        } else {
            const QString host = QUrl(page.url).host();
            page.failure = (host.isEmpty() ? QStringLiteral("(неверный адрес)") : host) + QStringLiteral(": ") + page.failure;
        }
        return page;
    });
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
    return readPages(urls, httpGetAll(requests, network, 4, [&](int finished) { progress(finished, total); }));
}
