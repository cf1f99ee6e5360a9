/*
 * Checks how competitor pages turn into figures and how those figures turn into recommendations.
 * Some tests send real HTML through readPage() and then pageFigures() or analysePages(), while
 * others build a CompetitorAnalysis by hand with figures() and withSizes() so that the arithmetic
 * can be followed on round numbers. The resulting analysis then goes to sizeSummary(), wordUse(),
 * the brief's line builders or choosePages(). Lemma counts are keyed by the lower-case lemma, and
 * sizes are characters without white space, punctuation included.
 */
#include "brief/composebrief.h"
#include "morphology/morphology.h"
#include "query/analysis.h"
#include "query/pagechoice.h"
#include "testsupport.h"
#include "web/pages.h"

#include <QTest>

namespace {

// Lemmas for the fixture pages, in place of the dictionary.
QString fixtureLemma(const QString &word)
{
    // Lowered first, so "Окна" at the start of a sentence meets the same lemma as "окна". Words
    // outside the three forms become their own lemma in lower case: "ПВХ" gives "пвх".
    const QString lower = word.toLower();
    if (lower == u"окна" || lower == u"окон" || lower == u"окно")
        return u"окно"_qs;
    return lower;
}

// A page with the site's frame around its text, headings left open, and hidden text.
const QByteArray framedPage = u"<html><head><title>Окна</title><style>.a{}</style></head>\n"
                              "<body>\n"
                              "<header>Шапка сайта</header>\n"
                              "<nav><a href=\"/\">Главная</a></nav>\n"
                              "<h2>Пластиковые окна\n"
                              "<h3>Цены на окна\n"
                              "<h3>Монтаж окон</h3>\n"
                              "<p>Окна из ПВХ, окно недорого.</p>\n"
                              "<div hidden><p>скрытый текст окна</p><h2>Скрытый</h2></div>\n"
                              "<aside>Реклама окон</aside>\n"
                              "<script>var окна = 1;</script>\n"
                              "<form><label>Поиск окон</label></form>\n"
                              "<svg><text>Окна</text></svg><iframe>окна</iframe><noscript>Окна</noscript>\n"
                              "<footer>Подвал 2024</footer>\n"
                              "</body></html>"_qs.toUtf8();

PageFigures figures(const CompetitorAnalysis &, qint64 characters, const QHash<QString, int> &lemmas)
{
    PageFigures page;
    page.url = u"https://p%1.example/"_qs.arg(characters);
    page.characters = characters;
    page.lemmas = lemmas;
    return page;
}

CompetitorAnalysis withSizes(const QList<qint64> &sizes, const QList<int> &counts = {})
{
    CompetitorAnalysis analysis;
    // value(i) yields 0 past the end of counts, so a caller interested only in sizes can leave
    // counts out; each page then holds окно with a count of 0.
    for (qsizetype i = 0; i < sizes.size(); ++i)
        analysis.pages << figures(analysis, sizes[i], {{u"окно"_qs, counts.value(i)}});
    return analysis;
}

} // namespace

// Qt Test runs the private slots as test functions and calls a slot named X_data first to fill the
// table for X. X then runs once per row.
class AnalysisTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pageText_data();
    void pageText();
    void figuresOfAFramedPage();
    void wordsMeetTheirLemmasWhateverTheSpelling();
    void pageWordsAreTheAnalysersWords();
    void sizeSummary_data();
    void sizeSummary();
    void recommendedCounts_data();
    void recommendedCounts();
    void wordOrder();
    void briefLines();
    void siteKinds_data();
    void siteKinds();
    void pagesLeftOutOfTheFigures();
};

