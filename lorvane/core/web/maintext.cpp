#include "web/maintext.h"

#include "text/words.h"

#include <QList>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <gumbo.h>
#include <vector>

namespace {

// ---- What an element is ------------------------------------------------

bool isElement(const GumboNode *node)
{
    return node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE;
}

bool isTextNode(const GumboNode *node)
{
    return node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE || node->type == GUMBO_NODE_CDATA;
}

const GumboVector *childrenOf(const GumboNode *node)
{
    if (isElement(node))
        return &node->v.element.children;
    return node->type == GUMBO_NODE_DOCUMENT ? &node->v.document.children : nullptr;
}

// Elements inside a line of text; any other element's start and end break the text.
bool isInline(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_A:
    case GUMBO_TAG_ABBR:
    case GUMBO_TAG_B:
    case GUMBO_TAG_BDI:
    case GUMBO_TAG_BDO:
    case GUMBO_TAG_CITE:
    case GUMBO_TAG_CODE:
    case GUMBO_TAG_DATA:
    case GUMBO_TAG_DFN:
    case GUMBO_TAG_EM:
    case GUMBO_TAG_FONT:
    case GUMBO_TAG_I:
    case GUMBO_TAG_KBD:
    case GUMBO_TAG_MARK:
    case GUMBO_TAG_Q:
    case GUMBO_TAG_S:
    case GUMBO_TAG_SAMP:
    case GUMBO_TAG_SMALL:
    case GUMBO_TAG_SPAN:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_SUB:
    case GUMBO_TAG_SUP:
    case GUMBO_TAG_TIME:
    case GUMBO_TAG_U:
    case GUMBO_TAG_VAR:
    case GUMBO_TAG_WBR:
        return true;
    default:
        return false;
    }
}

// Elements whose content is never text a reader sees, or the site's frame.
bool isFrameTag(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_NAV:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_FOOTER:
    case GUMBO_TAG_ASIDE:
    // The page's title, and the captions of its pictures.
    case GUMBO_TAG_H1:
    case GUMBO_TAG_FIGCAPTION:
    // A form's controls; the form itself may wrap a whole page.
    case GUMBO_TAG_BUTTON:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_OPTION:
    case GUMBO_TAG_OPTGROUP:
    case GUMBO_TAG_DATALIST:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_INPUT:
    case GUMBO_TAG_LABEL:
        return true;
    default:
        return false;
    }
}

// Blocks that leave when most of their text is link text.
bool isLinkListBlock(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_P:
    case GUMBO_TAG_DL:
        return true;
    default:
        return false;
    }
}

// Elements that are a paragraph of their own when scored; a container that
// holds text directly stands for the paragraph around that text.
bool isParagraphTag(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_TH:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_FIGCAPTION:
    case GUMBO_TAG_CAPTION:
        return true;
    default:
        return false;
    }
}

// The readability algorithms' first guess of a block by its tag.
double tagScore(GumboTag tag)
{
    switch (tag) {
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_MAIN:
        return 5;
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_TD:
    case GUMBO_TAG_BLOCKQUOTE:
        return 3;
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_FORM:
        return -3;
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_TH:
        return -5;
    default:
        return 0;
    }
}

QString attribute(const GumboElement &element, const char *name)
{
    const GumboAttribute *found = gumbo_get_attribute(&element.attributes, name);
    return found ? QString::fromUtf8(found->value) : QString();
}

