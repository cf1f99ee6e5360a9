#include "article/article.h"
#include "blocking/blocking.h"
#include "downloadfixture.h"
#include "query/harvest.h"
#include "seams/dialogs.h"
#include "settings/services.h"
#include "testwindows.h"
#include "web/markupguard.h"
#include "web/pages.h"
#include "windows/createforms.h"
#include "windows/forms.h"
#include "windows/memolines.h"

#include <QTest>

class PagesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void headings_data();
    void headings();
    void guardedMarkup_data();
    void guardedMarkup();
    void pagesBeyondTheBoundsAreCut();
    void documentHoldsWhatThePagesHold();
    void builtInHarvest();
    void pageOverItsBoundIsReadUpToIt();
};

void PagesTest::headings_data()
{
    // Bytes and not text, because the encoding is part of the test: it may be named in the header,
    // in a meta tag or nowhere.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QStringList>("headings");
    // White space is collapsed as well: the line break, tab and spaces inside the h3 become one
    // space, and those at its ends go.
    QTest::newRow("utf-8 by header, nested markup")
        << u"<h2><a href='/x'>Цена</a> <span>окон</span></h2><h3>  Монтаж\n\t окон </h3>"_qs.toUtf8()
        << QByteArray("text/html; charset=utf-8") << QStringList{u"Цена окон"_qs, u"Монтаж окон"_qs};
    QTest::newRow("windows-1251 by header")
        << cp1251(u"<h2>Окна</h2>"_qs) << QByteArray("text/html; charset=windows-1251") << QStringList{u"Окна"_qs};
    QTest::newRow("windows-1251 by meta charset")
        << cp1251(u"<html><head><meta charset=\"windows-1251\"></head><body><h2>Двери</h2></body></html>"_qs)
        << QByteArray("text/html") << QStringList{u"Двери"_qs};
    QTest::newRow("windows-1251 by http-equiv")
        << cp1251(u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\"><h3>Рамы</h3>"_qs)
        << QByteArray("text/html") << QStringList{u"Рамы"_qs};
    // These bytes are not valid UTF-8, so the page has to be read as Windows-1251 although nothing
    // names a charset.
    QTest::newRow("undeclared windows-1251")
        << cp1251(u"<h2>Стекло</h2>"_qs) << QByteArray("text/html") << QStringList{u"Стекло"_qs};
    QTest::newRow("h1 and h4 ignored") << QByteArray("<h1>a</h1><h2>b</h2><h4>c</h4><H3>d</H3>")
                                       << QByteArray("text/html") << QStringList{u"b"_qs, u"d"_qs};
    QTest::newRow("script, style, template, noscript ignored")
        << QByteArray("<body><script>document.write('<h2>s</h2>')</script><noscript><h2>n</h2></noscript>"
                      "<template><h2>t</h2></template><style>h2{}</style><h2>real</h2>")
        << QByteArray("text/html") << QStringList{u"real"_qs};
    // As a browser builds it: the p stays inside the h2, the h3 is closed by the end.
    QTest::newRow("broken html recovered") << QByteArray("<div><h2>one<p>two</h2><h3>three") << QByteArray("text/html")
                                           << QStringList{u"onetwo"_qs, u"three"_qs};
    // A heading of white space keeps its place in the list as an empty string.
    QTest::newRow("empty heading") << QByteArray("<h2> </h2>") << QByteArray("text/html") << QStringList{QString()};
    // Each '<' becomes one div tag, which makes 100000 levels: code that calls itself once per
    // level could run out of stack here.
    QTest::newRow("deep nesting") << QByteArray("<h2>x</h2>") + QByteArray(100000, '<').replace("<", "<div>")
                                  << QByteArray("text/html") << QStringList{u"x"_qs};
    // A heading inside another is part of it: its text counts once.
    QTest::newRow("headings nested") << QByteArray(
        "<h2>one<div><h2>two<div><h3>three</h3></div></h2></div></h2><h2>four</h2>")
                                     << QByteArray("text/html") << QStringList{u"onetwothree"_qs, u"four"_qs};
    // An h2 left open holds the whole article: its h3 are part of it, in the main text too.
    const QString sentences = u"Пластиковые окна ставят в квартирах и домах, их выбирают по профилю. "_qs.repeated(6);
    const QByteArray paragraph = "<p>" + sentences.toUtf8() + "</p>";
    // Texts of neighbouring elements are joined without a space, as in "ОкнаПластиковые". The
    // sentences end in a space themselves, so simplified() takes off just the last one.
    QTest::newRow("an article inside a heading left open")
        << "<body><h2>Окна<div>" + paragraph + "<h3>Цены</h3>" + paragraph + "<h3>Монтаж</h3>" + paragraph + "</div>"
        << QByteArray("text/html; charset=utf-8")
        << QStringList{(u"Окна"_qs + sentences + u"Цены"_qs + sentences + u"Монтаж"_qs + sentences).simplified()};
}