void AnalysisTest::pageText_data()
{
    // Column names and types must agree with the QFETCH lines in pageText(), since they are
    // matched only at run time.
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<int>("h2");
    QTest::addColumn<int>("h3");
    QTest::addColumn<QString>("mainWords");
    // The hidden "Скрытый" is still listed among the headings, yet it is left out of the h2 count
    // and of the main text, hence four headings but 1 and 2. An unclosed heading ends where the
    // next one starts.
    QTest::newRow("framed page, headings left open")
        << framedPage << QByteArray("text/html; charset=utf-8")
        << QStringList{u"Пластиковые окна"_qs, u"Цены на окна"_qs, u"Монтаж окон"_qs, u"Скрытый"_qs} << 1 << 2
        << u"Пластиковые окна Цены на окна Монтаж окон Окна из ПВХ, окно недорого."_qs;
    // Neither the content type nor the page names an encoding, so the reader has to recognise
    // Windows-1251 from the bytes.
    QTest::newRow("windows-1251 without a charset")
        << cp1251(u"<html><body><h2>Окна</h2><p>Окно и окна.</p></body></html>"_qs) << QByteArray("text/html")
        << QStringList{u"Окна"_qs} << 1 << 0 << u"Окна Окно и окна."_qs;
    // The second h2 opens before the first is closed and must end it, giving two headings and not
    // one nested in the other.
    QTest::newRow("misnested formatting, heading inside heading")
        << u"<p><b>Цена<i>окон</b> дешево</i></p><h2>Окна<h2>Двери</h2>"_qs.toUtf8() << QByteArray("text/html")
        << QStringList{u"Окна"_qs, u"Двери"_qs} << 2 << 0 << u"Ценаокон дешево Окна Двери"_qs; // b and i are inline
    // The h2 sits inside a script string, so it is neither a heading nor text.
    QTest::newRow("only script") << QByteArray("<script>document.write('<h2>x</h2>')</script>")
                                 << QByteArray("text/html") << QStringList() << 0 << 0 << QString();
}

void AnalysisTest::pageText()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, contentType);
    QFETCH(QStringList, headings);
    QFETCH(int, h2);
    QFETCH(int, h3);
    QFETCH(QString, mainWords);
    const PageText text = readPage(page, contentType);
    QCOMPARE(text.headings, headings);
    QCOMPARE(text.h2, h2);
    QCOMPARE(text.h3, h3);
    // The words of the main text, whatever the white space between them.
    QCOMPARE(text.mainText.simplified(), mainWords);
}

void AnalysisTest::figuresOfAFramedPage()
{
    const PageFigures page = pageFigures(u"https://okna.example/"_qs, readPage(framedPage, "text/html"), fixtureLemma);
    // Пластиковые 11 + окна 4, Цены 4 + на 2 + окна 4, Монтаж 6 + окон 4,
    // Окна 4 + из 2 + ПВХ, 4 + окно 4 + недорого. 9: 58 characters, 12 words.
    QCOMPARE(page.characters, 58);
    QCOMPARE(page.words, 12);
    QCOMPARE(page.h2, 1);
    QCOMPARE(page.h3, 2);
    // The five are окна, окна and окон in the three visible headings, then Окна and окно in the
    // paragraph. The title, aside, form, svg and the other framed parts add none.
    QCOMPARE(page.lemmas.value(u"окно"_qs), 5);
    // The comma in "ПВХ," counts as a character but is stripped before the lemma is taken.
    QCOMPARE(page.lemmas.value(u"пвх"_qs), 1);
    // The word occurs only in the hidden block, so it has no entry and value() gives 0.
    QCOMPARE(page.lemmas.value(u"скрытый"_qs), 0);
}

void AnalysisTest::wordsMeetTheirLemmasWhateverTheSpelling()
{
    // The dictionary writes "ёлка"; pages and word lists write "ёлка" or "елка", in any case.
    const Morphology morphology(QStringLiteral(LORVANE_PROGRAM_DIR "/morphology"));
    const QByteArray page = u"<body><p>Ёлки и елки, ёлкой. ЁЛКА у окна.</p></body>"_qs.toUtf8();
    const CompetitorAnalysis analysis =
        analysePages({Page{u"https://a.example/"_qs, true, readPage(page, "text/html"), QString()}}, morphology);
    QCOMPARE(analysis.pages.size(), 1);
    // The words are Ёлки, и, елки, ёлкой, ЁЛКА, у and окна. With their punctuation they measure 4
    // + 1 + 5 + 6 + 4 + 1 + 5 = 26 characters.
    QCOMPARE(analysis.pages.first().words, 7);
    // With one page, the recommended count for the page's own size is its count.
    QCOMPARE(analysis.pages.first().characters, 26);
    for (const QString &word : {u"ёлка"_qs, u"елка"_qs, u"Ёлка"_qs}) {
        // Four of the seven words are forms of ёлка, so the density is 4/26, and for a text of 26
        // characters that comes back to 4 whichever spelling is asked for.
        const QList<WordUse> uses = wordUse(analysis, {word}, analysis.pages.first().characters);
        QCOMPARE(uses.first().pagesWith, 1);
        QCOMPARE(uses.first().recommended(analysis.pages.first().characters), 4);
    }
    QCOMPARE(wordUse(analysis, {u"окно"_qs}, analysis.pages.first().characters).first().recommended(26), 1);
}

