#include "web/pages.h"

#include "oncores.h"
#include "text/textfile.h"
#include "web/maintext.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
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

// Elements whose content is never shown, or code.
bool isCode(GumboTag tag)
{
    return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_NOSCRIPT || tag == GUMBO_TAG_TEMPLATE;
}

bool isElement(const GumboNode *node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

// The h2 and h3 headings of the whole page in document order, with an
// explicit stack (a hostile page may nest very deep).
QStringList headingsOf(const GumboNode *root)
{
    struct Open {
        const GumboNode *node;
        unsigned next; // the next child to visit
        bool code, heading;
    };
    QStringList headings;
    std::vector<qsizetype> openHeadings;
    std::vector<Open> stack;
    const auto enter = [&](const GumboNode *node, bool code) {
        Open open{node, 0, code, false};
        if (isElement(node)) {
            const GumboTag tag = node->v.element.tag;
            open.code = code || isCode(tag);
            if ((tag == GUMBO_TAG_H2 || tag == GUMBO_TAG_H3) && !open.code) {
                open.heading = true;
                openHeadings.push_back(headings.size());
                headings << QString();
            }
        } else if ((node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE
                    || node->type == GUMBO_NODE_CDATA) && !code && !openHeadings.empty()) {
            const QString text = QString::fromUtf8(node->v.text.text);
            for (const qsizetype heading : openHeadings)
                headings[heading] += text;
        }
        stack.push_back(open);
    };
    enter(root, false);
    while (!stack.empty()) {
        Open &top = stack.back();
        const GumboVector *children = isElement(top.node) ? &top.node->v.element.children
                                      : top.node->type == GUMBO_NODE_DOCUMENT ? &top.node->v.document.children
                                                                               : nullptr;
        if (children && top.next < children->length) {
            const auto *child = static_cast<const GumboNode *>(children->data[top.next++]);
            enter(child, top.code);
            continue;
        }
        if (top.heading)
            openHeadings.pop_back();
        stack.pop_back();
    }
    for (QString &heading : headings)
        heading = heading.simplified();
    return headings;
}

bool isHtmlElement(const GumboNode *node, GumboTag tag)
{
    return isElement(node) && node->v.element.tag == tag && node->v.element.tag_namespace == GUMBO_NAMESPACE_HTML;
}

// The text of an element's descendants, code left out, white space collapsed.
QString textWithin(const GumboNode *element)
{
    QString text;
    std::vector<const GumboNode *> stack{element};
    while (!stack.empty()) {
        const GumboNode *node = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA) {
            text += QString::fromUtf8(node->v.text.text);
        } else if (isElement(node) && !isCode(node->v.element.tag)) {
            const GumboVector &children = node->v.element.children;
            for (unsigned i = children.length; i > 0; --i)
                stack.push_back(static_cast<const GumboNode *>(children.data[i - 1]));
        }
    }
    return text.simplified();
}

// The first <title>, <meta name="description"> and h1 of the page, in document order.
void readLabels(const GumboNode *document, PageText &page)
{
    bool title = false, description = false, h1 = false;
    std::vector<const GumboNode *> stack{document};
    while (!stack.empty() && !(title && description && h1)) {
        const GumboNode *node = stack.back();
        stack.pop_back();
        if (!isElement(node) && node->type != GUMBO_NODE_DOCUMENT)
            continue;
        if (!title && isHtmlElement(node, GUMBO_TAG_TITLE)) {
            page.title = textWithin(node);
            title = true;
            continue;
        }
        if (!h1 && isHtmlElement(node, GUMBO_TAG_H1)) {
            page.h1 = textWithin(node);
            h1 = true;
            continue;
        }
        if (!description && isHtmlElement(node, GUMBO_TAG_META)) {
            const GumboAttribute *name = gumbo_get_attribute(&node->v.element.attributes, "name");
            const GumboAttribute *content = gumbo_get_attribute(&node->v.element.attributes, "content");
            if (name && content && QByteArray(name->value).trimmed().compare("description", Qt::CaseInsensitive) == 0) {
                page.description = QString::fromUtf8(content->value).simplified();
                description = true;
            }
            continue;
        }
        if (isElement(node) && isCode(node->v.element.tag))
            continue;
        const GumboVector &children = isElement(node) ? node->v.element.children : node->v.document.children;
        for (unsigned i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode *>(children.data[i - 1]));
    }
}