void PagesTest::guardedMarkup_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("guarded");
    QTest::newRow("nothing to do") << QByteArray("<div><b>x</b></div>") << QByteArray("<div><b>x</b></div>");
    // Closed by an end tag, formatting elements get their own end tags there: the text after is built once.
    QTest::newRow("closed by an end tag")
        << QByteArray("<div><b id=1><i>x</div>y") << QByteArray("<div><b id=1><i>x</i></b></div>y");
    // The i is ended before the b that holds it. Its own end tag further on stays in the markup,
    // though nothing is left for it to close.
    QTest::newRow("closed by their own end tag, out of order")
        << QByteArray("<b><i>x</b>y</i>") << QByteArray("<b><i>x</i></b>y</i>");
    // The slash in href=/ is the attribute's value and does not close the tag, so the link counts
    // as open when the second p ends the first.
    QTest::newRow("closed by a start tag") << QByteArray("<p><a href=/>x<p>y") << QByteArray("<p><a href=/>x</a><p>y");
    QTest::newRow("closed by a list item")
        << QByteArray("<ul><li><font>x<li>y") << QByteArray("<ul><li><font>x</font><li>y");
    // The three b take up three levels, which leaves room for deepestNesting - 3 of the divs. The
    // other six are left out, and one line break stands for them all.
    QTest::newRow("a run of tags left out breaks the line once")
        << QByteArray("<b>").repeated(3) + QByteArray("<div>").repeated(deepestNesting + 3) + "x"
        << QByteArray("<b>").repeated(3) + QByteArray("<div>").repeated(deepestNesting - 3) + "<br>x";
}

void PagesTest::guardedMarkup()
{
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, guarded);
    const GuardedMarkup result = guardMarkup(html);
    QCOMPARE(result.html, guarded);
    // Leaving tags out for depth does not count as a cut: the row with six divs dropped must pass
    // here too.
    QVERIFY(!result.cut);
}

void PagesTest::pagesBeyondTheBoundsAreCut()
{
    // 500 formatting elements left open by a div, then thousands of texts: each is built once.
    QByteArray formatting = "<html><body><div>";
    // By the HTML parsing rules, formatting elements left open are opened again in each later
    // block: 500 of them over 4000 divs would make 2,000,000 elements. The ids keep the tags
    // different, because the rules reopen no more than three identical ones.
    for (int n = 0; n < 500; ++n)
        formatting += "<b id=b" + QByteArray::number(n) + ">";
    formatting += "</div>" + QByteArray("<div>x</div>").repeated(4000) + u"<p>Статья.</p>"_qs.toUtf8();
    const PageText page = readPage(formatting, "text/html; charset=utf-8");
    QVERIFY(!page.cut);
    // Exactly 4000 means that no text was lost and none was taken twice.
    QCOMPARE(page.mainText.count(u'x'), 4000);

    // More start tags than a page may have: read up to the last one it may, and noted.
    const QByteArray tags = QByteArray("<p>слово</p>").repeated(mostStartTags + 10);
    const GuardedMarkup guarded = guardMarkup(tags);
    QVERIFY(guarded.cut);
    QCOMPARE(guarded.html.count("<p>"), mostStartTags);
    QVERIFY(readPage(tags, "text/html; charset=utf-8").cut);
    // Lists nested past the deepest level: the line breaks put for the tags left out count too.
    const GuardedMarkup lists = guardMarkup(QByteArray("<ul><li>пункт").repeated(mostStartTags + 1000));
    // Each repeat has two start tags, so the input goes far past the bound. The sum below equals
    // mostStartTags only if the added line breaks are counted along with the tags that were kept.
    QVERIFY(lists.cut);
    QCOMPARE(lists.html.count("<br>") + lists.html.count("<ul>") + lists.html.count("<li>"), mostStartTags);

    // A main text longer than any article: read up to the bound, at a word's end.
    const QByteArray long_ = "<p>" + QByteArray("окно ").repeated(int(longestMainText / 5) + 100) + "</p>";
    const PageText longPage = readPage(long_, "text/html; charset=utf-8");
    QVERIFY(longPage.cut);
    QVERIFY(longPage.mainText.size() <= longestMainText);
    // The cut may leave neither half a word nor a space at the end.
    QVERIFY(longPage.mainText.endsWith(u"окно"_qs));
}

