// The main text of a page, rule by rule, on small pages of our own.
#include "text/words.h"
#include "web/maintext.h"
#include "web/pages.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// An article's paragraph: long enough, with commas, as real text is.
QString paragraph(int n)
{
    // The number makes each paragraph different, so a lost, repeated or misplaced one shows up in
    // the comparison.
    return u"Абзац %1: пластиковые окна служат долго, если их правильно установить, вовремя регулировать "
           "фурнитуру и следить за уплотнителем, который со временем теряет упругость."_qs.arg(n);
}

// The article: paragraphs of text under an h2.
QString article(int paragraphs = 6)
{
    // The heading and the paragraphs have to match articleText() word for word; a change here
    // needs the same change there.
    QString html = u"<h2>Как выбрать окна</h2>"_qs;
    for (int i = 1; i <= paragraphs; ++i)
        html += u"<p>"_qs + paragraph(i) + u"</p>"_qs;
    return html;
}

// What the reader should see of that article: its words, white space collapsed.
QString articleText(int paragraphs = 6)
{
    QStringList lines{u"Как выбрать окна"_qs};
    for (int i = 1; i <= paragraphs; ++i)
        lines << paragraph(i);
    // Joined by single spaces because rules() collapses the white space of the extracted text
    // before it compares.
    return lines.join(u' ');
}

QByteArray page(const QString &body)
{
    // The bytes are UTF-8, in line with the content type that the tests pass to readPage().
    return (u"<!doctype html><html><head><title>Окна</title></head><body>"_qs + body + u"</body></html>"_qs).toUtf8();
}

// Text enough to tempt a naive reader: longer than the article's paragraphs.
QString lure(const QString &what)
{
    // Saying the phrase three times with commas between gives the block the length and punctuation
    // of real prose, so that neither of these alone can give it away as secondary text.
    return what + u", "_qs + what + u", и снова "_qs + what + u" — здесь много слов, чтобы текст казался важным."_qs;
}

} // namespace

// Most cases are rows of one table: a page and the text a reader should see on it. A new rule
// usually needs only a new row in rules_data(); the heading counts and the character count have
// tests of their own.
class MainTextTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rules_data();
    void rules();
    void headingsCountedInTheMainTextOnly();
    void charactersWithoutSpaces_data();
    void charactersWithoutSpaces();
};

