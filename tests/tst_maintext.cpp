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
    // The number makes each paragraph distinct, so one that is lost, doubled or moved shows in the
    // comparison: paragraph(3) begins with "Абзац 3:" and paragraph(4) with "Абзац 4:".
    return u"Абзац %1: пластиковые окна служат долго, если их правильно установить, вовремя регулировать "
           "фурнитуру и следить за уплотнителем, который со временем теряет упругость."_qs.arg(n);
}

// The article: paragraphs of text under an h2.
QString article(int paragraphs = 6)
{
    // No white space stands between these tags, while articleText has a space at the same places.
    // A reader that glued the heading to the first paragraph would fail the rows built on this
    // article.
    QString html = u"<h2>Как выбрать окна</h2>"_qs;
    for (int i = 1; i <= paragraphs; ++i)
        html += u"<p>"_qs + paragraph(i) + u"</p>"_qs;
    return html;
}

// What the reader should see of that article: its words, white space collapsed.
QString articleText(int paragraphs = 6)
{
    // Has to follow article() piece by piece: the same heading first, then paragraphs 1 to n. If
    // the heading changes in one of the two, it must change in the other and in the rows that
    // remove it by its text.
    QStringList lines{u"Как выбрать окна"_qs};
    for (int i = 1; i <= paragraphs; ++i)
        lines << paragraph(i);
    // Single spaces match what simplified() leaves of the text under test, so line breaks between
    // blocks make no difference to a row.
    return lines.join(u' ');
}

// The page names no charset of its own, so the tests pass utf-8 in the content type along with
// these bytes. The title's word stands outside the body and is in no row's expected text.
QByteArray page(const QString &body)
{
    return (u"<!doctype html><html><head><title>Окна</title></head><body>"_qs + body + u"</body></html>"_qs).toUtf8();
}