void AnalysisTest::pageWordsAreTheAnalysersWords()
{
    // Quotes, brackets, dashes and ellipses around a word leave it the same word;
    // a hyphen inside one joins it; a dash alone is no word.
    const Morphology morphology(QStringLiteral(LORVANE_PROGRAM_DIR "/morphology"));
    const QByteArray page =
        u"<body><p>Пластиковые окна — «окна» (окна) окна… окна. Интернет-магазин окон.</p></body>"_qs.toUtf8();
    const CompetitorAnalysis analysis =
        analysePages({Page{u"https://a.example/"_qs, true, readPage(page, "text/html"), QString()}}, morphology);
    const PageFigures &figures = analysis.pages.first();
    // Пластиковые, five times окна in different punctuation, Интернет-магазин and окон make 8; the
    // free-standing dash is not counted.
    QCOMPARE(figures.words, 8);
    // The five окна and the final окон share one lemma.
    QCOMPARE(figures.lemmas.value(u"окно"_qs), 6);
    QCOMPARE(figures.lemmas.value(u"интернет-магазин"_qs), 1);
    QCOMPARE(figures.lemmas.value(u"—"_qs), 0);
    const QList<WordUse> uses = wordUse(analysis, {u"Окно"_qs, u"интернет-магазин"_qs}, figures.characters);
    // wordUse() returns its list sorted, so the index relies on окно coming first: both words are
    // on one page, but 6 recommended uses go ahead of 1.
    QCOMPARE(uses[0].recommended(figures.characters), 6);
    QCOMPARE(uses[1].pagesWith, 1);
}

void AnalysisTest::sizeSummary_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<qint64>("median");
    QTest::addColumn<qint64>("smallest");
    QTest::addColumn<qint64>("largest");
    QTest::addColumn<qint64>("suggested");
    // Sorted, the middle size is 2400. The suggestion rounds the median to the nearest 500, here
    // 2500.
    QTest::newRow("odd count") << QList<qint64>{3000, 1000, 2400} << qint64(2400) << qint64(1000) << qint64(3000)
                               << qint64(2500);
    // The middle two are 1001 and 1500, whose mean of 1250.5 goes up to 1251. That is just past
    // halfway between 1000 and 1500, so 1500 is suggested.
    QTest::newRow("even count: mean of the middle two, half up")
        << QList<qint64>{200, 4000, 1001, 1500} << qint64(1251) << qint64(200) << qint64(4000) << qint64(1500);
    QTest::newRow("half up to 500") << QList<qint64>{1250} << qint64(1250) << qint64(1250) << qint64(1250)
                                    << qint64(1500);
    QTest::newRow("just below half") << QList<qint64>{1249} << qint64(1249) << qint64(1249) << qint64(1249)
                                     << qint64(1000);
    // The median of 100 would round to 0, so the lower limit of 500 applies.
    QTest::newRow("at least 500") << QList<qint64>{120, 80} << qint64(100) << qint64(80) << qint64(120) << qint64(500);
    // Had the zeros counted, the smallest would be 0 and the median 500.
    QTest::newRow("pages without text are left out")
        << QList<qint64>{0, 3000, 0, 1000} << qint64(2000) << qint64(1000) << qint64(3000) << qint64(2000);
}

void AnalysisTest::sizeSummary()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(qint64, median);
    QFETCH(qint64, smallest);
    QFETCH(qint64, largest);
    QFETCH(qint64, suggested);
    // The leading :: is needed because the test slot of the same name hides the free function
    // inside this class.
    const SizeSummary summary = ::sizeSummary(withSizes(sizes));
    // Pages of size 0 are not part of the summary, so they are subtracted from the expected count.
    QCOMPARE(summary.pages, int(sizes.size() - sizes.count(0)));
    QCOMPARE(summary.median, median);
    QCOMPARE(summary.smallest, smallest);
    QCOMPARE(summary.largest, largest);
    QCOMPARE(summary.suggested, suggested);
}

void AnalysisTest::recommendedCounts_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<qint64>("textSize");
    QTest::addColumn<int>("pagesWith");
    QTest::addColumn<qint64>("recommended");
    // Over the pages that use it, as a term is counted: densities 2/1000 and 8/4000, the
    // median 0.002 for 3000 characters.
    QTest::newRow("a page without the word")
        << QList<qint64>{1000, 2000, 4000} << QList<int>{2, 0, 8} << qint64(3000) << 2 << qint64(6);
    // Densities 0.001 and 0.0015: the median 0.00125 for 2000 is 2.5, half up 3.
    QTest::newRow("even count, half up") << QList<qint64>{1000, 2000} << QList<int>{1, 3} << qint64(2000) << 2
                                         << qint64(3);
    // Pages without it are no zeros: the density 0.01 of the one page that uses it.
    QTest::newRow("one page of three") << QList<qint64>{1000, 1000, 1000} << QList<int>{0, 0, 10} << qint64(5000) << 1
                                       << qint64(50);
    // The densities are 0.001, 0.003 and 0.01. Their median gives 3 for 1000 characters, where a
    // mean would give 5, so one page that overuses a word does not raise the advice.
    QTest::newRow("odd count") << QList<qint64>{1000, 1000, 1000} << QList<int>{1, 3, 10} << qint64(1000) << 3
                               << qint64(3);
    // A page without text has no density: the median of 0.01 and 0.002 alone.
    QTest::newRow("a page without text is no zero")
        << QList<qint64>{1000, 0, 500} << QList<int>{10, 0, 1} << qint64(1000) << 2 << qint64(6);
}

