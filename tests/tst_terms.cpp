// The terms of the top pages and their labels, on pages whose answer is known by hand.
#include "brief/composebrief.h"
#include "morphology/morphology.h"
#include "query/analysis.h"
#include "query/terms.h"
#include "testsupport.h"
#include "web/pages.h"

#include <QHashSeed>
#include <QTest>

namespace {

const Morphology &dictionary()
{
    static const Morphology morphology(QStringLiteral(LORVANE_PROGRAM_DIR "/morphology"));
    return morphology;
}

Page page(int n, const QString &body, const QByteArray &contentType = "text/html; charset=utf-8",
          const QByteArray &encoded = QByteArray())
{
    const QByteArray html = encoded.isEmpty() ? (u"<html><body>"_qs + body + u"</body></html>"_qs).toUtf8() : encoded;
    return Page{u"https://site%1.example/"_qs.arg(n), true, readPage(html, contentType), QString()};
}

// Six pages with text. By hand, as lemmas on pages:
//   стеклопакет 1–5; фурнитура 1–4, in an h2 there; монтажная пена 1–4, its
//   words never apart; уплотнитель and подоконник 1–2, in two sentences;
//   балконный, блок and "балконный блок" 5–6, the words apart as well;
//   окно on all (in the word list), "и" (a function word) and "купить" (a
//   stop word) on all; a city's name on one page each.
QList<Page> designedPages()
{
    const QString common = u"<p>И купить окно.</p>"_qs;
    return {
        page(1, u"<h2>Фурнитура</h2><p>Стеклопакет. Монтажная пена. Уплотнитель. Подоконник. Тверь.</p>"_qs + common),
        page(2, u"<h2>Фурнитура</h2><p>Стеклопакет. Монтажная пена. Уплотнитель! Подоконник. Казань.</p>"_qs + common),
        page(3, u"<h2>Фурнитура</h2><p>Стеклопакет. Монтажная пена. Омск.</p>"_qs + common),
        page(4, u"<h2>Фурнитура</h2><p>Стеклопакет; монтажной пеной. Самара.</p>"_qs + common),
        page(5, u"<p>Стеклопакет. Балконный блок. Балконный. Блок. Пенза.</p>"_qs + common),
        page(6, u"<p>Балконный блок. Балконный. Блок. Томск.</p>"_qs + common),
    };
}

const Term *find(const QList<Term> &terms, const QString &term)
{
    for (const Term &t : terms) {
        if (t.term == term)
            return &t;
    }
    return nullptr;
}

QStringList namesOf(const QList<Term> &terms)
{
    QStringList names;
    for (const Term &term : terms)
        names << term.term;
    return names;
}

} // namespace

class TermsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wordsOfAPhrase_data();
    void wordsOfAPhrase();
    void contentWords();
    void termsOfDesignedPages();
    void figuresOfATerm();
    void sameSuggestionsWhateverTheHashOrder();
    void tooFewPagesGiveNoTerms();
    void namedThingsOfWindowPages();
    void termKeepsItsFiguresInTheWordList();
    void phraseLinesOfTheWordList();
    void labels();
    void labelsOfOddPages_data();
    void labelsOfOddPages();
    void metaLines();
};

void TermsTest::wordsOfAPhrase_data()
{
    QTest::addColumn<QString>("between");
    QTest::addColumn<bool>("parted");
    QTest::newRow("a space") << u" "_qs << false;
    QTest::newRow("spaces, a no-break space and inline markup") << u" \u00A0<b> </b>"_qs << false;
    QTest::newRow("full stop") << u". "_qs << true;
    QTest::newRow("exclamation") << u"! "_qs << true;
    QTest::newRow("question") << u"? "_qs << true;
    QTest::newRow("ellipsis") << u"… "_qs << true;
    QTest::newRow("semicolon") << u"; "_qs << true;
    QTest::newRow("line break") << u"<br>"_qs << true;
    QTest::newRow("new paragraph") << u"</p><p>"_qs << true;
    QTest::newRow("comma") << u", "_qs << true;
    QTest::newRow("dash") << u" — "_qs << true;
    QTest::newRow("colon") << u": "_qs << true;
    QTest::newRow("quotes and brackets") << u" «("_qs << true;
}