void PagesTest::headings()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QStringList, headings);
    const PageText page = readPage(body, contentType);
    QCOMPARE(page.headings, headings);
    // The main text's headings are some of the page's, counted the same way.
    QVERIFY(page.h2 + page.h3 <= page.headings.size());
}

void PagesTest::documentHoldsWhatThePagesHold()
{
    // An empty heading and a site without headings must stay distinct: the first gives an empty h,
    // the second an empty site. U+0001 is dropped and not escaped, because XML 1.0 does not allow
    // it even as a reference.
    const QByteArray xml = headingsDocument({{u"a & b"_qs, QString(), u"<c>\u0001"_qs}, {}});
    QCOMPARE(xml, QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><sites><site><h>a &amp; b</h><h></h>"
                             "<h>&lt;c&gt;</h></site><site/></sites>\n"));
}

void PagesTest::builtInHarvest()
{
    DownloadFixture f;
    const QString base = f.server.base();
    const QByteArray page =
        u"<html><body><h2>Как выбрать <b>окна</b></h2><h3>Отзывы</h3><h2>Цены</h2></body></html>"_qs.toUtf8();
    f.server.answer("/p/ok", {page, "text/html; charset=utf-8"});
    f.server.answer("/p/1251", {cp1251(u"<h2>Монтаж окон</h2>"_qs), "text/html; charset=windows-1251"});
    f.server.answer("/p/moved", {"", "text/html", 301, "Moved", (base + u"/p/ok"_qs).toUtf8()});
    f.server.answer("/p/tofile", {"", "text/html", 302, "Found", "file:///etc/hostname"});
    f.server.answer("/p/pdf", {"%PDF-1.4", "application/pdf"});
    f.server.answer("/p/huge", {QByteArray(6 * 1024 * 1024, 'x'), "text/html"});
    const QStringList paths{u"/p/ok"_qs,  u"/p/1251"_qs, u"/p/moved"_qs,  u"/p/tofile"_qs,
                            u"/p/pdf"_qs, u"/p/huge"_qs, u"/p/missing"_qs};
    f.server.answer("/search/xml", {searchAnswer(base, paths)});
    // No parser service: the program reads the pages itself.
    f.server.writeServices(f.dirs.program(), "[search]\r\nxmlproxy_endpoint=" + base.toUtf8()
                                                 + "/search/xml\r\nxmlproxy_user=u\r\nxmlproxy_key=k\r\n"
                                                   "[headings]\r\nparser_base=\r\n");
    download();

    const QStringList builtIn = memoLines(headingsUi().Memo1);
    QCOMPARE(builtIn,
             (QStringList{base + u"/p/ok"_qs, u"Как выбрать окна"_qs, QString(), u"Цены"_qs, base + u"/p/1251"_qs,
                          u"Монтаж окон"_qs, base + u"/p/moved"_qs, u"Как выбрать окна"_qs, QString(), u"Цены"_qs,
                          base + u"/p/tofile"_qs, base + u"/p/pdf"_qs, base + u"/p/huge"_qs, base + u"/p/missing"_qs}));
    QCOMPARE(statusText(), u"Выполнено"_qs);
    // The pages that failed are listed in "Анализ конкурентов", each by its address (its query
    // string left out); no dialog stops the work.
    QCOMPARE(Dialogs::shown(), QStringList());
    const QStringList failures = forms().article->analysis().failures;
    QCOMPARE(failures.size(), 3); // tofile, pdf, missing; the huge page is read up to 5 MiB
    QVERIFY(std::none_of(failures.cbegin(), failures.cend(),
                         [](const QString &failure) { return failure.contains(u"/p/huge"_qs); }));
    QVERIFY(failures.contains(base + u"/p/missing: HTTP/1.1 404 Not Found"_qs));
    QVERIFY(failures.contains(base + u"/p/pdf: не HTML-страница (application/pdf)"_qs));
    // The search, then each page (in parallel, so in any order); the redirect's hop asks for /p/ok again.
    QList<QByteArray> lines = f.server.distinctLines();
    QVERIFY(lines.takeFirst().startsWith("GET /search/xml?query="));
    std::sort(lines.begin(), lines.end());
    QCOMPARE(lines, (QList<QByteArray>{"GET /p/1251 HTTP/1.1", "GET /p/huge HTTP/1.1", "GET /p/missing HTTP/1.1",
                                       "GET /p/moved HTTP/1.1", "GET /p/ok HTTP/1.1", "GET /p/pdf HTTP/1.1",
                                       "GET /p/tofile HTTP/1.1"}));

    // The same headings through the parser service give the same headings list.
    QList<QStringList> sites{{u"Как выбрать окна"_qs, u"Отзывы"_qs, u"Цены"_qs},
                             {u"Монтаж окон"_qs},
                             {u"Как выбрать окна"_qs, u"Отзывы"_qs, u"Цены"_qs},
                             {},
                             {},
                             {},
                             {}};
    f.server.answer("/parser/parser.php", {headingsDocument(sites)});
    f.server.writeServices(f.dirs.program(), "[search]\r\nxmlproxy_endpoint=" + base.toUtf8()
                                                 + "/search/xml\r\nxmlproxy_user=u\r\nxmlproxy_key=k\r\n"
                                                   "[headings]\r\nparser_base="
                                                 + base.toUtf8()
                                                 + "\r\nparser_script_path=/var/www/parser/parser.php\r\n");
    Dialogs::clearShown();
    download();
    QCOMPARE(Dialogs::shown(), QStringList());
    QCOMPARE(memoLines(headingsUi().Memo1), builtIn);
}