void MainTextTest::rules_data()
{
    // The page goes in as raw bytes, as it would arrive from a server.
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("expected");

    // An ASP.NET page: the whole body is one form; only its controls leave.
    QTest::newRow("form wrapper keeps its text, not its controls")
        << page(u"<form id='aspnetForm' action='/'><div class='page'>"_qs + article()
                + u"<label>Ваш город</label><input value='Москва'><select><option>Москва</option><option>Тверь"
                  "</option></select><button>Найти</button><textarea>Напишите отзыв</textarea></div></form>"_qs)
        << articleText();
    // The list is made of links, the div holds plain words without a single link. The second can
    // therefore be recognised by its class, not by its share of link text.
    QTest::newRow("ul.nav and div.menu") << page(
        u"<ul class='nav navbar'><li><a href='/'>Главная</a></li><li><a href='/okna'>Окна</a></li></ul>"
        "<div class='menu'>Каталог Доставка Оплата Контакты</div><div class='wrap'>"_qs
        + article() + u"</div>"_qs) << articleText();
    // The comments are long, have commas and no links, and share a parent with the article, so the
    // names "comments" and "comment-body" are what sets them apart.
    QTest::newRow("comment thread inside the article's block")
        << page(u"<div class='post'>"_qs + article() + u"<div id='comments'><div class='comment-body'><p>"_qs
                + lure(u"Отличная статья, спасибо автору"_qs) + u"</p></div><div class='comment-body'><p>"_qs
                + lure(u"А у меня окна потеют"_qs) + u"</p></div></div></div>"_qs)
        << articleText();
    // The name "more" stands on a block whose words are nearly all inside links, while the article
    // beside it has none.
    QTest::newRow("link list inside the article's block")
        << page(u"<div class='wrap'>"_qs + article()
                + u"<div class='more'>Читайте также: <a href='/1'>Как утеплить окна на зиму своими руками</a> "
                  "<a href='/2'>Монтаж окон в деревянном доме по ГОСТ</a></div></div>"_qs)
        << articleText();
    // Here the class names speak only of column widths, and the side column holds real paragraphs,
    // though short ones. It has to lose to the article's column by its content.
    QTest::newRow("sidebar in a plain column")
        << page(u"<div class='row'><div class='col-md-9'>"_qs + article()
                + u"</div><div class='col-md-3'><p>Акция недели: москитная сетка в подарок при заказе.</p>"
                  "<p>Звоните: 8 800 000-00-00, без выходных.</p></div></div>"_qs)
        << articleText();
    // The opposite case: the text is as long as prose, and the id is what marks it as a sidebar.
    QTest::newRow("sidebar by its name") << page(u"<div class='content'>"_qs + article()
                                                 + u"</div><div id='sidebar'><p>"_qs
                                                 + lure(u"Популярные товары магазина"_qs) + u"</p></div>"_qs)
                                         << articleText();
    // "widget" is a name that often marks side blocks, but here the element holds the whole
    // article. Dropping it by name would leave the page empty.
    QTest::newRow("a name of the frame on the page's wrapper")
        << page(u"<div class='widget Blog' id='Blog1'>"_qs + article() + u"</div>"_qs) << articleText();
    // The two style values differ in spacing and in letter case on purpose; a plain search for
    // "display:none" would miss the first and a case-sensitive one the second.
    QTest::newRow("roles, aria-hidden and inline styles hide")
        << page(u"<div role='navigation'>Главная Каталог</div><div role='banner'>Окна Москвы</div>"
                "<div role='dialog'>Мы используем файлы cookie</div><div aria-hidden='true'>Скрытое меню</div>"
                "<div style='color:red; display : none'>Всплывающее окно</div>"
                "<div style='VISIBILITY:hidden'>Невидимый блок</div><div hidden>Скрыто атрибутом</div>"
                "<div class='text'>"_qs
                + article() + u"</div>"_qs)
        << articleText();
    // Put together without page(), because the hidden attribute has to sit on the html element
    // itself.
    QTest::newRow("a hidden page shows nothing")
        << u"<html hidden><body><div class='text'>"_qs.toUtf8() + article().toUtf8() + "</div></body></html>"
        << QString();
    // The company text outside the article element is prose too, so without the root rule it could
    // be taken in along with the article.
    QTest::newRow("the article root: only the one article counts")
        << page(u"<div class='about'><p>"_qs + lure(u"О компании: мы работаем с 2001 года"_qs) + u"</p><p>"_qs
                + lure(u"Наши мастера прошли обучение"_qs) + u"</p></div><article>"_qs + article() + u"</article>"_qs)
        << articleText();
    // The heading, the byline and the call to subscribe lie inside article but outside
    // articleBody, so choosing the outer element would add all three.
    QTest::newRow("articleBody comes before article")
        << page(u"<article><h1>Заголовок</h1><div class='byline'>Иван Петров, 1 марта</div>"
                "<div itemprop='articleBody'>"_qs
                + article() + u"</div><p>"_qs + lure(u"Подпишитесь на наш канал"_qs) + u"</p></article>"_qs)
        << articleText();
    // If the article element were taken here, the result would be the short note alone and the
    // real text would be lost.
    QTest::newRow("a short article element is no root")
        << page(u"<article><p>Короткая заметка.</p></article><div class='entry'>"_qs + article() + u"</div>"_qs)
        << articleText();
    // HTML closes an open p when the next one starts, so these are 600 neighbours and not 600
    // levels of nesting. Both columns are built by lambdas that are called on the spot.
    QTest::newRow("600 unclosed p") <<
        [] {
            QString html;
            for (int i = 1; i <= 600; ++i)
                html += u"<p>Строка %1 текста"_qs.arg(i);
            return page(u"<div class='entry'>"_qs + html + u"</div>"_qs);
        }()
                                    << [] {
                                           QStringList lines;
                                           for (int i = 1; i <= 600; ++i)
                                               lines << u"Строка %1 текста"_qs.arg(i);
                                           return lines.join(u' ');
                                       }();
    // The option elements have no end tags either. The reader has to find the end of the select
    // and still reach the article behind it.
    QTest::newRow("600 options before the article") << [] {
        QString options;
        for (int i = 1; i <= 600; ++i)
            options += u"<option>Город %1"_qs.arg(i);
        return page(u"<select name='city'>"_qs + options + u"</select><div>"_qs + article() + u"</div>"_qs);
    }() << articleText();
    // 1500 div elements are opened and none is closed, so the article sits at the bottom of a very
    // deep tree; a depth limit may flatten the tree but must not cut the text.
    QTest::newRow("nested deeper than a browser nests: the text stays")
        << page(QString(u"<div>"_qs).repeated(1500) + article()) << articleText();
    // A digest: every paragraph tells a story through a few long links.
    const auto digestItem = [](int n) {
        // arg() replaces all three places marked %1 with the same number, so the links of each
        // item differ from those of the others.
        return u"Выпуск %1: <a href='/n/%1a'>производители профиля для пластиковых окон подняли цены на пятнадцать "
               "процентов</a>, пишет <a href='/n/%1b'>отраслевой журнал о строительстве и ремонте</a>; монтажники "
               "советуют заказывать окна до осени."_qs.arg(n);
    };
    // Link text outweighs the rest in each paragraph, yet the words between the links form a
    // sentence. The share of link text alone must not remove such a paragraph.
    QTest::newRow("a digest keeps paragraphs whose links cover most of them") <<
        [&] {
            QString items;
            for (int i = 1; i <= 5; ++i)
                items += u"<p>"_qs + digestItem(i) + u"</p>"_qs;
            return page(u"<nav><a href='/'>Главная</a> <a href='/news'>Новости</a></nav><div class='digest'>"_qs + items
                        + u"</div>"_qs);
        }() <<
        [&] {
            QStringList lines;
            // The expected text is made from the same items with their tags cut out, so the
            // wording has to be changed in one place only.
            for (int i = 1; i <= 5; ++i)
                lines << QString(digestItem(i)).remove(QRegularExpression(u"<[^>]*>"_qs));
            return lines.join(u' ');
        }();
    // The counterpart of the digest: nothing but spaces stands between these links, so no sentence
    // holds them together and the paragraph has to go.
    QTest::newRow("a paragraph of headlines still leaves for its links")
        << page(u"<div class='wrap'>"_qs + article()
                + u"<p><a href='/1'>Как утеплить пластиковые окна на зиму своими руками без лишних затрат</a> "
                  "<a href='/2'>Монтаж окон в деревянном доме по ГОСТ: пошаговая инструкция мастера</a> "
                  "<a href='/3'>Чем мыть пластиковые окна, чтобы не было разводов на стекле</a></p></div>"_qs)
        << articleText();
    // Only the inner span with its three links is removed. The comma after it then joins the name
    // directly, which gives "Иван Петров, директор завода." without a gap.
    QTest::newRow("a pop-up of links inside a paragraph leaves, the paragraph and a lone link stay")
        << page(u"<div class='wrap'>"_qs + article(2)
                + u"<p>Об этом сообщил <span class='person'><a href='/p/1'>Иван Петров</a><span class='popup'>"
                  "<a href='/a/1'>Пластиковые окна подорожали на десять процентов за год</a> <a href='/a/2'>Монтаж "
                  "окон зимой: что нужно знать заранее</a> <a href='/p/1'>Ещё</a></span></span>, директор завода.</p>"
                  "</div>"_qs)
        << articleText(2) + u" Об этом сообщил Иван Петров, директор завода."_qs;
    // The result has to be empty; falling back to the text of the whole page would return the
    // menus.
    QTest::newRow("a page of menus only has no main text")
        << page(u"<header><a href='/'>Окна</a></header><nav><a href='/a'>Каталог</a></nav>"
                "<ul><li><a href='/b'>Двери</a></li><li><a href='/c'>Балконы</a></li></ul>"_qs)
        << QString();
}