void TermsTest::wordsOfAPhrase()
{
    QFETCH(QString, between);
    QFETCH(bool, parted);
    const CompetitorAnalysis analysis =
        analysePages({page(1, u"<p>Окно"_qs + between + u"дверь</p>"_qs)}, dictionary());
    const QList<PageWord> &words = analysis.pages.first().text;
    QCOMPARE(words.size(), 2);
    QVERIFY(words[0].parted);
    QCOMPARE(words[1].parted, parted);
}

void TermsTest::contentWords()
{
    // Function words, numbers, lone letters and stop words (in any form) begin and end no term.
    const CompetitorAnalysis analysis =
        analysePages({page(1, u"<p>Окна для дома в 2024 и 5-й год: м Купить купила стеклопакеты</p>"_qs)}, dictionary(),
                     {u"КУПИТЬ"_qs});
    QStringList content;
    for (const PageWord &word : analysis.pages.first().text) {
        if (word.content)
            content << word.written;
    }
    QCOMPARE(content, (QStringList{u"Окна"_qs, u"дома"_qs, u"год"_qs, u"стеклопакеты"_qs}));
}

void TermsTest::termsOfDesignedPages()
{
    const CompetitorAnalysis analysis = analysePages(designedPages(), dictionary(), {u"купить"_qs});
    const QList<Term> terms = topTerms(analysis, {u"окно"_qs});
    const QStringList names = namesOf(terms);
    // Ranked by pages; on 4 pages, as often on each: "фурнитура" is rarer in ordinary Russian
    // than the phrase's words are on average ("пена" comes up in the fortunes).
    QCOMPARE(names.mid(0, 3), (QStringList{u"стеклопакет"_qs, u"фурнитура"_qs, u"монтажная пена"_qs}));
    // On 2 pages (a third of 6): the words of the two sentences, each alone; "балконный блок"
    // is a named thing of its own beside its words, which stand apart as well.
    QStringList onTwoPages = names.mid(3);
    onTwoPages.sort();
    QCOMPARE(onTwoPages,
             (QStringList{u"балконный"_qs, u"балконный блок"_qs, u"блок"_qs, u"подоконник"_qs, u"уплотнитель"_qs}));
    QCOMPARE(find(terms, u"стеклопакет"_qs)->pages, 5);
    QCOMPARE(find(terms, u"фурнитура"_qs)->inHeadings, 4);
    QCOMPARE(find(terms, u"монтажная пена"_qs)->pages, 4);
    QCOMPARE(find(terms, u"монтажная пена"_qs)->lemmas, (QStringList{u"монтажный"_qs, u"пена"_qs}));
    QCOMPARE(find(terms, u"монтажная пена"_qs)->inHeadings, 0);
    QCOMPARE(find(terms, u"подоконник"_qs)->pages, 2);
}

void TermsTest::figuresOfATerm()
{
    const CompetitorAnalysis analysis = analysePages(designedPages(), dictionary(), {u"купить"_qs});
    const QList<Term> terms = topTerms(analysis, {});
    const Term *term = find(terms, u"стеклопакет"_qs);
    QVERIFY(term);
    // Once on each of pages 1 to 5: the median of 1000 / characters over those pages.
    QList<double> densities;
    for (int p = 0; p < 5; ++p)
        densities << 1000.0 / double(analysis.pages[p].characters);
    QCOMPARE(term->per1000, median(densities));
    QCOMPARE(term->recommended(3000), roundHalfUp(median(densities) * 3));
    QVERIFY(term->specificity > 0);
}

void TermsTest::sameSuggestionsWhateverTheHashOrder()
{
    const auto suggestions = [] {
        const CompetitorAnalysis analysis = analysePages(designedPages(), dictionary(), {u"купить"_qs});
        QStringList lines;
        for (const Term &term : topTerms(analysis, {}))
            lines << u"%1 %2 %3 %4"_qs.arg(term.term).arg(term.pages).arg(term.inHeadings).arg(term.per1000);
        return lines;
    };
    const QStringList first = suggestions();
    QHashSeed::setDeterministicGlobalSeed();
    const QStringList second = suggestions();
    QHashSeed::resetRandomGlobalSeed();
    QCOMPARE(second, first);
    QVERIFY(first.size() > 5);
}