// Text enough to tempt a naive reader: longer than the article's paragraphs.
QString lure(const QString &what)
{
    // The phrase comes three times with commas between, so that length and punctuation resemble
    // real prose. Rows use it for text that must leave because of where it stands, not because it
    // is short.
    return what + u", "_qs + what + u", и снова "_qs + what + u" — здесь много слов, чтобы текст казался важным."_qs;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot with a partner ending in _data once for
// each row that partner adds. The two must agree on column names and types, because QFETCH looks a
// column up by name.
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
    // The page goes in as raw bytes, as it would arrive from a server. The expected text is given
    // with its white space already collapsed.
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("expected");

    // An ASP.NET page: the whole body is one form; only its controls leave.
    QTest::newRow("form wrapper keeps its text, not its controls")
        << page(u"<form id='aspnetForm' action='/'><div class='page'>"_qs + article()
                + u"<label>Ваш город</label><input value='Москва'><select><option>Москва</option><option>Тверь"
                  "</option></select><button>Найти</button><textarea>Напишите отзыв</textarea></div></form>"_qs)
        << articleText();
    // The menu div has no links at all, so a count of links cannot find it; its class name is the
    // sign. The list beside it has both a telling name and links.
    QTest::newRow("ul.nav and div.menu") << page(
        u"<ul class='nav navbar'><li><a href='/'>Главная</a></li><li><a href='/okna'>Окна</a></li></ul>"
        "<div class='menu'>Каталог Доставка Оплата Контакты</div><div class='wrap'>"_qs
        + article() + u"</div>"_qs) << articleText();
    // Finding the right block is not enough here, since the thread lies inside it. Its paragraphs
    // are long and free of links, which leaves the names on the wrappers to give them away.
    QTest::newRow("comment thread inside the article's block")
        << page(u"<div class='post'>"_qs + article() + u"<div id='comments'><div class='comment-body'><p>"_qs
                + lure(u"Отличная статья, спасибо автору"_qs) + u"</p></div><div class='comment-body'><p>"_qs
                + lure(u"А у меня окна потеют"_qs) + u"</p></div></div></div>"_qs)
        << articleText();
    // A few plain words come before the links, so the block is not purely links, yet it still has
    // to go as a whole, those words included.
    QTest::newRow("link list inside the article's block")
        << page(u"<div class='wrap'>"_qs + article()
                + u"<div class='more'>Читайте также: <a href='/1'>Как утеплить окна на зиму своими руками</a> "
                  "<a href='/2'>Монтаж окон в деревянном доме по ГОСТ</a></div></div>"_qs)
        << articleText();
    // The class names speak of the grid only, and the side column holds plain sentences without
    // links. Neither a name nor a link marks it as a sidebar.
    QTest::newRow("sidebar in a plain column")
        << page(u"<div class='row'><div class='col-md-9'>"_qs + article()
                + u"</div><div class='col-md-3'><p>Акция недели: москитная сетка в подарок при заказе.</p>"
                  "<p>Звоните: 8 800 000-00-00, без выходных.</p></div></div>"_qs)
        << articleText();
    // Here the sidebar's text is a long lure, and the id tells what it is. It stands beside the
    // content block, not within it.
    QTest::newRow("sidebar by its name") << page(u"<div class='content'>"_qs + article()
                                                 + u"</div><div id='sidebar'><p>"_qs
                                                 + lure(u"Популярные товары магазина"_qs) + u"</p></div>"_qs)
                                         << articleText();
    // A name such as "widget" counts against a small block, but this one wraps the whole article.
    // Removing it by name would leave the page with no text.
    QTest::newRow("a name of the frame on the page's wrapper")
        << page(u"<div class='widget Blog' id='Blog1'>"_qs + article() + u"</div>"_qs) << articleText();
    // The two inline styles are written awkwardly on purpose of the row: one has spaces around the
    // colon and follows another declaration, the other is in capitals. A plain search for
    // "display:none" would find neither.
    QTest::newRow("roles, aria-hidden and inline styles hide")
        << page(u"<div role='navigation'>Главная Каталог</div><div role='banner'>Окна Москвы</div>"
                "<div role='dialog'>Мы используем файлы cookie</div><div aria-hidden='true'>Скрытое меню</div>"
                "<div style='color:red; display : none'>Всплывающее окно</div>"
                "<div style='VISIBILITY:hidden'>Невидимый блок</div><div hidden>Скрыто атрибутом</div>"
                "<div class='text'>"_qs
                + article() + u"</div>"_qs)
        << articleText();
    // Built without page(), which cannot put an attribute on the html element. The article is
    // there in full, so an empty result can come only from the attribute on the root. QString
    // compares null and empty as equal.
    QTest::newRow("a hidden page shows nothing")
        << u"<html hidden><body><div class='text'>"_qs.toUtf8() + article().toUtf8() + "</div></body></html>"
        << QString();
    // The company's two long paragraphs come first and are not links, so they could pass for main
    // text. The article element settles the matter.
    QTest::newRow("the article root: only the one article counts")
        << page(u"<div class='about'><p>"_qs + lure(u"О компании: мы работаем с 2001 года"_qs) + u"</p><p>"_qs
                + lure(u"Наши мастера прошли обучение"_qs) + u"</p></div><article>"_qs + article() + u"</article>"_qs)
        << articleText();
    // The heading, the byline and the closing lure are inside the article element but outside the
    // marked body, and none of them is expected. Taking the outer element as the root would bring
    // in all three.
    QTest::newRow("articleBody comes before article")
        << page(u"<article><h1>Заголовок</h1><div class='byline'>Иван Петров, 1 марта</div>"
                "<div itemprop='articleBody'>"_qs
                + article() + u"</div><p>"_qs + lure(u"Подпишитесь на наш канал"_qs) + u"</p></article>"_qs)
        << articleText();
    // The element holds a single short sentence. Were it taken as the root merely for its tag, the
    // real article in the div after it would be lost.
    QTest::newRow("a short article element is no root")
        << page(u"<article><p>Короткая заметка.</p></article><div class='entry'>"_qs + article() + u"</div>"_qs)
        << articleText();
    // In HTML a new p closes the one before it, so these are 600 siblings and not 600 levels. The
    // lambda is called on the spot, which lets the row be built by a loop inside the expression.
    QTest::newRow("600 unclosed p") <<
        [] {
            QString html;
            for (int i = 1; i <= 600; ++i)
                html += u"<p>Строка %1 текста"_qs.arg(i);
            return page(u"<div class='entry'>"_qs + html + u"</div>"_qs);
        }()
                                    << [] {
                                           // Every line is expected, in order and parted by a
                                           // space, though each is short and has no comma.
                                           QStringList lines;
                                           for (int i = 1; i <= 600; ++i)
                                               lines << u"Строка %1 текста"_qs.arg(i);
                                           return lines.join(u' ');
                                       }();
    // Option tags close one another in the same way. The whole list belongs to a control, so not
    // one city may appear in the text, and the article after it must survive.
    QTest::newRow("600 options before the article") << [] {
        QString options;
        for (int i = 1; i <= 600; ++i)
            options += u"<option>Город %1"_qs.arg(i);
        return page(u"<select name='city'>"_qs + options + u"</select><div>"_qs + article() + u"</div>"_qs);
    }() << articleText();
    // The 1500 divs are left open, so the article lies that many levels down and the end of the
    // page has to close them. The row asks for the full text in spite of the depth.
    QTest::newRow("nested deeper than a browser nests: the text stays")
        << page(QString(u"<div>"_qs).repeated(1500) + article()) << articleText();
    // A digest: every paragraph tells a story through a few long links.
    const auto digestItem = [](int n) {
        // The two links hold about 120 of some 190 characters, roughly two thirds of the
        // paragraph. A rule that drops blocks made mostly of links must still spare these, because
        // the sentence runs on around the links.
        return u"Выпуск %1: <a href='/n/%1a'>производители профиля для пластиковых окон подняли цены на пятнадцать "
               "процентов</a>, пишет <a href='/n/%1b'>отраслевой журнал о строительстве и ремонте</a>; монтажники "
               "советуют заказывать окна до осени."_qs.arg(n);
    };
    QTest::newRow("a digest keeps paragraphs whose links cover most of them") <<
        [&] {
            QString items;
            for (int i = 1; i <= 5; ++i)
                items += u"<p>"_qs + digestItem(i) + u"</p>"_qs;
            return page(u"<nav><a href='/'>Главная</a> <a href='/news'>Новости</a></nav><div class='digest'>"_qs + items
                        + u"</div>"_qs);
        }() <<
        [&] {
            // The expected lines come from the same digestItem with its tags cut out, so a change
            // of wording needs no second edit. The pattern relies on no attribute value containing
            // a ">".
            QStringList lines;
            for (int i = 1; i <= 5; ++i)
                lines << QString(digestItem(i)).remove(QRegularExpression(u"<[^>]*>"_qs));
            return lines.join(u' ');
        }();
    // The counterpart to the digest: between these links there is nothing but spaces, no sentence
    // that carries them. The headlines are long, so length must not save the paragraph.
    QTest::newRow("a paragraph of headlines still leaves for its links")
        << page(u"<div class='wrap'>"_qs + article()
                + u"<p><a href='/1'>Как утеплить пластиковые окна на зиму своими руками без лишних затрат</a> "
                  "<a href='/2'>Монтаж окон в деревянном доме по ГОСТ: пошаговая инструкция мастера</a> "
                  "<a href='/3'>Чем мыть пластиковые окна, чтобы не было разводов на стекле</a></p></div>"_qs)
        << articleText();
    // The expected text has the comma directly after the name, so taking out the inner span may
    // leave no space behind. The name is itself a link and stays, while the group of three links
    // next to it goes.
    QTest::newRow("a pop-up of links inside a paragraph leaves, the paragraph and a lone link stay")
        << page(u"<div class='wrap'>"_qs + article(2)
                + u"<p>Об этом сообщил <span class='person'><a href='/p/1'>Иван Петров</a><span class='popup'>"
                  "<a href='/a/1'>Пластиковые окна подорожали на десять процентов за год</a> <a href='/a/2'>Монтаж "
                  "окон зимой: что нужно знать заранее</a> <a href='/p/1'>Ещё</a></span></span>, директор завода.</p>"
                  "</div>"_qs)
        << articleText(2) + u" Об этом сообщил Иван Петров, директор завода."_qs;
    // A site builder's page: the article cut into record blocks of one kind,
    // each a heading or a few paragraphs, each with its own style beside it.
    const auto record = [](int n, const QString &content) {
        // The number goes into the id, one class and the style rule, so the records are alike but
        // not identical. arg works on the literal before content is joined, which leaves percent
        // signs in content alone. The style's text must not reach the result.
        return u"<div id='rec%1' class='r t-rec t-rec_pt_%1' data-record-type='106'><style>#rec%1 .t-text{color:#000}"
               "</style><div class='t004'><div class='t-container'><div class='t-col t-col_8'>"_qs.arg(n)
               + content + u"</div></div></div></div>"_qs;
    };
    QTest::newRow("record blocks of a site builder are read whole")
        <<
        [&] {
            // The menu is a record of the same kind as the others and shares their classes.
            // Reading the records as one article must therefore still judge each by its content.
            QString records = u"<div id='rec0' class='r t-rec' data-record-type='257'><div class='t228'><ul>"
                              "<li><a href='/'>Главная</a></li><li><a href='/okna'>Окна</a></li></ul></div></div>"_qs;
            records += record(1, u"<div class='t-title' field='title'>Как выбрать окна</div>"_qs);
            QString first;
            for (int i = 1; i <= 6; ++i)
                first += paragraph(i) + u"<br><br>"_qs;
            // All six paragraphs are in one div and parted by line breaks, with no p element to
            // find. The headings in these records are plain divs as well.
            records += record(2, u"<div class='t-text' field='text'>"_qs + first + u"</div>"_qs);
            records += record(3, u"<div class='t-title' field='title'>Профиль и стеклопакет</div>"_qs);
            // This record and the next hold one short line each. Alone they would look too slight
            // for main text; they are kept as parts of the row of records.
            records += record(4, u"<div class='t-text' field='text'>Выбирайте профиль с тремя камерами</div>"_qs);
            records += record(5, u"<div class='t-text' field='text'>Двухкамерный стеклопакет теплее</div>"_qs);
            return page(u"<div id='allrecords' class='t-records'>"_qs + records + u"</div>"_qs);
        }()
        << articleText()
               + u" Профиль и стеклопакет Выбирайте профиль с тремя камерами Двухкамерный стеклопакет теплее"_qs;
    // A page builder's page: sections of one kind, each a heading widget and
    // a text widget in a column; the widgets' own wrappers are named "widget".
    const auto section = [](int n, const QString &text) {
        // The section number appears in a class and in the heading, so each expected "Раздел" can
        // be told apart. The text is joined after arg has run.
        return u"<section class='elementor-section elementor-top-section elementor-element-a%1'>"
               "<div class='elementor-container'><div class='elementor-column elementor-col-100'>"
               "<div class='elementor-widget-wrap'><div class='elementor-element elementor-widget-heading'>"
               "<div class='elementor-widget-container'><h2>Раздел %1</h2></div></div>"
               "<div class='elementor-element elementor-widget-text-editor'><div class='elementor-widget-container'>"_qs
                   .arg(n)
               + text + u"</div></div></div></div></div></section>"_qs;
    };
    // Paragraph 1 is in both section 1 and section 2, and the expected text has it twice, so
    // repeated text may not be dropped. The h2 is removed from article(4) because the section
    // brings its own heading.
    QTest::newRow("sections of a page builder are read whole")
        << page(u"<div class='elementor elementor-5'>"_qs + section(1, u"<p>"_qs + paragraph(1) + u"</p>"_qs)
                + section(2, article(4).remove(u"<h2>Как выбрать окна</h2>"_qs))
                + section(3, u"<p>"_qs + paragraph(5) + u"</p>"_qs) + u"</div>"_qs)
        << u"Раздел 1 %1 Раздел 2 %2 %3 %4 %5 Раздел 3 %6"_qs.arg(paragraph(1), paragraph(1), paragraph(2),
                                                                  paragraph(3), paragraph(4), paragraph(5));
    // A site builder's page of rich-text blocks with pictures between them.
    const auto richText = [](const QString &content) {
        // The picture's alt text "Окно" is in no expected text, so a picture between two blocks
        // adds nothing and must not cut the article short.
        return u"<div class='KcpHeO comp-t wixui-rich-text' data-testid='richTextElement'>"_qs + content
               + u"</div><div class='j7pOnl wixui-image'><img src='/p.jpg' alt='Окно'></div>"_qs;
    };
    // The closing sentence is a block of its own and very short; it counts because its neighbours
    // are of the same kind.
    QTest::newRow("rich-text blocks with pictures between are read whole")
        << page(u"<div data-testid='mesh-container-content'>"_qs + richText(u"<h2>Как выбрать окна</h2>"_qs)
                + richText(u"<p>"_qs + paragraph(1) + u"</p><p>"_qs + paragraph(2) + u"</p><p>"_qs + paragraph(3)
                           + u"</p>"_qs)
                + richText(u"<p>Короткий вывод о выборе.</p>"_qs) + u"</div>"_qs)
        << u"Как выбрать окна %1 %2 %3 Короткий вывод о выборе."_qs.arg(paragraph(1), paragraph(2), paragraph(3));
    // The columns share a class, much as the records above do, and the two outer ones have
    // identical classes. That likeness must not join the adverts to the article, so this row
    // limits the rule for blocks of one kind.
    QTest::newRow("a grid's columns are no row of one kind")
        << page(u"<div class='row'><div class='col-xs-12 col-md-3'><p>Звоните: 8 800 000-00-00, без выходных и "
                "праздников.</p></div><div class='col-xs-12 col-md-6'>"_qs
                + article()
                + u"</div><div class='col-xs-12 col-md-3'><p>Акция недели: москитная сетка в подарок при заказе "
                  "двух окон.</p></div></div>"_qs)
        << articleText();
    // 1C-Bitrix's news page: the text in one block, its paragraphs parted by line breaks.
    QTest::newRow("a block of lines parted by line breaks") << [] {
        // The page has no heading, which is why the expected text below is the article's with its
        // heading removed. The date and the share link stand beside the text block and are not
        // expected.
        QString text;
        for (int i = 1; i <= 6; ++i)
            text += paragraph(i) + u"<br /><br />\n"_qs;
        return page(u"<div class='bx-newsdetail'><div class='bx-newsdetail-date'>12.03.2024</div>"
                    "<div class='bx-newsdetail-content'>"_qs
                    + text + u"</div><div class='bx-newsdetail-share'><a href='/vk'>ВКонтакте</a></div></div>"_qs);
    }() << articleText().remove(u"Как выбрать окна "_qs);
    // A digest of list entries, each a linked headline and a short summary.
    const QStringList headlines{u"Производители профиля для пластиковых окон подняли цены на пятнадцать процентов"_qs,
                                u"Монтажники советуют заказывать остекление балконов до начала осеннего сезона"_qs,
                                u"Новый стандарт на монтажные швы оконных блоков вступает в силу с первого марта"_qs,
                                u"Спрос на энергосберегающие стеклопакеты в регионах вырос почти вдвое за год"_qs,
                                u"Эксперты рассказали, как проверить качество установки окна после монтажа"_qs};
    // Matched to the headlines by index. The loops below run to headlines.size(), so the two lists
    // must keep the same length.
    const QStringList summaries{u"Дороже всего стали белые профили."_qs, u"Осенью сроки вырастут до месяца."_qs,
                                u"Швы будут проверять по-новому."_qs, u"Больше всего заказов в Сибири."_qs,
                                u"Начните с уплотнителя и откосов."_qs};
    QTest::newRow("a digest of headlines keeps its summaries") <<
        [&] {
            QString items;
            // The first arg fills both places of %1, in the address and in the date; the second
            // fills %2 and %3 with the headline and its summary. Entry 1 thus links to /n/1 and
            // ends with "1 мая".
            for (qsizetype i = 0; i < headlines.size(); ++i)
                items +=
                    u"<li class='news-item'><a href='/n/%1'><h3>%2</h3></a><p>%3</p><span class='date'>%1 мая</span>"
                    "</li>"_qs.arg(i + 1)
                        .arg(headlines[i], summaries[i]);
            return page(u"<nav><a href='/'>Главная</a> <a href='/news'>Новости</a></nav><div class='news'><ul>"_qs
                        + items + u"</ul></div>"_qs);
        }() <<
        [&] {
            QStringList lines;
            for (qsizetype i = 0; i < headlines.size(); ++i)
                lines << headlines[i] << summaries[i] << u"%1 мая"_qs.arg(i + 1);
            return lines.join(u' ');
        }();
    // The same headlines without summaries: a date is too little text of its own to save an entry.
    // Together with the row above, this fixes where a digest ends and a plain list of links
    // begins.
    QTest::newRow("a list of headlines with their dates still leaves") << [&] {
        QString items;
        for (qsizetype i = 0; i < headlines.size(); ++i)
            items += u"<li><a href='/n/%1'>%2</a> <span class='date'>%1 мая 2024</span></li>"_qs.arg(i + 1).arg(
                headlines[i]);
        return page(u"<div class='wrap'>"_qs + article() + u"<ul>"_qs + items + u"</ul></div>"_qs);
    }() << articleText();
    // There is no fallback to the least bad block: when only links are found, the main text is
    // empty.
    QTest::newRow("a page of menus only has no main text")
        << page(u"<header><a href='/'>Окна</a></header><nav><a href='/a'>Каталог</a></nav>"
                "<ul><li><a href='/b'>Двери</a></li><li><a href='/c'>Балконы</a></li></ul>"_qs)
        << QString();
}