bool isHidden(const GumboElement &element)
{
    if (gumbo_get_attribute(&element.attributes, "hidden"))
        return true;
    if (attribute(element, "aria-hidden").trimmed().compare(u"true", Qt::CaseInsensitive) == 0)
        return true;
    const GumboAttribute *style = gumbo_get_attribute(&element.attributes, "style");
    if (!style)
        return false;
    static const QRegularExpression invisible(
        QStringLiteral("(^|;)\\s*(display\\s*:\\s*none|visibility\\s*:\\s*hidden)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return invisible.match(QString::fromUtf8(style->value)).hasMatch();
}

bool hasFrameRole(const GumboElement &element)
{
    static const QStringList frameRoles{u"navigation"_qs,  u"banner"_qs, u"complementary"_qs,
                                        u"contentinfo"_qs, u"menu"_qs,   u"menubar"_qs,
                                        u"dialog"_qs,      u"search"_qs, u"alert"_qs};
    const QStringList roles = attribute(element, "role").toLower().split(u' ', Qt::SkipEmptyParts);
    return std::any_of(roles.cbegin(), roles.cend(), [](const QString &role) { return frameRoles.contains(role); });
}

bool leftOutByTag(const GumboElement &element)
{
    return isFrameTag(element.tag) || isHidden(element) || hasFrameRole(element);
}

// ---- Class and id hints --------------------------------------------------

enum Hint { NoHint = 0, FrameHint = 1, ArticleHint = 2 };

// The words of class and id values: "relatedPosts widget_text" gives
// related, posts, widget, text.
QStringList nameWords(const QString &names)
{
    QStringList words;
    QString word;
    const auto finish = [&] {
        if (!word.isEmpty())
            words << word.toLower();
        word.clear();
    };
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QChar c = names[i];
        if (!c.isLetterOrNumber()) {
            finish();
            continue;
        }
        if (c.isUpper() && i > 0 && names[i - 1].isLower())
            finish();
        word += c;
    }
    finish();
    return words;
}

bool namedBy(const QStringList &words, const QStringList &hints)
{
    return std::any_of(words.cbegin(), words.cend(), [&](const QString &word) {
        return std::any_of(hints.cbegin(), hints.cend(), [&](const QString &hint) { return word.startsWith(hint); });
    });
}

int hintsOf(const GumboElement &element)
{
    static const QStringList frame{u"comment"_qs,   u"sidebar"_qs,    u"menu"_qs,       u"nav"_qs,    u"related"_qs,
                                   u"recommend"_qs, u"trending"_qs,   u"share"_qs,      u"social"_qs, u"newsletter"_qs,
                                   u"subscribe"_qs, u"cookie"_qs,     u"consent"_qs,    u"banner"_qs, u"promo"_qs,
                                   u"advert"_qs,    u"breadcrumb"_qs, u"pagination"_qs, u"footer"_qs, u"header"_qs,
                                   u"popup"_qs,     u"modal"_qs,      u"tags"_qs};
    static const QStringList article{u"article"_qs, u"content"_qs, u"entry"_qs, u"main"_qs,
                                     u"post"_qs,    u"text"_qs,    u"body"_qs,  u"story"_qs};
    const QStringList words = nameWords(attribute(element, "class") + u' ' + attribute(element, "id"));
    if (words.isEmpty())
        return NoHint;
    return (namedBy(words, frame) ? FrameHint : NoHint) | (namedBy(words, article) ? ArticleHint : NoHint);
}

bool isArticleBody(const GumboElement &element)
{
    return attribute(element, "itemprop").split(u' ', Qt::SkipEmptyParts).contains(u"articleBody"_qs);
}

// ---- The page as a flat tree ---------------------------------------------

struct Node {
    const GumboNode *gumbo;
    qint32 parent;        // -1 for the root
    qint32 end;           // one past the last node of its subtree, in document order
    GumboTag tag;         // of an element; GUMBO_TAG_UNKNOWN for text
    bool text;            // a text node
    bool inLink;          // inside an <a>
    bool leftOut = false; // left out with all it holds
    qint64 ownChars = 0;  // a text node's characters without spaces
    qint32 ownCommas = 0;
    qint32 textStart = 0; // where a text node's text stands in the texts of the page
    qint32 textLength = 0;
    qint64 chars = 0;     // the characters kept in the subtree
    qint64 linkChars = 0; // of them, those in links
    qint32 links = 0;     // the links kept in the subtree
    int hints = NoHint;
    double score = 0;
    bool candidate = false;
};

class Extractor {
public:
    explicit Extractor(const GumboNode *document)
    {
        const GumboNode *body = findBody(document);
        if (body && !insideLeftOut(body))
            flatten(body);
    }

    MainText extract()
    {
        if (m_nodes.empty())
            return {};
        leaveOutByTag();
        leaveOutLinkLists();
        leaveOutByHints(m_nodes[0].chars);
        leaveOutLinkLists();
        QList<qint32> roots;
        const qint32 root = articleRoot();
        if (root >= 0)
            roots << root;
        else
            roots = bestBlocks();
        return textOf(roots);
    }

private:
    static const GumboNode *findBody(const GumboNode *document)
    {
        std::vector<const GumboNode *> stack{document};
        while (!stack.empty()) {
            const GumboNode *node = stack.back();
            stack.pop_back();
            if (isElement(node) && node->v.element.tag == GUMBO_TAG_BODY)
                return node;
            if (const GumboVector *children = childrenOf(node)) {
                for (unsigned i = children->length; i > 0; --i)
                    stack.push_back(static_cast<const GumboNode *>(children->data[i - 1]));
            }
        }
        return nullptr;
    }

    // A page whose root element is hidden (<html hidden>) shows nothing, as one whose body is.
    static bool insideLeftOut(const GumboNode *body)
    {
        for (const GumboNode *up = body->parent; up; up = up->parent) {
            if (isElement(up) && leftOutByTag(up->v.element))
                return true;
        }
        return false;
    }

    // The subtree in document order, with an explicit stack: pages may nest deep.
    void flatten(const GumboNode *body)
    {
        struct Open {
            qint32 index;
            unsigned next;
        };
        std::vector<Open> stack;
        const auto add = [&](const GumboNode *gumbo, qint32 parent) {
            const bool element = isElement(gumbo);
            Node node{gumbo, parent, 0, element ? gumbo->v.element.tag : GUMBO_TAG_UNKNOWN, !element, false};
            node.inLink = parent >= 0 && (m_nodes[size_t(parent)].inLink || m_nodes[size_t(parent)].tag == GUMBO_TAG_A);
            if (!element) {
                node.textStart = qint32(m_texts.size());
                m_texts += QString::fromUtf8(gumbo->v.text.text);
                node.textLength = qint32(m_texts.size() - node.textStart);
                const QStringView text = QStringView(m_texts).sliced(node.textStart, node.textLength);
                node.ownChars = charactersWithoutSpaces(text);
                node.ownCommas = qint32(text.count(u',') + text.count(u'，'));
            }
            m_nodes.push_back(node);
            stack.push_back({qint32(m_nodes.size() - 1), 0});
        };
        add(body, -1);
        while (!stack.empty()) {
            Open &top = stack.back();
            const Node &node = m_nodes[size_t(top.index)];
            const GumboVector *children = node.text ? nullptr : childrenOf(node.gumbo);
            while (children && top.next < children->length) {
                const auto *child = static_cast<const GumboNode *>(children->data[top.next++]);
                if (isElement(child) || isTextNode(child)) {
                    add(child, top.index);
                    break;
                }
            }
            if (&stack.back() != &top)
                continue; // a child was added
            m_nodes[size_t(top.index)].end = qint32(m_nodes.size());
            stack.pop_back();
        }
    }

    // Whether the node or one of its ancestors is left out.
    bool isLeftOut(qint32 index) const
    {
        for (; index >= 0; index = m_nodes[size_t(index)].parent) {
            if (m_nodes[size_t(index)].leftOut)
                return true;
        }
        return false;
    }

    // Whether one of the node's ancestors is an h2 or h3 heading.
    bool isInHeading(qint32 index) const
    {
        for (index = m_nodes[size_t(index)].parent; index >= 0; index = m_nodes[size_t(index)].parent) {
            const GumboTag tag = m_nodes[size_t(index)].tag;
            if (tag == GUMBO_TAG_H2 || tag == GUMBO_TAG_H3)
                return true;
        }
        return false;
    }

    void leaveOutByTag()
    {
        for (Node &node : m_nodes) {
            if (!node.text)
                node.leftOut = leftOutByTag(node.gumbo->v.element);
        }
    }

    void leaveOutByHints(qint64 pageChars)
    {
        for (size_t i = 1; i < m_nodes.size(); ++i) {
            Node &node = m_nodes[i];
            if (node.text)
                continue;
            node.hints = hintsOf(node.gumbo->v.element);
            // Real wrappers have such names too ("widget Blog1", "elementor-widget-wrap").
            if (node.hints == FrameHint && 2 * node.chars < pageChars)
                node.leftOut = true;
        }
    }

    // A block, or a span of two links or more inside a line of text (a pop-up
    // of a name's articles, an inline menu), judged by its links.
    static bool isLinkList(const Node &node)
    {
        return isLinkListBlock(node.tag) || (node.tag == GUMBO_TAG_SPAN && node.links >= 2);
    }

    // A paragraph of 150 characters or more with a link for every 50 at
    // most and a fifth of its text outside them (a digest's, a news story's)
    // is prose, however much of it the links cover; a menu or a list of
    // headlines in a paragraph is short per link, or all link.
    static bool isProse(const Node &node)
    {
        constexpr qint64 shortestProse = 150;
        constexpr qint64 charactersPerLink = 50;
        return node.tag == GUMBO_TAG_P && node.chars >= shortestProse && node.links * charactersPerLink <= node.chars
               && 5 * (node.chars - node.linkChars) >= node.chars;
    }

    // A digest's entry: a list item of a linked headline (and maybe its
    // picture's link) with a summary of 20 characters or more outside the
    // links, a fifth of its text at least. A menu's or a list of headlines'
    // entry has no such text, or only a date.
    static bool isDigestEntry(const Node &node)
    {
        constexpr qint64 shortestSummary = 20;
        const qint64 summary = node.chars - node.linkChars;
        return node.tag == GUMBO_TAG_LI && node.links <= 2 && summary >= shortestSummary && 5 * summary >= node.chars;
    }

    // From the innermost blocks out, so a list of links inside an article
    // leaves and the article stays. Prose and a digest's entries keep their
    // links, and they count as their text for the blocks around them.
    void leaveOutLinkLists()
    {
        for (Node &node : m_nodes) {
            node.chars = node.text ? node.ownChars : 0;
            node.linkChars = node.text && node.inLink ? node.ownChars : 0;
            node.links = node.tag == GUMBO_TAG_A ? 1 : 0;
        }
        for (size_t i = m_nodes.size(); i-- > 1;) {
            Node &node = m_nodes[i];
            if (!node.text && !node.leftOut && isLinkList(node) && 2 * node.linkChars > node.chars) {
                if (isProse(node) || isDigestEntry(node))
                    node.linkChars = 0;
                else
                    node.leftOut = true;
            }
            if (node.leftOut)
                continue;
            Node &parent = m_nodes[size_t(node.parent)];
            parent.chars += node.chars;
            parent.linkChars += node.linkChars;
            parent.links += node.links;
        }
    }

    // The one element that says it holds the article, of the first kind
    // that gives one.
    qint32 articleRoot() const
    {
        const std::function<bool(const Node &)> kinds[] = {
            [](const Node &node) { return isArticleBody(node.gumbo->v.element); },
            [](const Node &node) { return node.tag == GUMBO_TAG_ARTICLE; },
            [](const Node &node) {
                return node.tag == GUMBO_TAG_MAIN
                       || attribute(node.gumbo->v.element, "role").split(u' ', Qt::SkipEmptyParts).contains(u"main"_qs);
            },
        };
        constexpr qint64 shortestArticle = 500;
        for (const auto &isKind : kinds) {
            QList<qint32> found;
            for (qint32 i = 0; i < qint32(m_nodes.size()); ++i) {
                const Node &node = m_nodes[size_t(i)];
                if (node.text || node.chars < shortestArticle || !isKind(node) || isLeftOut(i))
                    continue;
                // One inside another of the same kind is part of it.
                if (!found.isEmpty() && i < m_nodes[size_t(found.last())].end)
                    continue;
                found << i;
            }
            if (found.size() == 1)
                return found.first();
            if (found.size() > 1)
                return -1;
        }
        return -1;
    }

    void addScore(qint32 index, double score)
    {
        Node &node = m_nodes[size_t(index)];
        if (!node.candidate) {
            node.candidate = true;
            node.score =
                tagScore(node.tag) + ((node.hints & ArticleHint) ? 25 : 0) - ((node.hints & FrameHint) ? 25 : 0);
        }
        node.score += score;
    }

    // The readability score: each paragraph of 25 characters or more gives
    // 1, one for each comma and one for each 100 characters (up to 3) to the
    // block around it, half of that to the next, and less to those beyond.
    QList<qint32> bestBlocks()
    {
        // The text of each block, not counting that of blocks inside it.
        std::vector<qint64> ownChars(m_nodes.size(), 0);
        std::vector<qint32> ownCommas(m_nodes.size(), 0);
        std::vector<char> kept(m_nodes.size(), 0);
        std::vector<qint32> blockOf(m_nodes.size(), 0); // the nearest ancestor that is not inline
        kept[0] = !m_nodes[0].leftOut;
        for (size_t i = 1; i < m_nodes.size(); ++i) {
            const qint32 parent = m_nodes[i].parent;
            kept[i] = kept[size_t(parent)] && !m_nodes[i].leftOut;
            blockOf[i] = parent > 0 && isInline(m_nodes[size_t(parent)].tag) ? blockOf[size_t(parent)] : parent;
            if (kept[i] && m_nodes[i].text) {
                ownChars[size_t(blockOf[i])] += m_nodes[i].ownChars;
                ownCommas[size_t(blockOf[i])] += m_nodes[i].ownCommas;
            }
        }
        std::vector<double> paragraphs(m_nodes.size(), 0);
        for (qint32 i = 0; i < qint32(m_nodes.size()); ++i) {
            if (ownChars[size_t(i)] < 20)
                continue;
            const double score = 1 + ownCommas[size_t(i)] + std::min<qint64>(ownChars[size_t(i)] / 100, 3);
            qint32 ancestor = isParagraphTag(m_nodes[size_t(i)].tag) ? m_nodes[size_t(i)].parent : i;
            for (int level = 0; ancestor >= 0 && level < 5; ++level, ancestor = m_nodes[size_t(ancestor)].parent) {
                paragraphs[size_t(ancestor)] += score / (level == 0 ? 1 : level == 1 ? 2 : level * 3);
                addScore(ancestor, 0);
            }
        }
        qint32 top = -1;
        for (qint32 i = 0; i < qint32(m_nodes.size()); ++i) {
            Node &node = m_nodes[size_t(i)];
            if (!node.candidate)
                continue;
            node.score += paragraphs[size_t(i)];
            node.score *= 1 - (node.chars > 0 ? double(node.linkChars) / double(node.chars) : 0);
            if (top < 0 || node.score > m_nodes[size_t(top)].score)
                top = i;
        }
        if (top <= 0)
            return {0};
        top = climb(top);
        return withSiblings(top);
    }

    // A parent that scores higher than the best block holds the article with it.
    qint32 climb(qint32 top) const
    {
        double lastScore = m_nodes[size_t(top)].score;
        const double threshold = lastScore / 3;
        for (qint32 parent = m_nodes[size_t(top)].parent; parent > 0; parent = m_nodes[size_t(parent)].parent) {
            const Node &node = m_nodes[size_t(parent)];
            if (!node.candidate)
                continue;
            if (node.score < threshold)
                break;
            if (node.score > lastScore)
                return parent;
            lastScore = node.score;
        }
        // A block alone in its parent is as good as the parent.
        for (qint32 parent = m_nodes[size_t(top)].parent; parent > 0 && onlyChild(top);
             parent = m_nodes[size_t(parent)].parent)
            top = parent;
        return top;
    }

    bool onlyChild(qint32 index) const
    {
        const Node &parent = m_nodes[size_t(m_nodes[size_t(index)].parent)];
        int elements = 0;
        for (qint32 child = m_nodes[size_t(index)].parent + 1; child < parent.end; child = m_nodes[size_t(child)].end) {
            if (!m_nodes[size_t(child)].text)
                ++elements;
            else if (m_nodes[size_t(child)].ownChars > 0)
                return false;
        }
        return elements == 1;
    }

    // A block's kind among its siblings: its tag and the first word of its
    // class without a digit, as a site builder names its record blocks ("r"
    // of "r t-rec t-rec_pt_30"). A grid's columns ("col-md-8", "col-md-4")
    // are no kind: their widths tell them apart, and a sidebar is one.
    QString kindOf(const Node &node) const
    {
        const QStringList classes = attribute(node.gumbo->v.element, "class").split(u' ', Qt::SkipEmptyParts);
        const auto named = std::find_if(classes.cbegin(), classes.cend(), [](const QString &name) {
            return std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.isDigit(); });
        });
        return named == classes.cend() ? QString() : QString::number(node.tag) + u' ' + *named;
    }

    // How many kept element siblings, itself among them, are of the block's kind.
    int rowLength(qint32 index) const
    {
        const QString kind = kindOf(m_nodes[size_t(index)]);
        if (kind.isEmpty())
            return 0;
        const Node &parent = m_nodes[size_t(m_nodes[size_t(index)].parent)];
        int length = 0;
        for (qint32 child = m_nodes[size_t(index)].parent + 1; child < parent.end; child = m_nodes[size_t(child)].end) {
            const Node &sibling = m_nodes[size_t(child)];
            if (!sibling.text && !sibling.leftOut && kindOf(sibling) == kind)
                ++length;
        }
        return length;
    }

    // Whether the parent shows the block among blocks of its kind only, or
    // alone, with no text of its own: what is left out (a style, a script) aside.
    bool amongItsKind(qint32 index) const
    {
        const QString kind = kindOf(m_nodes[size_t(index)]);
        const Node &parent = m_nodes[size_t(m_nodes[size_t(index)].parent)];
        for (qint32 child = m_nodes[size_t(index)].parent + 1; child < parent.end; child = m_nodes[size_t(child)].end) {
            const Node &node = m_nodes[size_t(child)];
            if (node.text ? node.ownChars > 0
                          : !node.leftOut && child != index && (kind.isEmpty() || kindOf(node) != kind))
                return false;
        }
        return true;
    }

    // The outermost block, of those that hold the best block through rows of
    // one kind only (a page builder's widget among widgets, in a column, in
    // a section), that stands in a row of three of its kind or more: a site
    // builder's record, a page builder's section. None: -1.
    qint32 rowMember(qint32 top) const
    {
        constexpr int shortestRow = 3;
        qint32 member = -1;
        for (qint32 up = top; up > 0; up = m_nodes[size_t(up)].parent) {
            if (rowLength(up) >= shortestRow)
                member = up;
            if (!amongItsKind(up))
                break;
        }
        return member;
    }

    // The best block with the siblings that hold the article with it: those
    // that score close to it and paragraphs of prose; when it stands in a row
    // of blocks of one kind, where the article is cut into records of a
    // paragraph or a heading each, every block of the row whose text is not
    // mostly links.
    QList<qint32> withSiblings(qint32 top) const
    {
        const qint32 member = rowMember(top);
        const qint32 first = member >= 0 ? member : top;
        const Node &best = m_nodes[size_t(top)];
        const Node &parent = m_nodes[size_t(m_nodes[size_t(first)].parent)];
        const double threshold = std::max(10.0, best.score * 0.2);
        const QString bestClass = attribute(m_nodes[size_t(first)].gumbo->v.element, "class");
        const QString rowKind = member >= 0 ? kindOf(m_nodes[size_t(member)]) : QString();
        QList<qint32> chosen;
        for (qint32 child = m_nodes[size_t(first)].parent + 1; child < parent.end; child = m_nodes[size_t(child)].end) {
            const Node &sibling = m_nodes[size_t(child)];
            if (child == first) {
                chosen << child;
                continue;
            }
            if (sibling.text || sibling.leftOut)
                continue;
            const double bonus = !bestClass.isEmpty() && attribute(sibling.gumbo->v.element, "class") == bestClass
                                     ? best.score * 0.2
                                     : 0;
            const double density = sibling.chars > 0 ? double(sibling.linkChars) / double(sibling.chars) : 1;
            const bool inRow = !rowKind.isEmpty() && kindOf(sibling) == rowKind && density < 0.25;
            if ((sibling.candidate && sibling.score + bonus >= threshold)
                || (sibling.tag == GUMBO_TAG_P && sibling.chars > 80 && density < 0.25) || inRow)
                chosen << child;
        }
        return chosen;
    }

    MainText textOf(const QList<qint32> &roots) const
    {
        MainText main;
        for (const qint32 root : roots) {
            if (isLeftOut(root))
                continue;
            // A heading inside another is part of it, as in the page's headings,
            // also when the main text lies inside a heading the page left open.
            const bool inHeading = isInHeading(root);
            std::vector<qint32> open; // the elements being read, innermost last
            qint32 heading = -1;      // the outermost h2 or h3 being read
            qsizetype headingStart = 0;
            const auto closeUpTo = [&](qint32 index) {
                while (!open.empty() && m_nodes[size_t(open.back())].end <= index) {
                    if (open.back() == heading) {
                        main.headings << QStringView(main.text).sliced(headingStart).toString().simplified();
                        heading = -1;
                    }
                    if (!isInline(m_nodes[size_t(open.back())].tag))
                        main.text += u'\n';
                    open.pop_back();
                }
            };
            const qint32 end = m_nodes[size_t(root)].end;
            for (qint32 i = root; i < end;) {
                closeUpTo(i);
                const Node &node = m_nodes[size_t(i)];
                if (node.leftOut) {
                    i = node.end;
                } else if (node.text) {
                    main.text += QStringView(m_texts).sliced(node.textStart, node.textLength);
                    ++i;
                } else {
                    if (!isInline(node.tag))
                        main.text += u'\n';
                    if ((node.tag == GUMBO_TAG_H2 || node.tag == GUMBO_TAG_H3) && heading < 0 && !inHeading) {
                        main.h2 += node.tag == GUMBO_TAG_H2 ? 1 : 0;
                        main.h3 += node.tag == GUMBO_TAG_H3 ? 1 : 0;
                        heading = i;
                        headingStart = main.text.size();
                    }
                    open.push_back(i++);
                }
            }
            closeUpTo(end);
        }
        return main;
    }

    std::vector<Node> m_nodes;
    QString m_texts; // every text node's text, one after another
};

} // namespace

MainText mainTextOf(const GumboInternalNode *document)
{
    return Extractor(document).extract();
}