// Six pages for "как выбрать пластиковые окна", each naming things in other forms. By hand:
//   "двухкамерный стеклопакет" on pages 1–5 (in the title of 1–3, the h1 of 1 and 2),
//   "стеклопакет" alone as well on 1–4; "монтажная пена" 1–4 ("монтажной пеной",
//   "монтажную пену"); "москитная сетка" 1–3 ("москитную сетку", "москитной сеткой");
//   "отлив", the noun, after "ставит" or "про" on 1–3; "ремонт пластиковых окон" 2–4.
//   Everyday words ("можно", "пять", "несколько", "год", "делать") and the query's
//   ("окно", "пластиковый", "выбрать") on most pages: no terms.
QList<Page> windowPages()
{
    // Numbers make the pages as long as real ones (about 400 words), and are no terms.
    QString numbers;
    for (int n = 1; n <= 350; ++n)
        numbers += QString::number(n) + u' ';
    const QString everyday =
        u"<p>Можно делать пять замеров. Прошло несколько лет, и год.</p><p>"_qs + numbers + u"</p>"_qs;
    return {
        page(1, u"<title>Двухкамерный стеклопакет для пластиковых окон</title><h1>Двухкамерный стеклопакет</h1>"
                "<p>Как выбрать пластиковые окна. Двухкамерный стеклопакет держит тепло. Стеклопакет тяжёлый. "
                "Монтажная пена заполняет шов. Мастер ставит отлив. Москитная сетка защищает от мух.</p>"_qs
                    + everyday),
        page(2, u"<title>Окна: двухкамерный стеклопакет</title><h1>Двухкамерный стеклопакет и монтаж</h1>"
                "<p>Пластиковые окна выбрать просто. Двухкамерного стеклопакета хватит зимой. Стеклопакет "
                "меняют. Шов заполняют монтажной пеной. Расскажем про отлив. Москитную сетку снимают. "
                "Ремонт пластиковых окон недорог.</p>"_qs
                    + everyday),
        page(3, u"<title>Пластиковые окна и двухкамерный стеклопакет</title><p>Окна выбрать. Двухкамерные "
                "стеклопакеты теплее. Стеклопакет служит. Купите монтажную пену. Мастер ставит отлив. Кошку "
                "держит москитная сетка. Ремонт пластиковых окон нужен редко.</p>"_qs
                    + everyday),
        page(4, u"<title>Выбор окон</title><p>Пластиковые окна. Двухкамерный стеклопакет. Стеклопакет. "
                "Монтажная пена. Ремонт пластиковых окон.</p>"_qs
                    + everyday),
        page(5, u"<title>Окна</title><p>Пластиковые окна. Двухкамерный стеклопакет ставят везде.</p><p>"_qs + numbers
                    + u"</p>"_qs),
        page(6, u"<title>Окна в дом</title><p>Пластиковые окна выбрать. Подоконник и откос.</p><p>"_qs + numbers
                    + u"</p>"_qs),
    };
}

