/*
 * Exercises Article on its own, with no window and no program run. A test puts text in with
 * setText(), setRunHeadings() or appendLines() and reads the outcome back through text(),
 * siteHeadings(), analysis() or a signal spy. Each test function builds its own Article, so
 * nothing carries over between them. The heading test takes one Article through three states, and
 * the last depends on the labels set just before it.
 */
#include "article/article.h"

#include <QSignalSpy>
#include <QTest>

class ArticleTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void appendedLinesStartOnLinesOfTheirOwn_data();
    void appendedLinesStartOnLinesOfTheirOwn();
    void aRunNamesItsLabelLines();
    void clearStartsANewArticle();
};

void ArticleTest::appendedLinesStartOnLinesOfTheirOwn_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QString>("after");
    // An open last line is ended before the first added line, so "а" plus "б" gives "а\nб\n"; a
    // line already ended gets no second line end.
    QTest::newRow("empty") << QString() << QStringList{u"а"_qs} << u"а\n"_qs;
    QTest::newRow("last line ended") << u"а\n"_qs << QStringList{u"б"_qs, u"в"_qs} << u"а\nб\nв\n"_qs;
    QTest::newRow("last line open") << u"а"_qs << QStringList{u"б"_qs} << u"а\nб\n"_qs;
    QTest::newRow("empty line kept") << u"а\n\n"_qs << QStringList{u"б"_qs} << u"а\n\nб\n"_qs;
    QTest::newRow("nothing added") << u"а"_qs << QStringList() << u"а"_qs;
}

void ArticleTest::appendedLinesStartOnLinesOfTheirOwn()
{
    QFETCH(QString, before);
    QFETCH(QStringList, added);
    QFETCH(QString, after);
    Article article;
    article.setText(ArticleText::Plan, before);
    // The spy is attached after setText(), so only signals from appendLines() are counted.
    QSignalSpy changed(&article, &Article::textChanged);
    article.appendLines(ArticleText::Plan, added);
    QCOMPARE(article.text(ArticleText::Plan), after);
    QCOMPARE(changed.size(), before == after ? 0 : 1);
}

void ArticleTest::aRunNamesItsLabelLines()
{
    Article article;
    // Typed or pasted, a result's address is a label line.
    article.setText(ArticleText::Headings, u"https://a.example/\nКак выбрать\n"_qs);
    QList<SiteHeading> headings = article.siteHeadings();
    QCOMPARE(headings.size(), 1);
    QCOMPARE(headings[0].site, u"https://a.example/"_qs);
    // From a run, only its label lines are: a heading may itself be an address.
    article.setRunHeadings({u"https://a.example/"_qs, u"https://b.example/ — обзор"_qs, u"Цены"_qs},
                           {true, false, false});
    // The second line begins with an address but its flag is false, so it counts as a heading
    // under the first line's site.
    headings = article.siteHeadings();
    QCOMPARE(headings.size(), 2);
    QCOMPARE(headings[0].text, u"https://b.example/ — обзор"_qs);
    QCOMPARE(headings[1].site, u"https://a.example/"_qs);
    // The user's edits keep the run's labels where they stand.
    article.setText(ArticleText::Headings, u"Своя строка\nhttps://a.example/\nЦены\n"_qs);
    headings = article.siteHeadings();
    QCOMPARE(headings.size(), 2);
    // This heading stands above the label line, so it belongs to no site.
    QCOMPARE(headings[0].site, QString());
    QCOMPARE(headings[1].site, u"https://a.example/"_qs);
}

void ArticleTest::clearStartsANewArticle()
{
    Article article;
    for (ArticleText text : {ArticleText::Keys, ArticleText::Query, ArticleText::Sources, ArticleText::TextSize})
        article.setText(text, u"5000"_qs);
    CompetitorAnalysis analysis;
    analysis.pages << PageFigures();
    article.setAnalysis(analysis);
    article.HlWords.add(u"слово"_qs);
    QSignalSpy cleared(&article, &Article::cleared);
    article.clear();
    QCOMPARE(article.text(ArticleText::Keys), QString());
    QCOMPARE(article.text(ArticleText::Sources), QString());
    // The size returns to 1000 instead of becoming empty like the other texts.
    QCOMPARE(article.text(ArticleText::TextSize), u"1000"_qs);
    QVERIFY(article.analysis().pages.isEmpty());
    QCOMPARE(cleared.size(), 1);
    // The highlighted words wait for the next run, whatever the article holds.
    QCOMPARE(article.HlWords.entries(), QStringList{u"слово"_qs});
}

QTEST_GUILESS_MAIN(ArticleTest)
#include "tst_article.moc"