// The parser checks the open elements for each new one, so a page nested
// absurdly deep would take it hours. Browsers stop nesting at a depth of a
// few hundred; here a start tag that would open a level beyond 512 is left
// out, with its end tag, and the text it held stays where it is. The depth
// is that of the tree a browser builds: the elements whose end tags may be
// left out (p, li, option, td, ...) are closed as the HTML rules close them.
constexpr int deepestNesting = 512;

class NestingGuard {
public:
    explicit NestingGuard(QByteArrayView html) : m_html(html) {}

    // The page with the tags beyond the deepest level left out.
    QByteArray page()
    {
        qsizetype at = 0;
        while ((at = m_html.indexOf('<', at)) >= 0 && at + 1 < m_html.size())
            at = tag(at);
        if (m_copied == 0)
            return m_html.toByteArray();
        m_out.append(m_html.sliced(m_copied));
        return m_out;
    }

private:
    struct Open {
        QByteArray name;
        bool dropped;
    };

    // Reads the markup that starts at `at`; returns where the scan goes on.
    qsizetype tag(qsizetype at)
    {
        if (m_html.sliced(at).startsWith("<!--")) {
            const qsizetype end = m_html.indexOf("-->", at + 4);
            return end < 0 ? m_html.size() : end + 3;
        }
        const char next = m_html[at + 1];
        if (next == '!' || next == '?') {
            const qsizetype end = m_html.indexOf('>', at);
            return end < 0 ? m_html.size() : end + 1;
        }
        const bool closing = next == '/';
        const qsizetype nameStart = at + (closing ? 2 : 1);
        qsizetype nameEnd = nameStart;
        while (nameEnd < m_html.size() && isNameChar(m_html[nameEnd], nameEnd == nameStart))
            ++nameEnd;
        if (nameEnd == nameStart)
            return at + 1; // text
        const qsizetype end = tagEnd(nameEnd);
        if (end < 0)
            return m_html.size();
        const QByteArray name = m_html.sliced(nameStart, nameEnd - nameStart).toByteArray().toLower();
        if (closing) {
            if (endTag(name))
                drop(at, end + 1, name);
            return end + 1;
        }
        const bool selfClosing = m_foreign > 0 && m_html[end - 1] == '/';
        if (!isVoid(name) && !selfClosing && !startTag(name))
            drop(at, end + 1, name);
        if (name == "plaintext")
            return m_html.size();
        if (isRawText(name))
            return rawTextEnd(end + 1, name);
        return end + 1;
    }

    static bool isNameChar(char c, bool first)
    {
        return std::isalpha(uchar(c)) || (!first && (std::isdigit(uchar(c)) || c == '-' || c == ':' || c == '_'));
    }