void AnalysisTest::recommendedCounts()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(QList<int>, counts);
    QFETCH(qint64, textSize);
    QFETCH(int, pagesWith);
    QFETCH(qint64, recommended);
    // Asked for with a capital letter although the figures hold "окно": the lookup ignores case,
    // and the result keeps the word as it was passed in.
    const QList<WordUse> uses = wordUse(withSizes(sizes, counts), {u"Окно"_qs}, textSize);
    QCOMPARE(uses.size(), 1);
    QCOMPARE(uses.first().word, u"Окно"_qs);
    QCOMPARE(uses.first().pagesWith, pagesWith);
    QCOMPARE(uses.first().recommended(textSize), recommended);
}

void AnalysisTest::wordOrder()
{
    CompetitorAnalysis analysis;
    // For 2000 characters монтаж would get 4 and цена only 2, but цена is on both pages and монтаж
    // on one, so цена goes first. The count of 0 for ёлка is the same as no entry, which ties it
    // with балкон and leaves the order to the alphabet.
    analysis.pages << figures(analysis, 1000, {{u"окно"_qs, 4}, {u"цена"_qs, 1}, {u"монтаж"_qs, 2}})
                   << figures(analysis, 1001, {{u"окно"_qs, 1}, {u"цена"_qs, 1}, {u"ёлка"_qs, 0}});
    // By pages, then by the recommended count, then by the word.
    QStringList words;
    for (const WordUse &use : wordUse(analysis, {u"монтаж"_qs, u"ёлка"_qs, u"цена"_qs, u"Окно"_qs, u"балкон"_qs}, 2000))
        words << use.word;
    QCOMPARE(words, (QStringList{u"Окно"_qs, u"цена"_qs, u"монтаж"_qs, u"балкон"_qs, u"ёлка"_qs}));
}

void AnalysisTest::briefLines()
{
    CompetitorAnalysis analysis = withSizes({1000, 2000}, {3, 4});
    QCOMPARE(konkurentyLines(analysis), (QStringList{u"https://p1000.example/ — 1000 знаков без пробелов"_qs,
                                                     u"https://p2000.example/ — 2000 знаков без пробелов"_qs}));
    // Densities 0.003 and 0.002: 2.5 per 1000 characters.
    QCOMPARE(vhozhdeniyaLines(analysis, {u"окно"_qs, u"балкон"_qs}, u"2000"_qs), QStringList{u"окно — 5"_qs});
    // 2.5 per 1000 characters makes exactly 1 for 400.
    QCOMPARE(vhozhdeniyaLines(analysis, {u"окно"_qs}, u"400"_qs), QStringList{u"окно — 1"_qs});
    QCOMPARE(vhozhdeniyaLines(analysis, {u"окно"_qs}, u"100"_qs), QStringList()); // 0.25 rounds to none
    // The size arrives as free text. One that is not a plain number gives no lines at all instead
    // of a guess.
    QCOMPARE(vhozhdeniyaLines(analysis, {u"окно"_qs}, u"около 2000"_qs), QStringList());
    // Without pages there is no density to work from, so the list is empty.
    QCOMPARE(vhozhdeniyaLines(CompetitorAnalysis(), {u"окно"_qs}, u"2000"_qs), QStringList());
}

void AnalysisTest::siteKinds_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("kind");
    QTest::newRow("the domain") << u"https://ozon.ru/product/okno-1/"_qs << u"маркетплейс"_qs;
    QTest::newRow("a subdomain") << u"https://www.ozon.ru/"_qs << u"маркетплейс"_qs;
    // A plain comparison of endings would match ozon.ru here; the entry has to be the whole host
    // or follow a dot in it.
    QTest::newRow("another domain that ends alike") << u"https://notozon.ru/"_qs << QString();
    // An entry with a path covers only addresses that begin with it, so the next row, on the same
    // host under /search/, gets no kind.
    QTest::newRow("an address prefix") << u"https://yandex.ru/q/question/1"_qs << u"вопросы и ответы"_qs;
    QTest::newRow("the same site beyond the prefix") << u"https://yandex.ru/search/"_qs << QString();
    QTest::newRow("letter case aside") << u"HTTPS://RU.Wikipedia.org/wiki/Окно"_qs << u"энциклопедия"_qs;
}

