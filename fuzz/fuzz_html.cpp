// The page reader over any page: the headings of the built-in harvest and the
// main text of the competitor analysis. A marker character is put after every
// '>' of the page, so that text starts inside every kind of element. On pages
// small enough to walk recursively, a plain walk of the same parse counts the
// markers that the main text may hold and those of the headings: no text of
// an element that is always left out reaches the main text (which holds a
// part of the rest), and the headings hold exactly the text of their
// elements outside script, style, noscript and template (a heading inside
// another is part of the outer one: its text counts once). The walk parses
// the markup as the reader does, after the guard on what markup may cost.
#include "fuzzinput.h"
#include "query/harvest.h"
#include "web/markupguard.h"
#include "web/pages.h"

#include <gumbo.h>

#include <cstdlib>

namespace {

const QChar marker(0xE000);

bool isCode(GumboTag tag)
{
    return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_NOSCRIPT || tag == GUMBO_TAG_TEMPLATE;
}

bool isExcluded(const GumboElement &element)
{
    static const GumboTag frame[] = {GUMBO_TAG_SVG,      GUMBO_TAG_IFRAME,   GUMBO_TAG_NAV,    GUMBO_TAG_HEADER,
                                     GUMBO_TAG_FOOTER,   GUMBO_TAG_ASIDE,    GUMBO_TAG_H1,     GUMBO_TAG_FIGCAPTION,
                                     GUMBO_TAG_BUTTON,   GUMBO_TAG_SELECT,   GUMBO_TAG_OPTION, GUMBO_TAG_OPTGROUP,
                                     GUMBO_TAG_DATALIST, GUMBO_TAG_TEXTAREA, GUMBO_TAG_INPUT,  GUMBO_TAG_LABEL};
    for (const GumboTag tag : frame) {
        if (element.tag == tag)
            return true;
    }
    return isCode(element.tag) || gumbo_get_attribute(&element.attributes, "hidden") != nullptr;
}

struct Expected {
    qsizetype mainMarkers = 0;
    qsizetype headingMarkers = 0;
};

void walk(const GumboNode *node, bool inBody, bool excluded, bool inCode, int headings, Expected &expected)
{
    const GumboVector *children = nullptr;
    if (node->type == GUMBO_NODE_DOCUMENT) {
        children = &node->v.document.children;
    } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
        const GumboElement &element = node->v.element;
        inBody = inBody || element.tag == GUMBO_TAG_BODY;
        excluded = excluded || isExcluded(element);
        inCode = inCode || isCode(element.tag);
        if ((element.tag == GUMBO_TAG_H2 || element.tag == GUMBO_TAG_H3) && !inCode)
            ++headings;
        children = &element.children;
    } else if (node->type != GUMBO_NODE_COMMENT) {
        const qsizetype markers = QString::fromUtf8(node->v.text.text).count(marker);
        if (inBody && !excluded)
            expected.mainMarkers += markers;
        if (!inCode)
            expected.headingMarkers += headings > 0 ? markers : 0;
    }
    for (unsigned i = 0; children && i < children->length; ++i)
        walk(static_cast<const GumboNode *>(children->data[i]), inBody, excluded, inCode, headings, expected);
}

Expected expectedMarkers(const QByteArray &html)
{
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    const GuardedMarkup guarded = guardMarkup(html);
    GumboOutput *output = gumbo_parse_with_options(&options, guarded.html.constData(), size_t(guarded.html.size()));
    Expected expected;
    walk(output->document, false, false, false, 0, expected);
    gumbo_destroy_output(&options, output);
    return expected;
}

// The page as valid UTF-8 without a byte-order mark, with a marker after every '>'.
QByteArray markedPage(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.remove(marker).remove(QChar(0xFEFF));
    return text.replace(u'>', QStringLiteral(">") + marker).toUtf8();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray page = markedPage(fuzzBytes(data, size));
    const PageText text = readPage(page, QByteArrayLiteral("text/html"));
    (void)headingsDocument({text.headings});

    // Pages of up to 200 tags nest within the reader's depth limit.
    const QByteArray parsed = decodePage(page, QByteArrayLiteral("text/html")).toUtf8();
    if (parsed.count('<') > 200)
        return 0;
    const Expected expected = expectedMarkers(parsed);
    qsizetype headingMarkers = 0;
    for (const QString &heading : text.headings)
        headingMarkers += heading.count(marker);
    if (text.mainText.count(marker) > expected.mainMarkers || headingMarkers != expected.headingMarkers
        || text.h2 + text.h3 > text.headings.size()) {
        qWarning(
            "main text: %lld markers, at most %lld; headings: %lld markers, expected %lld; h2 %d, h3 %d, %lld headings",
            qlonglong(text.mainText.count(marker)), qlonglong(expected.mainMarkers), qlonglong(headingMarkers),
            qlonglong(expected.headingMarkers), text.h2, text.h3, qlonglong(text.headings.size()));
        qWarning("%s", qPrintable(text.headings.join(u'|')));
        std::abort();
    }
    return 0;
}
