#pragma once

#include <QByteArray>
#include <QByteArrayView>

// What a page's markup may cost the HTML5 parser, bounded before it parses:
// the tree it builds stays linear in the page's bytes, whatever the markup.
//  - Nesting: browsers stop nesting at a depth of a few hundred; here a start
//    tag that would open a level beyond 512 is left out, with its end tag,
//    and the text it held stays where it is. The depth is that of the tree a
//    browser builds: the elements whose end tags may be left out (p, li,
//    option, td, ...) are closed as the HTML rules close them.
//  - Formatting elements (b, i, a, font, ...) that an end or start tag closes
//    without their own end tag stay active under the HTML rules and are built
//    again before every text that follows, 500 of them for each word of a page
//    made so; here they get their end tags where they close, so the parser
//    builds each once.
//  - Elements: a page of more than 50,000 start tags kept (and line breaks
//    put for tags left out) is read up to that one.
constexpr int deepestNesting = 512;
constexpr int mostStartTags = 50000;

struct GuardedMarkup {
    QByteArray html;
    bool cut = false; // the page was read up to mostStartTags
};
GuardedMarkup guardMarkup(QByteArrayView html);
