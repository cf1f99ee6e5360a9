#include "web/markupguard.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <algorithm>
#include <cctype>
#include <vector>

namespace {

class MarkupGuard {
public:
    explicit MarkupGuard(QByteArrayView html) : m_html(html) {}

    // The page with the tags beyond the deepest level left out, formatting
    // elements closed where they close, up to the last start tag it may have.
    GuardedMarkup page()
    {
        qsizetype at = 0;
        while ((at = m_html.indexOf('<', at)) >= 0 && at + 1 < m_html.size() && m_cutAt < 0)
            at = tag(at);
        const qsizetype end = m_cutAt >= 0 ? m_cutAt : m_html.size();
        if (m_copied == 0 && end == m_html.size())
            return {m_html.toByteArray(), false};
        m_out.append(m_html.sliced(m_copied, end - m_copied));
        return {m_out, m_cutAt >= 0};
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
            const bool dropped = endTag(name);
            closeFormatting(at);
            if (dropped)
                drop(at, end + 1, name);
            return end + 1;
        }
        if (m_startTags >= mostStartTags) {
            m_cutAt = at;
            return m_html.size();
        }
        const bool selfClosing = m_foreign > 0 && m_html[end - 1] == '/';
        const bool kept = isVoid(name) || selfClosing || startTag(name);
        m_startTags += kept ? 1 : 0;
        closeFormatting(at);
        if (!kept)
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
        static const QSet<QByteArray> names{"area",  "base",   "br",       "col",     "embed", "hr",     "img",
                                            "input", "keygen", "link",     "meta",    "param", "source", "track",
                                            "wbr",   "image",  "basefont", "bgsound", "frame"};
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
            "address",  "article",    "aside",  "blockquote", "center", "details", "dialog", "dir",     "div", "dl",
            "fieldset", "figcaption", "figure", "footer",     "form",   "h1",      "h2",     "h3",      "h4",  "h5",
            "h6",       "header",     "hgroup", "hr",         "main",   "menu",    "nav",    "ol",      "p",   "pre",
            "section",  "summary",    "table",  "ul",         "li",     "dd",      "dt",     "listing", "xmp"};
        return names.contains(name);
    }

    static bool isHeading(const QByteArray &name)
    {
        return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
    }

    // The innermost open element of that name above the nearest of the boundaries; -1 when none.
    qsizetype inScope(const QByteArray &name, std::initializer_list<const char *> extraBoundaries) const
    {
        static const QList<QByteArray> boundaries{"applet", "caption", "html",   "table",    "td",
                                                  "th",     "marquee", "object", "template", "button"};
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

    static bool isFormatting(const QByteArray &name)
    {
        static const QSet<QByteArray> names{"a",    "b", "big",   "code",   "em",     "font", "i",
                                            "nobr", "s", "small", "strike", "strong", "tt",   "u"};
        return names.contains(name);
    }

    // Pops the open elements down to the one at `position`, that one too
    // (`explicitly`: the last is closed by its own end tag).
    void pop(qsizetype position, bool explicitly = false)
    {
        while (qsizetype(m_stack.size()) > position && position >= 0) {
            const Open &open = m_stack.back();
            if (!open.dropped && isFormatting(open.name) && !(explicitly && qsizetype(m_stack.size()) == position + 1))
                m_closes.append("</" + open.name + ">");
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
        pop(position, true);
        return dropped;
    }

    // Gives the formatting elements the tag at `at` closed without their end tags those end tags, before it.
    void closeFormatting(qsizetype at)
    {
        if (m_closes.isEmpty())
            return;
        m_out.append(m_html.sliced(m_copied, at - m_copied));
        m_out.append(m_closes);
        m_copied = at;
        m_closes.clear();
    }

    // Leaves a tag out; one that would break the line still does.
    // Leaves a tag out; one that would break the line still does (a run of
    // them with nothing between breaks it once).
    void drop(qsizetype from, qsizetype to, const QByteArray &name)
    {
        static const QSet<QByteArray> inlineNames{"a", "abbr", "b",     "cite", "code",   "em",  "font", "i",
                                                  "q", "s",    "small", "span", "strong", "sub", "sup",  "u"};
        const bool adjoining = from == m_copied && m_out.endsWith("<br>");
        m_out.append(m_html.sliced(m_copied, from - m_copied));
        if (!inlineNames.contains(name) && !adjoining) {
            m_out.append("<br>");
            ++m_startTags; // an element too
        }
        m_copied = to;
    }

    QByteArrayView m_html;
    QByteArray m_out;
    qsizetype m_copied = 0;
    std::vector<Open> m_stack;
    QHash<QByteArray, std::vector<qsizetype>> m_positions;
    qsizetype m_dropped = 0;
    int m_foreign = 0;
    QByteArray m_closes; // end tags owed to formatting elements closed by the tag being read
    int m_startTags = 0;
    qsizetype m_cutAt = -1; // where the page is cut; -1: nowhere
};

} // namespace

GuardedMarkup guardMarkup(QByteArrayView html)
{
    return MarkupGuard(html).page();
}
