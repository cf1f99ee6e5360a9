/*
 * Turns fetched result pages into PageText: labels, headings and main text. pageRequests() builds
 * one request per address, and readPages() later pairs each result with its address by index, so
 * both lists must keep the same order. For each HTML answer, readPage() brings the bytes to UTF-8,
 * bounds the markup, parses it once and runs separate walks over that one tree. The tree lives
 * only inside readPage(); what leaves it are strings, counts and the cut flag. The walks here keep
 * their own stacks instead of recursing, so nesting depth costs heap, not call stack.
 */
#include "web/pages.h"

#include "oncores.h"
#include "text/textfile.h"
#include "web/maintext.h"
#include "web/markupguard.h"

#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QUrl>
#include <cctype>
#include <gumbo.h>
#include <memory>
#include <vector>

namespace {

// A <meta charset="..."> or <meta http-equiv="Content-Type" content="...; charset=..."> near the start.
QByteArray metaCharset(const QByteArray &body)
{
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps each byte to one character, so the search works before the charset is known and
    // toLatin1() gives the same bytes back.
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
    // Gumbo gives <template> a node type of its own but keeps its data in v.element too; v.element
    // may be read only after this test.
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
    bool inHeading = false; // a heading inside another is part of it: each text goes to one heading
    std::vector<Open> stack;
    const auto enter = [&](const GumboNode *node, bool code) {
        Open open{node, 0, code, false};
        if (isElement(node)) {
            const GumboTag tag = node->v.element.tag;
            // The flag is inherited, so text at any depth below a script or template stays out.
            open.code = code || isCode(tag);
            if ((tag == GUMBO_TAG_H2 || tag == GUMBO_TAG_H3) && !open.code && !inHeading) {
                open.heading = inHeading = true;
                // The entry starts empty and stays in the list even if no text follows. inHeading
                // is set only along with it, so last() below has an entry to add to.
                headings << QString();
            }
        } else if ((node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE
                    || node->type == GUMBO_NODE_CDATA)
                   && !code && inHeading) {
            headings.last() += QString::fromUtf8(node->v.text.text);
        }
        stack.push_back(open);
    };
    enter(root, false);
    while (!stack.empty()) {
        Open &top = stack.back();
        const GumboVector *children = isElement(top.node)                     ? &top.node->v.element.children
                                      : top.node->type == GUMBO_NODE_DOCUMENT ? &top.node->v.document.children
                                                                              : nullptr;
        if (children && top.next < children->length) {
            const auto *child = static_cast<const GumboNode *>(children->data[top.next++]);
            // enter() may reallocate the stack, which leaves `top` dangling: its `next` is
            // advanced before the call, and the loop fetches it anew afterwards.
            enter(child, top.code);
            continue;
        }
        // Only the entry that opened the heading closes it. With an h3 inside a div inside an h2,
        // "A ", "B" and " C" join into the one heading "A B C".
        if (top.heading)
            inHeading = false;
        stack.pop_back();
    }
    // Collapsed only once whole: trimming each piece would lose the space between "A " and "B".
    for (QString &heading : headings)
        heading = heading.simplified();
    return headings;
}

bool isHtmlElement(const GumboNode *node, GumboTag tag)
{
    // The namespace matters because SVG has a <title> as well, and an icon's title must not pass
    // for the page's.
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
            // Pushed last to first, so that the first child is popped first and the text comes out
            // in document order.
            for (unsigned i = children.length; i > 0; --i)
                stack.push_back(static_cast<const GumboNode *>(children.data[i - 1]));
        }
    }
    return text.simplified();
}

// The first <title>, <meta name="description"> and h1 of the page, in document order.
void readLabels(const GumboNode *document, PageText &page)
{
    // Flags rather than tests for empty strings: an empty first <title> still counts as the first,
    // and a later one does not replace it.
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
        // What is neither an element nor the document was skipped above, so the other branch is
        // surely the document node.
        const GumboVector &children = isElement(node) ? node->v.element.children : node->v.document.children;
        for (unsigned i = children.length; i > 0; --i)
            stack.push_back(static_cast<const GumboNode *>(children.data[i - 1]));
    }
}

bool looksLikeHtml(const QByteArray &contentType, const QByteArray &body)
{
    const QByteArray type = contentType.toLower();
    if (type.contains("html"))
        return true;
    // The body is consulted only when no type was sent; "text/plain" is refused even if the body
    // starts with a tag.
    return type.isEmpty() && body.trimmed().startsWith('<');
}

} // namespace