void AnalysisTest::siteKinds()
{
    QFETCH(QString, url);
    QFETCH(QString, kind);
    // Three of the six lines survive. The first has a tab but starts with #, the fifth has no tab,
    // and the last is empty.
    const QList<SiteKind> kinds =
        readSiteKinds({u"# a note\tline"_qs, u"ozon.ru\tмаркетплейс"_qs, u"https://yandex.ru/q/\tвопросы и ответы"_qs,
                       u"ru.wikipedia.org\tэнциклопедия"_qs, u"no tab here"_qs, QString()});
    QCOMPARE(kinds.size(), 3);
    QCOMPARE(kindOf(url, kinds), kind);
}

void AnalysisTest::pagesLeftOutOfTheFigures()
{
    // Six ordinary pages of 1000–1500 characters, a marketplace, an encyclopedia, a video page
    // and a page of 9000: the median of the others for the long one is 1250, 9000 > 3 × 1250;
    // the short one, 200 < 1250 / 4.
    CompetitorAnalysis analysis;
    const QList<std::pair<QString, qint64>> pages{
        {u"https://a.example/"_qs, 1000},   {u"https://ozon.ru/p/1"_qs, 300},
        {u"https://b.example/"_qs, 1100},   {u"https://ru.wikipedia.org/w"_qs, 8000},
        {u"https://c.example/"_qs, 1200},   {u"https://youtube.com/v"_qs, 50},
        {u"https://d.example/"_qs, 1300},   {u"https://long.example/"_qs, 9000},
        {u"https://e.example/"_qs, 1400},   {u"https://f.example/"_qs, 1500},
        {u"https://short.example/"_qs, 200}};
    for (qsizetype i = 0; i < pages.size(); ++i) {
        analysis.pages << figures(analysis, pages[i].second, {{u"окно"_qs, 1}});
        // Replaces the address made from the size, since the kinds of site are recognised by
        // address. Places count from 1.
        analysis.pages.last().url = pages[i].first;
        analysis.pages.last().place = int(i + 1);
    }
    // The entry wikipedia.org also has to catch ru.wikipedia.org, as a subdomain.
    choosePages(analysis, readSiteKinds({u"ozon.ru\tмаркетплейс"_qs, u"wikipedia.org\tэнциклопедия"_qs,
                                         u"youtube.com\tвидео"_qs}));
    QStringList reasons;
    // One mark per page in the order they were added: "+" for a page that counts, otherwise the
    // reason it was left out.
    for (const PageFigures &page : analysis.pages)
        reasons << (page.used ? u"+"_qs : page.reason);
    // The kind of site takes precedence over size: the video page has only 50 characters, yet its
    // reason is "видео" and not that it is too short.
    QCOMPARE(reasons,
             (QStringList{u"+"_qs, u"маркетплейс"_qs, u"+"_qs, u"энциклопедия"_qs, u"+"_qs, u"видео"_qs, u"+"_qs,
                          u"намного длиннее остальных"_qs, u"+"_qs, u"+"_qs, u"намного короче остальных"_qs}));
    // Every figure from the six: the median of 1000…1500 is 1250; окно on 6 pages.
    QCOMPARE(::sizeSummary(analysis).median, 1250);
    // The summary, the page count, the word use and the brief's lines must agree on which pages
    // count, so each is checked against the same six.
    QCOMPARE(::sizeSummary(analysis).pages, 6);
    QCOMPARE(countedPages(analysis), 6);
    QCOMPARE(wordUse(analysis, {u"окно"_qs}, 1000).first().pagesWith, 6);
    QCOMPARE(konkurentyLines(analysis).size(), 6);
    // Counted again by the user: its figures come back.
    analysis.pages[7].used = true;
    // Index 7 is the page of 9000 characters. Setting its flag is enough: the summary reads the
    // flag on each call, and choosePages() is not run again.
    QCOMPARE(::sizeSummary(analysis).pages, 7);
    QCOMPARE(::sizeSummary(analysis).largest, 9000);
}

// Supplies main() for this test program. The class is declared in a .cpp file, so the moc output
// for its Q_OBJECT has to be included after it.
QTEST_MAIN(AnalysisTest)
#include "tst_analysis.moc"
