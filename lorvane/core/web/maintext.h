#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

struct GumboInternalNode;

// The main text of a page as a reader sees it: the article, without the
// site's frame, menus, comments, link lists, sidebars, banners and forms'
// controls. Found on the parsed page in the manner of the readability
// algorithms:
//  1. Left out whole: code (script, style, noscript, template), svg,
//     iframe, nav, header, footer, aside; the controls of a form (the form
//     itself stays); hidden elements (the hidden attribute,
//     aria-hidden="true", inline display:none or visibility:hidden); the
//     roles of a page's frame (navigation, banner, complementary,
//     contentinfo, menu, menubar, dialog, search, alert).
//  2. Left out by its class or id: an element named by a word of the frame
//     (comment, sidebar, menu, related, share, cookie, ...) and by none of
//     the article (article, content, entry, main, post, text, body, story),
//     unless it holds half or more of the page's text.
//  3. Left out for its links: a block (div, section, ul, ol, li, table, p,
//     dl) more than half of whose text is link text, judged from the
//     innermost blocks out; not a paragraph of prose, nor a digest's entry
//     (a list item of a linked headline with a summary beside it).
//  4. The article root: the one element with itemprop="articleBody", else
//     the one <article>, else the one <main> or role="main", holding at
//     least 500 characters without spaces; else the block that scores best
//     by its paragraphs' text, with its siblings of close score. When that
//     block stands in a row of three blocks of one kind or more (tag and
//     first class: a site builder's records), the whole row, but for its
//     blocks of mostly links.
// An element other than an inline one (a, b, span, ...) starts and ends a
// line of the text.
struct MainText {
    QString text;
    int h2 = 0; // the h2 and h3 headings within the main text
    int h3 = 0;
    // Their texts, white space collapsed; a heading inside another is part of it.
    QStringList headings;
};
MainText mainTextOf(const GumboInternalNode *document);