QString decodePage(const QByteArray &body, const QByteArray &contentType)
{
    // The header's charset is tried before the page's own; one that decodeCharset() gives no text
    // for passes the turn to the next.
    for (const QByteArray &charset : {declaredCharset(contentType), metaCharset(body)}) {
        if (const std::optional<QString> text = decodeCharset(body, charset))
            return *text;
    }
    // The bytes are checked first because fromUtf8() would silently replace bad ones. "Пр" in
    // Windows-1251 is CF F0; CF opens a two-byte sequence that F0 cannot continue, so the page
    // goes to decodeAnsi().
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
    // Being declared UTF-8, or declaring nothing, is not enough: with invalid bytes the page still
    // goes through decodePage(), so the parser gets valid UTF-8.
    return utf8 && isValidUtf8(body) ? body : decodePage(body, contentType).toUtf8();
}

} // namespace

namespace {

// A main text longer than any article is read up to its last word within
// the bound; returns whether it was cut.
bool cutMainText(QString &text)
{
    if (text.size() <= longestMainText)
        return false;
    // Starts at the first character past the bound, which exists because the text is longer. Were
    // the bound 10, "hello brave world" would have the "e" of "brave" there and be cut to "hello";
    // with 11 it would find the space and keep "hello brave".
    qsizetype end = longestMainText;
    while (end > 0 && !text[end].isSpace())
        --end;
    text.truncate(end);
    return true;
}

} // namespace

PageText readPage(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray utf8 = utf8Page(body, contentType);
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0; // a broken page must not fill memory with its faults
    // Must outlive the parse tree, whose nodes point into this buffer; being declared before the
    // scope guard, it is destroyed after the tree.
    const GuardedMarkup html = guardMarkup(utf8);
    GumboOutput *output = gumbo_parse_with_options(&options, html.html.data(), size_t(html.html.size()));
    const auto free = qScopeGuard([&] { gumbo_destroy_output(&options, output); });
    PageText page;
    page.headings = headingsOf(output->document);
    MainText main = mainTextOf(output->document);
    page.mainText = std::move(main.text);
    page.h2 = main.h2;
    page.h3 = main.h3;
    page.mainHeadings = std::move(main.headings);
    readLabels(output->document, page);
    // Cut after the heading counts and mainHeadings were taken, so those still cover the whole
    // main text. A separate statement, because inside the || below a cut markup would skip the
    // call.
    const bool textCut = cutMainText(page.mainText);
    page.cut = html.cut || textCut;
    return page;
}

QString pageNoteName(const QString &url)
{
    const QUrl address(url);
    // A bare word such as "okna" is a valid relative address to QUrl, hence the test for a host as
    // well.
    if (!address.isValid() || address.host().isEmpty())
        return QStringLiteral("(неверный адрес)");
    // User info goes too, so a login written in the address does not show up in a note.
    return address.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

QList<Page> readPages(const QStringList &urls, const std::vector<HttpResult> &results)
{
    // The calls may run at the same time: each only reads the shared lists and fills a Page of its
    // own.
    return onCores<Page>(urls.size(), [&](qsizetype i) {
        const HttpResult &result = results[size_t(i)];
        // `failure` starts as the request's error, and while it is empty the page counts as good.
        // A result without an answer must therefore carry an error, since the answer is read below
        // when there is none.
        Page page{urls[i], false, {}, result.error};
        if (result.answer && !looksLikeHtml(result.answer->contentType, result.answer->body))
            page.failure = QStringLiteral("не HTML-страница (%1)").arg(QString::fromLatin1(result.answer->contentType));
        if (page.failure.isEmpty()) {
            page.read = true;
            page.text = readPage(result.answer->body, result.answer->contentType);
            // Three bounds end in this one flag: the download's, the markup's and the main text's.
            page.text.cut = page.text.cut || result.answer->cut; // read up to its bound
        } else {
            page.failure = pageNoteName(page.url) + QStringLiteral(": ") + page.failure;
        }
        return page;
    });
}

std::vector<HttpRequest> pageRequests(const QStringList &urls)
{
    std::vector<HttpRequest> requests;
    // No address is skipped or merged, duplicates included: a gap here would shift the later
    // results onto the wrong addresses.
    for (const QString &url : urls) {
        requests.push_back({.url = url,
                            .connectTimeoutMs = 15000,
                            .maxRedirects = 5,
                            .maxBytes = 5 * 1024 * 1024,
                            .totalTimeoutMs = 30000,
                            .keepFirstBytes = true});
    }
    return requests;
}