void TermsTest::namedThingsOfWindowPages()
{
    const QString query = u"как выбрать пластиковые окна"_qs;
    const CompetitorAnalysis analysis = analysePages(windowPages(), dictionary());
    const QList<Term> terms = topTerms(analysis, {}, {query});
    const QStringList names = namesOf(terms);
    // Named things in their dictionary form, beside the word they hold.
    for (const QString &named : {u"двухкамерный стеклопакет"_qs, u"стеклопакет"_qs, u"монтажная пена"_qs,
                                 u"москитная сетка"_qs, u"отлив"_qs, u"ремонт пластиковых окон"_qs})
        QVERIFY2(names.contains(named), qPrintable(named + u" in "_qs + names.join(u", "_qs)));
    // No fragment of them that never stands alone, no verb group, no wrong lemma, no everyday
    // word, none of the query's words or phrases.
    for (const QString &wrong :
         {u"монтажный"_qs, u"пена"_qs, u"москитный"_qs, u"сетка"_qs, u"отлить"_qs, u"мастер ставит отлив"_qs,
          u"ставит отлив"_qs, u"сетка защищает"_qs, u"можно"_qs, u"пять"_qs, u"несколько"_qs, u"год"_qs, u"делать"_qs,
          u"пройти"_qs, u"окно"_qs, u"пластиковый"_qs, u"выбрать"_qs, u"пластиковое окно"_qs})
        QVERIFY2(!names.contains(wrong), qPrintable(wrong + u" in "_qs + names.join(u", "_qs)));
    const Term *pair = find(terms, u"двухкамерный стеклопакет"_qs);
    QCOMPARE(pair->pages, 5);
    QCOMPARE(pair->inTitle, 3);
    QCOMPARE(pair->inH1, 2);
    QCOMPARE(pair->lemmas, (QStringList{u"двухкамерный"_qs, u"стеклопакет"_qs}));
    QCOMPARE(find(terms, u"монтажная пена"_qs)->pages, 4);
    QCOMPARE(find(terms, u"москитная сетка"_qs)->pages, 3);
    QCOMPARE(find(terms, u"отлив"_qs)->pages, 3);
    QCOMPARE(find(terms, u"ремонт пластиковых окон"_qs)->pages, 3);
    QCOMPARE(find(terms, u"стеклопакет"_qs)->pages, 5);
}

void TermsTest::termKeepsItsFiguresInTheWordList()
{
    // "Добавить в слова" puts a term's name in the word list: it is counted there as it was suggested.
    const CompetitorAnalysis analysis = analysePages(windowPages(), dictionary());
    const QList<Term> terms = topTerms(analysis, {}, {u"пластиковые окна"_qs});
    for (const QString &name : {u"москитная сетка"_qs, u"двухкамерный стеклопакет"_qs, u"отлив"_qs}) {
        const Term *term = find(terms, name);
        QVERIFY2(term, qPrintable(name));
        const QList<WordUse> uses = wordUse(analysis, {name}, 2000);
        QCOMPARE(uses.first().pagesWith, term->pages);
        QCOMPARE(uses.first().medianDensity * 1000, term->per1000);
        QCOMPARE(uses.first().recommended(2000), term->recommended(2000));
        QVERIFY(!namesOf(topTerms(analysis, {name}, {u"пластиковые окна"_qs})).contains(name));
    }
}

void TermsTest::tooFewPagesGiveNoTerms()
{
    // One page with text and one without: a term needs two pages.
    const QList<Page> pages{page(1, u"<p>Стеклопакет. Стеклопакет.</p>"_qs), page(2, u"<nav>Стеклопакет</nav>"_qs)};
    QCOMPARE(topTerms(analysePages(pages, dictionary()), {}).size(), 0);
    QCOMPARE(topTerms(CompetitorAnalysis(), {}).size(), 0);
}

void TermsTest::phraseLinesOfTheWordList()
{
    const CompetitorAnalysis analysis = analysePages(designedPages(), dictionary(), {u"купить"_qs});
    // A phrase of the list is suggested no more, in whatever form it was written, nor a word
    // written in another form; its use is counted by its lemmas in a row.
    const QStringList list{u"монтажной пены"_qs, u"Фурнитуры"_qs};
    const QStringList names = namesOf(topTerms(analysis, list));
    QVERIFY(!names.contains(u"монтажная пена"_qs));
    QVERIFY(!names.contains(u"фурнитура"_qs));
    const QList<WordUse> uses = wordUse(analysis, list, 1000);
    QCOMPARE(uses.first().word, u"монтажной пены"_qs);
    QCOMPARE(uses.first().pagesWith, 4);
}