void MainTextTest::rules()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, expected);
    // simplified() turns runs of white space into one space, so the rows check words and their
    // order but not where the lines break.
    QCOMPARE(readPage(html, "text/html; charset=utf-8").mainText.simplified(), expected);
}

void MainTextTest::headingsCountedInTheMainTextOnly()
{
    // A shop's category page: filters, product cards and a menu around the
    // description; the headings of the cards and the menu are not the text's.
    QString cards;
    // Each of the twelve cards has an h3 inside a link, a price and a button. Together they hold
    // more headings than the description, so counting over the whole page would give clearly wrong
    // numbers.
    for (int i = 1; i <= 12; ++i) {
        cards += u"<div class='product-card'><a href='/p/%1'><img src='/i/%1.jpg'><h3>Окно ПВХ REHAU %1 "
                 "1300×1400 мм</h3></a><div class='price'>%1 990 ₽</div><a href='/p/%1'>Подробнее</a>"
                 "<button>В корзину</button></div>"_qs.arg(i);
    }
    const QString description = u"<h2>Пластиковые окна в Москве</h2><p>"_qs + paragraph(1)
                                + u"</p><h3>Монтаж</h3><p>"_qs + paragraph(2) + u"</p><h3>Гарантия</h3><p>"_qs
                                + paragraph(3) + u"</p>"_qs;
    // Outside the description there are an h1 and fourteen h3: one in the filter form, twelve in
    // the cards, one in the footer. The description comes after the cards, so being first on the
    // page is no help to it.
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
    QCOMPARE(text.h3, 2);
    // Just the description's three headings, in page order. The sum in the last check is 17: the
    // filter's h3, the twelve cards, the description's h2 and two h3, and the footer's h3. The h1
    // is not part of that sum.
    QCOMPARE(text.mainHeadings, (QStringList{u"Пластиковые окна в Москве"_qs, u"Монтаж"_qs, u"Гарантия"_qs}));
    // The headings harvest still takes every heading of the page.
    QCOMPARE(text.headings.size(), 1 + 12 + 1 + 2 + 1);
}

void MainTextTest::charactersWithoutSpaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("count");
    // Five letters remain. The no-break space and the em space count as white space too, not just
    // the ASCII kinds.
    QTest::newRow("spaces, tabs, line breaks, no-break spaces") << u" а\tб\nв\u00A0г\u2003д "_qs << qint64(5);
    // Seven characters on each side of the space: the quoted word with its comma, then the
    // bracketed word with the ellipsis, which is one character.
    QTest::newRow("punctuation counts") << u"«окна», (окна)…"_qs << qint64(14);
    // QString stores the last sign as two units, so size() would say 7 with the space. The count
    // wants four letters and one sign.
    QTest::newRow("a character beyond 16 bits counts once") << u"окно 🪟"_qs << qint64(5);
}

void MainTextTest::charactersWithoutSpaces()
{
    QFETCH(QString, text);
    QFETCH(qint64, count);
    // The leading :: is needed, because inside the class the bare name means this test slot and
    // not the function under test.
    QCOMPARE(::charactersWithoutSpaces(text), count);
}

// No widgets are used, so a core application without a display is enough. The moc file is included
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(MainTextTest)
#include "tst_maintext.moc"