void MainTextTest::rules()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, expected);
    // simplified() trims the ends and turns each run of white space into one space, so the tests
    // do not depend on where the reader breaks lines.
    QCOMPARE(readPage(html, "text/html; charset=utf-8").mainText.simplified(), expected);
}

void MainTextTest::headingsCountedInTheMainTextOnly()
{
    // A shop's category page: filters, product cards and a menu around the
    // description; the headings of the cards and the menu are not the text's.
    QString cards;
    // Twelve cards with an h3 each far outnumber the two h3 of the description, so a count that
    // strays outside the main text is easy to notice.
    for (int i = 1; i <= 12; ++i) {
        cards += u"<div class='product-card'><a href='/p/%1'><img src='/i/%1.jpg'><h3>Окно ПВХ REHAU %1 "
                 "1300×1400 мм</h3></a><div class='price'>%1 990 ₽</div><a href='/p/%1'>Подробнее</a>"
                 "<button>В корзину</button></div>"_qs.arg(i);
    }
    // One h2 and two h3, each followed by a paragraph: these are the numbers checked below.
    const QString description = u"<h2>Пластиковые окна в Москве</h2><p>"_qs + paragraph(1)
                                + u"</p><h3>Монтаж</h3><p>"_qs + paragraph(2) + u"</p><h3>Гарантия</h3><p>"_qs
                                + paragraph(3) + u"</p>"_qs;
    // The filters and the footer bring one more h3 each, and an h1 stands above the catalogue.
    const QByteArray html = page(
        u"<header><div class='logo'>ОкнаСити</div><nav><a href='/'>Главная</a><a href='/okna'>Окна</a></nav></header>"
        "<h1>Пластиковые окна</h1><div class='catalog'><div class='filters'><form><h3>Профиль</h3>"
        "<label><input type='checkbox'>REHAU</label><label><input type='checkbox'>KBE</label></form>"
        "<ul class='brands'><li><a href='/b/1'>REHAU</a></li><li><a href='/b/2'>VEKA</a></li></ul></div>"
        "<div class='products'>"_qs
        + cards
        + u"</div><div class='pager'><a href='?p=2'>2</a><a href='?p=3'>3</a></div>"
          "<div class='category-description'>"_qs
        + description + u"</div></div><footer><h3>Контакты</h3><p>Москва, ул. Оконная, 1</p></footer>"_qs);
    const PageText text = readPage(html, "text/html; charset=utf-8");
    QCOMPARE(text.mainText.simplified(), u"Пластиковые окна в Москве "_qs + paragraph(1) + u" Монтаж "_qs + paragraph(2)
                                             + u" Гарантия "_qs + paragraph(3));
    QCOMPARE(text.h2, 1);
    // Counted over the whole page there would be 16: one in the filters, 12 on the cards, two here
    // and one in the footer.
    QCOMPARE(text.h3, 2);
    QCOMPARE(text.mainHeadings, (QStringList{u"Пластиковые окна в Москве"_qs, u"Монтаж"_qs, u"Гарантия"_qs}));
    // The headings harvest still takes every heading of the page.
    QCOMPARE(text.headings.size(), 1 + 12 + 1 + 2 + 1);
}

void MainTextTest::charactersWithoutSpaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("count");
    // Five letters remain once the ordinary space, the tab, the line break, the no-break space and
    // the em space (U+2003) are left out.
    QTest::newRow("spaces, tabs, line breaks, no-break spaces") << u" а\tб\nв\u00A0г\u2003д "_qs << qint64(5);
    // Each half has seven characters: four letters, two brackets or quotes, and a comma or an
    // ellipsis. Only the space between them is not counted.
    QTest::newRow("punctuation counts") << u"«окна», (окна)…"_qs << qint64(14);
    // QString stores the last character as two 16-bit units, so counting units would give 6; four
    // letters and one symbol make 5.
    QTest::newRow("a character beyond 16 bits counts once") << u"окно 🪟"_qs << qint64(5);
}

void MainTextTest::charactersWithoutSpaces()
{
    QFETCH(QString, text);
    QFETCH(qint64, count);
    // The leading :: is needed because the test method has the same name and would otherwise hide
    // the function under test.
    QCOMPARE(::charactersWithoutSpaces(text), count);
}

// No widgets are used here, so the test runs without a window system.
QTEST_GUILESS_MAIN(MainTextTest)
#include "tst_maintext.moc"