void TermsTest::labels()
{
    const QList<Page> pages{
        page(1, u"<title>Пластиковые окна в Москве — купить</title><meta name='Description' content=' Окна  ПВХ от "
                u"производителя. '>"
                "<h1>Окна <b>ПВХ</b></h1><p>Текст.</p><h1>Второй</h1>"_qs),
        page(2, u"<title>Окна ПВХ недорого</title><meta name='description' content='Недорогие окна с установкой.'>"_qs),
        page(3, u"<title>Пластиковые окна от производителя</title><svg><title>Значок</title></svg>"_qs),
        page(4, u"<p>Страница без title и description.</p>"_qs),
    };
    const CompetitorAnalysis analysis = analysePages(pages, dictionary(), {u"купить"_qs});
    QCOMPARE(analysis.pages[0].title, u"Пластиковые окна в Москве — купить"_qs);
    QCOMPARE(analysis.pages[0].description, u"Окна ПВХ от производителя."_qs);
    QCOMPARE(analysis.pages[0].h1, u"Окна ПВХ"_qs);
    QCOMPARE(analysis.pages[2].title, u"Пластиковые окна от производителя"_qs);
    QCOMPARE(analysis.pages[3].title, QString());

    const PagesLabels labels = pagesLabels(analysis);
    QCOMPARE(labels.title.pages, 3);
    QCOMPARE(labels.title.median, 33); // 34, 17, 33 characters
    // In at least half of the 3 titles: окно (3), пластиковый (2); "купить" is a stop word.
    QCOMPARE(labels.title.words, (QStringList{u"окно"_qs, u"пластиковый"_qs}));
    QCOMPARE(labels.description.pages, 2);
    QCOMPARE(labels.description.median, 27); // 26 and 28: the mean, half up
    QCOMPARE(labels.description.words,
             (QStringList{u"окно"_qs, u"пвх"_qs, u"производитель"_qs, u"недорогой"_qs, u"установка"_qs}));
}

void TermsTest::labelsOfOddPages_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");

    QTest::newRow("none") << QByteArray("<p>Текст</p>") << QByteArray("text/html") << QString() << QString();
    const QString longTitle = QString(u"Окна "_qs).repeated(1000).trimmed();
    QTest::newRow("a title of 5,000 characters") << (u"<title>"_qs + longTitle + u"</title>"_qs).toUtf8()
                                                 << QByteArray("text/html; charset=utf-8") << longTitle << QString();
    QTest::newRow("Windows-1251 by the header")
        << cp1251(u"<title>Окна — цены</title><meta name=description content='Всё об окнах'>"_qs)
        << QByteArray("text/html; charset=windows-1251") << u"Окна — цены"_qs << u"Всё об окнах"_qs;
    QTest::newRow("Windows-1251 by the page's meta") << cp1251(u"<meta charset='windows-1251'><title>Окна</title>"_qs)
                                                     << QByteArray("text/html") << u"Окна"_qs << QString();
    QTest::newRow("a description without content, then one with")
        << QByteArray("<meta name=description><meta name=description content=Second>") << QByteArray("text/html")
        << QString() << u"Second"_qs;
    QTest::newRow("a title in the body, code and the title of a picture left aside")
        << u"<body><svg><title>Значок</title></svg><script>document.title='x'</script><title>Окна <b>ПВХ</b></title>"_qs
               .toUtf8()
        << QByteArray("text/html") << u"Окна <b>ПВХ</b>"_qs << QString();
}

void TermsTest::labelsOfOddPages()
{
    QFETCH(QByteArray, html);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, title);
    QFETCH(QString, description);
    const PageText text = readPage(html, contentType);
    QCOMPARE(text.title, title);
    QCOMPARE(text.description, description);
    const CompetitorAnalysis analysis =
        analysePages({Page{u"https://a.example/"_qs, true, text, QString()}}, dictionary());
    QCOMPARE(pagesLabels(analysis).title.median, characterCount(title));
}

void TermsTest::metaLines()
{
    PagesLabels labels;
    QCOMPARE(::metaLines(labels), QStringList());
    labels.title = {5, 60, {u"окно"_qs, u"пластиковый"_qs}};
    labels.description = {4, 150, {}};
    QCOMPARE(::metaLines(labels),
             (QStringList{u"Title: от 51 до 69 знаков (медиана у конкурентов 60), слова: окно, пластиковый"_qs,
                          u"Description: от 127 до 173 знаков (медиана у конкурентов 150)"_qs}));
}

QTEST_MAIN(TermsTest)
#include "tst_terms.moc"