    // The '>' that ends a tag, quoted attribute values skipped; -1 when none.
    qsizetype tagEnd(qsizetype from) const
    {
        char quote = 0;
        for (qsizetype i = from; i < m_html.size(); ++i) {
            const char c = m_html[i];
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                if (i > 0 && m_html[i - 1] == '=')
                    quote = c;
            } else if (c == '>') {
                return i;
            }
        }
        return -1;
    }

    // Where "</name" stands next, in any letter case; the end when nowhere.
    qsizetype rawTextEnd(qsizetype from, const QByteArray &name)
    {
        for (qsizetype at = m_html.indexOf("</", from); at >= 0; at = m_html.indexOf("</", at + 2)) {
            if (m_html.size() - at - 2 >= name.size()
                && m_html.sliced(at + 2, name.size()).compare(name, Qt::CaseInsensitive) == 0)
                return at;
        }
        return m_html.size();
    }

    static bool isVoid(const QByteArray &name)
    {
        static const QSet<QByteArray> names{"area", "base", "br", "col", "embed", "hr", "img", "input", "keygen",
                                            "link", "meta", "param", "source", "track", "wbr", "image", "basefont",
                                            "bgsound", "frame"};
        return names.contains(name);
    }

    static bool isRawText(const QByteArray &name)
    {
        return name == "script" || name == "style" || name == "textarea" || name == "title" || name == "xmp";
    }

    // Whether a p is closed by this start tag.
    static bool closesP(const QByteArray &name)
    {
        static const QSet<QByteArray> names{
            "address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl",
            "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header",
            "hgroup", "hr", "main", "menu", "nav", "ol", "p", "pre", "section", "summary", "table", "ul", "li",
            "dd", "dt", "listing", "xmp"};
        return names.contains(name);
    }

    static bool isHeading(const QByteArray &name)
    {
        return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
    }

    // The innermost open element of that name above the nearest of the boundaries; -1 when none.
    qsizetype inScope(const QByteArray &name, std::initializer_list<const char *> extraBoundaries) const
    {
        static const QList<QByteArray> boundaries{"applet", "caption", "html", "table", "td", "th",
                                                  "marquee", "object", "template", "button"};
        const auto found = m_positions.constFind(name);
        if (found == m_positions.constEnd() || found->empty())
            return -1;
        const qsizetype position = found->back();
        const auto above = [&](const QByteArray &boundary) {
            const auto open = m_positions.constFind(boundary);
            return open == m_positions.constEnd() || open->empty() || open->back() < position;
        };
        if (!std::all_of(boundaries.cbegin(), boundaries.cend(), above))
            return -1;
        for (const char *boundary : extraBoundaries) {
            if (!above(QByteArray(boundary)))
                return -1;
        }
        return position;
    }

    bool topIs(const QByteArray &name) const { return !m_stack.empty() && m_stack.back().name == name; }

    // Pops the open elements down to the one at `position`, that one too.
    void pop(qsizetype position)
    {
        while (qsizetype(m_stack.size()) > position && position >= 0) {
            const Open &open = m_stack.back();
            m_positions[open.name].pop_back();
            if (open.dropped)
                --m_dropped;
            if (open.name == "svg" || open.name == "math")
                --m_foreign;
            m_stack.pop_back();
        }
    }

    // A start tag: closes what it closes implicitly, then opens. Returns false
    // when it would open a level beyond the deepest.
    bool startTag(const QByteArray &name)
    {
        if (name == "html" || name == "body" || name == "head")
            return true;
        if (closesP(name))
            pop(inScope("p", {}));
        if (name == "li")
            pop(inScope("li", {"ul", "ol"}));
        if (name == "dd" || name == "dt")
            pop(std::max(inScope("dd", {"dl"}), inScope("dt", {"dl"})));
        if (isHeading(name) && !m_stack.empty() && isHeading(m_stack.back().name))
            pop(m_stack.size() - 1);
        if (name == "option" || name == "optgroup") {
            if (topIs("option"))
                pop(m_stack.size() - 1);
            if (name == "optgroup" && topIs("optgroup"))
                pop(m_stack.size() - 1);
        }
        if (name == "tr")
            pop(inScope("tr", {}));
        if (name == "td" || name == "th") {
            pop(inScope("td", {}));
            pop(inScope("th", {}));
        }
        if (name == "a" || name == "select" || name == "button" || name == "form" || name == "nobr")
            pop(inScope(name, {}));

        const bool dropped = qsizetype(m_stack.size()) - m_dropped >= deepestNesting;
        m_positions[name].push_back(qsizetype(m_stack.size()));
        m_stack.push_back({name, dropped});
        m_dropped += dropped ? 1 : 0;
        m_foreign += name == "svg" || name == "math" ? 1 : 0;
        return !dropped;
    }

    // An end tag: closes its element and those inside it. Returns whether
    // its element was one left out.
    bool endTag(const QByteArray &name)
    {
        const auto found = m_positions.constFind(name);
        if (found == m_positions.constEnd() || found->empty())
            return false;
        const qsizetype position = found->back();
        const bool dropped = m_stack[size_t(position)].dropped;
        pop(position);
        return dropped;
    }

    // Leaves a tag out; one that would break the line still does.
    void drop(qsizetype from, qsizetype to, const QByteArray &name)
    {
        static const QSet<QByteArray> inlineNames{"a", "abbr", "b", "cite", "code", "em", "font", "i", "q", "s",
                                                  "small", "span", "strong", "sub", "sup", "u"};
        m_out.append(m_html.sliced(m_copied, from - m_copied));
        if (!inlineNames.contains(name))
            m_out.append("<br>");
        m_copied = to;
    }

    QByteArrayView m_html;
    QByteArray m_out;
    qsizetype m_copied = 0;
    std::vector<Open> m_stack;
    QHash<QByteArray, std::vector<qsizetype>> m_positions;
    qsizetype m_dropped = 0;
    int m_foreign = 0;
};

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
    const QByteArray html = NestingGuard(utf8).page();
    GumboOutput *output = gumbo_parse_with_options(&options, html.data(), size_t(html.size()));
    const auto free = qScopeGuard([&] { gumbo_destroy_output(&options, output); });
    PageText page;
    page.headings = headingsOf(output->document);
    MainText main = mainTextOf(output->document);
    page.mainText = std::move(main.text);
    page.h2 = main.h2;
    page.h3 = main.h3;
    page.mainHeadings = std::move(main.headings);
    readLabels(output->document, page);
    return page;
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