void PagesTest::pageOverItsBoundIsReadUpToIt()
{
    // A page of 6 MiB: its first 5 MiB are read and it is noted as read up to its bound; a
    // failure of the same size is still a failure, and no more than its bound is read of it.
    HttpsServer server;
    TempFolders dirs;
    server.writeServices(dirs.program(), "");
    const QByteArray html = "<html><body><p>" + QByteArray("окно ").repeated(700 * 1024) + "</p></body></html>";
    server.answer("/big", {html, "text/html; charset=utf-8"});
    server.answer("/bigerror", {html, "text/html", 500, "Internal Server Error"});
    const QStringList urls{server.base() + u"/big"_qs, server.base() + u"/bigerror"_qs};
    const QList<Page> pages = readPages(urls, httpGetAll(pageRequests(urls), serviceSettings().network(), pagesAtOnce));
    QVERIFY2(pages[0].read, qPrintable(pages[0].failure));
    QVERIFY(pages[0].text.cut);
    QVERIFY(pages[0].text.mainText.contains(u"окно окно"_qs));
    QVERIFY(!pages[1].read);
    QCOMPARE(pageFailures(pages), (QStringList{server.base() + u"/big: "_qs + pageCutNote, pages[1].failure}));
}

QTEST_MAIN(PagesTest)
#include "tst_pages.moc"
