#include "downloadfixture.h"
#include "query/analysis.h"
#include "seams/dialogs.h"
#include "testwindows.h"
#include "web/pages.h"
#include "windowcheck.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChartView>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLineSeries>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

namespace {

QStringList row(const QTableWidget *table, int r)
{
    QStringList cells;
    for (int c = 0; c < table->columnCount(); ++c)
        cells << table->item(r, c)->text();
    return cells;
}

QTableWidget *table(const char *name)
{
    return control<QTableWidget>(competitorsWindow(), name);
}

} // namespace

class CompetitorsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void analysisAfterDownload();
    void switchedOffReadsNoPage();
    void hostilePagesEndWithinLimits();
    void termsAndLabelsOfThePages();
    void pagesTheUserCounts();

private:
    // Serves the pages (path -> page) as the search's results, with the built-in headings harvest.
    void serve(DownloadFixture &f, const QList<std::pair<QByteArray, HttpsServer::Answer>> &pages);
};

void CompetitorsTest::serve(DownloadFixture &f, const QList<std::pair<QByteArray, HttpsServer::Answer>> &pages)
{
    QStringList paths;
    for (const auto &[path, answer] : pages) {
        if (!paths.contains(QString::fromLatin1(path)))
            f.server.answer(path, answer); // a path listed again keeps its first answer
        paths << QString::fromLatin1(path);
    }
    f.server.answer("/search/xml", {searchAnswer(f.server.base(), paths)});
    f.server.writeServices(f.dirs.program(), "[search]\r\nxmlproxy_endpoint=" + f.server.base().toUtf8()
                                                 + "/search/xml\r\nxmlproxy_user=u\r\nxmlproxy_key=k\r\n");
}

void CompetitorsTest::analysisAfterDownload()
{
    DownloadFixture f;
    // Окна 4 + Окна 4 и 1 двери 5 = 14; Окно 4; Цена 4 окон 4 Цена 4 = 12 (Windows-1251, no charset);
    // a page whose only text is its menu has none.
    serve(f, {{"/p/one",
               {u"<h2>Окна</h2><nav>Окна окна</nav><p>Окна и двери</p>"_qs.toUtf8(), "text/html; charset=utf-8"}},
              {"/p/two", {u"<p hidden>Цена</p><p>Окно</p>"_qs.toUtf8(), "text/html; charset=utf-8"}},
              {"/p/missing", {"gone", "text/plain", 404, "Not Found"}},
              {"/p/three", {cp1251(u"<h3>Цена окон</h3><p>Цена</p>"_qs), "text/html"}},
              {"/p/pdf", {"%PDF-1.4", "application/pdf"}},
              {"/p/menu",
               {u"<header><h2>Каталог</h2><nav><a href='/'>Окна</a></nav></header><script>x()</script>"_qs.toUtf8(),
                "text/html; charset=utf-8"}},
              {"/p/one", {}}}); // listed twice, read once
    settingsUi().CheckBox3->setChecked(true);
    download();
    QCOMPARE(statusText(), u"Выполнено"_qs);
    const QString base = f.server.base();
    QCOMPARE(f.server.distinctLines().count("GET /p/one HTTP/1.1"), 1);
    // The page without text still gives its heading.
    QVERIFY(headingsUi().Memo1->toPlainText().contains(base + u"/p/menu\nКаталог"_qs));

    // The word list as the writer has it now; a word that a spreadsheet would take for a formula.
    mainUi().Memo2->setPlainText(u"цена\nокно\nдверь\n=HYPERLINK(1)\n"_qs);
    QTest::mouseClick(headingsUi().Button8, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(competitorsWindow()));
    QTableWidget *pages = table("pagesTable");
    QCOMPARE(pages->rowCount(), 4);
    // Each page at its place in the results: /p/missing (3) and /p/pdf (5) failed, /p/three stays 4th.
    QCOMPARE(row(pages, 0),
             (QStringList{u"1"_qs, base + u"/p/one"_qs, u"14"_qs, u"4"_qs, u"1"_qs, u"0"_qs, QString()}));
    QCOMPARE(row(pages, 1), (QStringList{u"2"_qs, base + u"/p/two"_qs, u"4"_qs, u"1"_qs, u"0"_qs, u"0"_qs, QString()}));
    QCOMPARE(row(pages, 2),
             (QStringList{u"4"_qs, base + u"/p/three"_qs, u"12"_qs, u"3"_qs, u"0"_qs, u"1"_qs, QString()}));
    QCOMPARE(row(pages, 3),
             (QStringList{u"6"_qs, base + u"/p/menu"_qs, u"нет текста"_qs, u"0"_qs, u"0"_qs, u"0"_qs, QString()}));
    QCOMPARE(pages->item(0, 6)->checkState(), Qt::Checked);
    const QString failures = control<QLabel>(competitorsWindow(), "failuresLabel")->text();
    // A failed page is named by its address.
    QVERIFY2(failures.contains(base + u"/p/missing: HTTP/1.1 404 Not Found"_qs)
                 && failures.contains(base + u"/p/pdf: не HTML-страница (application/pdf)"_qs),
             qPrintable(failures));
    // The page without text is out of the median, the range and the densities.
    QCOMPARE(control<QLabel>(competitorsWindow(), "summaryLabel")->text(),
             u"Медиана: 12 знаков без пробелов (от 4 до 14), страниц: 3, без текста: 1"_qs);
    // Окно: 2/14, 1/4, 1/12 a character, the median 1/7: 142,9 per 1000, 143 for 1000 characters.
    QTableWidget *words = table("wordsTable");
    QCOMPARE(words->rowCount(), 4);
    QCOMPARE(row(words, 0), (QStringList{u"окно"_qs, u"3 из 3"_qs, u"142,9"_qs, u"143"_qs}));
    // On one page each: the density of that page alone, as a term's figure is taken.
    QCOMPARE(row(words, 1).mid(0, 2), (QStringList{u"цена"_qs, u"1 из 3"_qs}));
    QCOMPARE(row(words, 2).mid(0, 2), (QStringList{u"дверь"_qs, u"1 из 3"_qs}));

    // The chart: a bar a page in the order of the results, the median and the suggested size across.
    const QChart *chart = control<QChartView>(competitorsWindow(), "sizesChart")->chart();
    QVERIFY(chart->isVisible() || control<QChartView>(competitorsWindow(), "sizesChart")->isVisible());
    const QList<QAbstractSeries *> series = chart->series();
    QCOMPARE(series.size(), 3);
    const QBarSet *bars = static_cast<QAbstractBarSeries *>(series[0])->barSets().first();
    QCOMPARE(QList<double>({bars->at(0), bars->at(1), bars->at(2), bars->at(3)}), (QList<double>{14, 4, 12, 0}));
    // Each bar at its page's place in the results.
    auto *places = static_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).first());
    QCOMPARE(places->categories(), (QStringList{u"1"_qs, u"2"_qs, u"4"_qs, u"6"_qs}));
    QCOMPARE(series[1]->name(), u"медиана: 12"_qs);
    QCOMPARE(static_cast<QLineSeries *>(series[1])->at(0).y(), 12.0);
    QCOMPARE(series[2]->name(), u"предлагаемый размер: 500"_qs);
    saveScreenshot(competitorsWindow(), u"competitors"_qs);
    QCOMPARE(clippedCaptions(competitorsWindow()).join(u"; "_qs), QString());

    // A click on a heading sorts the pages; the page without text sorts as none.
    QTest::mouseClick(pages->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(pages->horizontalHeader()->sectionViewportPosition(2) + 5, 5));
    QCOMPARE(pages->item(0, 2)->text(), u"нет текста"_qs);
    QCOMPARE(pages->item(1, 2)->text(), u"4"_qs);
    // "Взять размер 500" sets the text size, and the counts follow it.
    QPushButton *take = control<QPushButton>(competitorsWindow(), "takeSizeButton");
    QCOMPARE(take->text(), u"Взять размер 500"_qs);
    QTest::mouseClick(take, Qt::LeftButton);
    QCOMPARE(headingsUi().ComboBox2->currentText(), u"500"_qs);
    QCOMPARE(words->item(0, 3)->text(), u"71"_qs);

    // Ctrl+C copies the selected rows.
    words->selectRow(0);
    QTest::keyClick(words, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), u"окно\t3 из 3\t142,9\t71"_qs);
    // "Сохранить CSV": both tables, UTF-8 with a byte-order mark, ";", CR LF, decimal commas,
    // and no cell that a spreadsheet would run.
    Dialogs::setNextFileName(f.dirs.work(u"analysis.csv"_qs));
    QTest::mouseClick(control<QPushButton>(competitorsWindow(), "saveCsvButton"), Qt::LeftButton);
    const QByteArray csv = readBytes(f.dirs.work(u"analysis.csv"_qs));
    QVERIFY2(csv.startsWith("\xEF\xBB\xBF" + u"место;адрес;знаков без пробелов;слов;h2;h3;Учитывать\r\n"_qs.toUtf8()),
             csv.constData());
    QVERIFY(csv.contains((u"6;"_qs + base + u"/p/menu;нет текста;0;0;0;\r\n"_qs).toUtf8()));
    QVERIFY(
        csv.contains(u"\r\n\r\nслово;страниц;на 1000 знаков;рекомендуется\r\nокно;3 из 3;142,9;71\r\n"_qs.toUtf8()));
    // Цена: 2 of 12 characters on one page, 166,7 per 1000; дверь: 1 of 14.
    QVERIFY2(csv.contains(
                 u"цена;1 из 3;166,7;83\r\nдверь;1 из 3;71,4;36\r\n'=HYPERLINK(1);0 из 3;0,0;0\r\n\r\n"_qs.toUtf8()),
             csv.constData());

    // Both markers in the brief, after the seven.
    writeBytes(f.dirs.work(u"tz.txt"_qs), "\xEF\xBB\xBF" + u"[koliz]\r\n[konkurenty][vhozhdeniya]"_qs.toUtf8());
    QDir(f.dirs.program()).mkdir(u"tz"_qs);
    settingsUi().CheckBox2->setChecked(false);
    QTest::mouseClick(headingsUi().Button4, Qt::LeftButton);
    // "[koliz]" ends its line, so an empty line follows the size.
    QCOMPARE(readBytes(f.dirs.program(u"tz/пластиковые окна.txt"_qs)),
             "\xEF\xBB\xBF"
                 + (u"500\r\n\r\n"_qs + base + u"/p/one — 14 знаков без пробелов\r\n"_qs + base
                    + u"/p/two — 4 знаков без пробелов\r\n"_qs + base + u"/p/three — 12 знаков без пробелов\r\n"_qs
                    + base + u"/p/menu — нет текста\r\nокно — 71\r\nцена — 83\r\nдверь — 36\r\n\r\n"_qs)
                       .toUtf8());

    // "Очистить" empties the analysis.
    QTest::mouseClick(headingsUi().Button5, Qt::LeftButton);
    QCOMPARE(pages->rowCount(), 0);
    QCOMPARE(control<QLabel>(competitorsWindow(), "summaryLabel")->text(), u"Нет страниц для анализа"_qs);
    QVERIFY(!take->isVisible());
    QVERIFY(!control<QChartView>(competitorsWindow(), "sizesChart")->isVisible());
}

void CompetitorsTest::switchedOffReadsNoPage()
{
    // With the parser service and the analysis off, no page is read.
    DownloadFixture f;
    download();
    QCOMPARE(statusText(), u"Выполнено"_qs);
    for (const QByteArray &line : f.server.distinctLines())
        QVERIFY2(line.startsWith("GET /search/xml") || line.startsWith("GET /parser/parser.php"), line.constData());
    QCOMPARE(control<QLabel>(competitorsWindow(), "summaryLabel")->text(),
             u"Анализ страниц конкурентов выключен в настройках"_qs);
}

void CompetitorsTest::hostilePagesEndWithinLimits()
{
    DownloadFixture f;
    // Nested to the brim, just under the 5 MiB a page may have; a page of script alone.
    QByteArray nested = u"<h2>Глубоко</h2><p>Начало</p>"_qs.toUtf8();
    while (nested.size() < 5 * 1024 * 1024 - 64)
        nested += "<div><b>";
    // And more text than any article: read up to the bound, and said so.
    const QByteArray endless = "<p>" + QByteArray("окно ").repeated(int(longestMainText / 5) + 1000) + "</p>";
    serve(f, {{"/deep", {nested, "text/html; charset=utf-8"}},
              {"/script", {"<script>var a = '<h2>нет</h2>';</script>", "text/html"}},
              {"/endless", {endless, "text/html; charset=utf-8"}}});
    settingsUi().CheckBox3->setChecked(true);
    download();
    QCOMPARE(statusText(), u"Выполнено"_qs);
    const CompetitorAnalysis &analysis = article().analysis();
    QCOMPARE(analysis.failures, QStringList());
    QCOMPARE(analysis.pages.size(), 3);
    QCOMPARE(analysis.pages[0].h2, 1);
    QCOMPARE(analysis.pages[0].characters, 13); // Глубоко Начало: what stands before the nesting gives out
    QCOMPARE(analysis.pages[1].characters, 0);
    QVERIFY(analysis.pages[2].cut);
    QVERIFY(analysis.pages[2].characters <= longestMainText);
    QCOMPARE(headingsUi().Memo1->toPlainText(), f.server.base() + u"/deep\nГлубоко\n"_qs + f.server.base()
                                                    + u"/script\n"_qs + f.server.base() + u"/endless\n"_qs);
    QTest::mouseClick(headingsUi().Button8, Qt::LeftButton);
    QCOMPARE(control<QLabel>(competitorsWindow(), "failuresLabel")->text(),
             u"Прочитаны не целиком (страница прочитана не вся): "_qs + f.server.base() + u"/endless"_qs);
}

void CompetitorsTest::termsAndLabelsOfThePages()
{
    DownloadFixture f;
    // "монтажная пена" on all three pages (its words never apart), "стеклопакет" and
    // "фурнитура" on two (the latter in their headings), "дешево" a stop word.
    serve(
        f,
        {{"/a",
          {u"<title>Окна ПВХ в Москве</title><meta name='description' content='Окна от завода'>"
           "<h1>Окна</h1><h2>Фурнитура</h2><p>Стеклопакет и монтажная пена. Дешево.</p>"_qs.toUtf8(),
           "text/html; charset=utf-8"}},
         {"/b",
          {u"<title>Пластиковые окна ПВХ</title><h2>Фурнитура окон</h2><p>Стеклопакет, монтажная пена.</p>"_qs.toUtf8(),
           "text/html; charset=utf-8"}},
         {"/c", {u"<p>Монтажной пеной.</p>"_qs.toUtf8(), "text/html; charset=utf-8"}}});
    settingsUi().CheckBox3->setChecked(true);
    download();
    QCOMPARE(statusText(), u"Выполнено"_qs);
    mainUi().Memo2->setPlainText(u"окно\nцена"_qs);
    headingsUi().ComboBox2->setEditText(u"3000"_qs);
    QTest::mouseClick(headingsUi().Button8, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(competitorsWindow()));
    control<QTabWidget>(competitorsWindow(), "wordTabs")->setCurrentIndex(1);

    // Ranked by pages; "стеклопакет" and "фурнитура", as specific, alphabetically.
    QTableWidget *terms = table("termsTable");
    QCOMPARE(terms->rowCount(), 3);
    QCOMPARE(row(terms, 0).first(), u"монтажная пена"_qs);
    QCOMPARE(row(terms, 0).mid(1, 2), (QStringList{u"3 из 3"_qs, u"0"_qs}));
    QCOMPARE(row(terms, 1).first(), u"стеклопакет"_qs);
    QCOMPARE(row(terms, 2).mid(0, 5), (QStringList{u"фурнитура"_qs, u"2 из 3"_qs, u"0"_qs, u"0"_qs, u"2"_qs}));
    QVERIFY(!table("termsTable")->item(0, 0)->checkState());
    QPushButton *add = control<QPushButton>(competitorsWindow(), "addTermsButton");
    QVERIFY(!add->isEnabled());
    saveScreenshot(competitorsWindow(), u"competitors-terms"_qs);
    QCOMPARE(clippedCaptions(competitorsWindow()).join(u"; "_qs), QString());
    control<QTabWidget>(competitorsWindow(), "wordTabs")->setCurrentIndex(2);
    QCOMPARE(clippedCaptions(competitorsWindow()).join(u"; "_qs), QString());
    control<QTabWidget>(competitorsWindow(), "wordTabs")->setCurrentIndex(1);

    // "Добавить в слова": the checked term joins the word list, and leaves the suggestions.
    terms->item(2, 0)->setCheckState(Qt::Checked);
    QVERIFY(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(mainUi().Memo2->toPlainText(), u"окно\nцена\nфурнитура\n"_qs);
    QCOMPARE(terms->rowCount(), 2);
    QVERIFY(!add->isEnabled());
    QTableWidget *words = table("wordsTable");
    QCOMPARE(row(words, 0).mid(0, 2), (QStringList{u"фурнитура"_qs, u"2 из 3"_qs}));
    // A click on a heading sorts: by pages, fewest first.
    QTest::mouseClick(terms->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(terms->horizontalHeader()->sectionViewportPosition(1) + 5, 5));
    QCOMPARE(terms->item(0, 0)->text(), u"стеклопакет"_qs);

    // The pages' labels: the h1 as the page has it, the medians and the common words.
    QTableWidget *labels = table("metaTable");
    QCOMPARE(labels->rowCount(), 3);
    QCOMPARE(row(labels, 0).mid(1), (QStringList{u"Окна ПВХ в Москве"_qs, u"Окна от завода"_qs, u"Окна"_qs}));
    QCOMPARE(row(labels, 2).mid(1), (QStringList{QString(), QString(), QString()}));
    QCOMPARE(control<QLabel>(competitorsWindow(), "metaSummary")->text(),
             u"Title: медиана длины 19 знаков (есть у 2 из 3 страниц), слова хотя бы в половине: окно, пвх, москва, "
             "пластиковый\nDescription: медиана длины 14 знаков (есть у 1 из 3 страниц), слова хотя бы в половине: "
             "окно, завод"_qs);

    // "Сохранить CSV" writes the new tables too.
    Dialogs::setNextFileName(f.dirs.work(u"analysis.csv"_qs));
    QTest::mouseClick(control<QPushButton>(competitorsWindow(), "saveCsvButton"), Qt::LeftButton);
    const QByteArray csv = readBytes(f.dirs.work(u"analysis.csv"_qs));
    QVERIFY2(
        csv.contains(
            u"\r\n\r\nслово или фраза;страниц;в title;в H1;в заголовках;на 1000 знаков;рекомендуется\r\n"_qs.toUtf8()),
        csv.constData());
    QVERIFY2(csv.contains((u"\r\nадрес;title;description;h1\r\n"_qs + f.server.base()
                           + u"/a;Окна ПВХ в Москве;Окна от завода;Окна\r\n"_qs)
                              .toUtf8()),
             csv.constData());
    QVERIFY(csv.endsWith(u"Description: медиана длины 14 знаков (есть у 1 из 3 страниц), слова хотя бы в половине: "
                         "окно, завод\r\n"_qs.toUtf8()));

    // "[meta]" in the brief: the title and description suggested, each a line (its
    // replacement ends its lines, so an empty line follows, as after every marker).
    writeBytes(f.dirs.work(u"tz.txt"_qs), "\xEF\xBB\xBF" + u"[meta]"_qs.toUtf8());
    QDir(f.dirs.program()).mkdir(u"tz"_qs);
    settingsUi().CheckBox2->setChecked(false);
    QTest::mouseClick(headingsUi().Button4, Qt::LeftButton);
    QCOMPARE(readBytes(f.dirs.program(u"tz/пластиковые окна.txt"_qs)),
             "\xEF\xBB\xBF"
                 + u"Title: от 16 до 22 знаков (медиана у конкурентов 19), слова: окно, пвх, москва, "
                   "пластиковый\r\nDescription: от 11 до 17 знаков (медиана у конкурентов 14), слова: "
                   "окно, завод\r\n\r\n"_qs.toUtf8());
}

void CompetitorsTest::pagesTheUserCounts()
{
    DownloadFixture f;
    // Five ordinary pages of 10–14 characters ("Окно" and a word), a marketplace by
    // nekonkurenty.txt and a page of 60: flagged and left out of every figure.
    const auto text = [](const QString &words) {
        return HttpsServer::Answer{(u"<p>"_qs + words + u"</p>"_qs).toUtf8(), "text/html; charset=utf-8"};
    };
    serve(f, {{"/p/1", text(u"Окно стеклопакет"_qs)},
              {"/market/1", text(u"Окно окно окно"_qs)},
              {"/p/2", text(u"Окно подоконник"_qs)},
              {"/p/3", text(u"Окно уплотнитель"_qs)},
              {"/p/long", text(u"Окно "_qs.repeated(15))},
              {"/p/4", text(u"Окно фурнитура"_qs)},
              {"/p/5", text(u"Окно откосы"_qs)}});
    writeBytes(f.dirs.work(u"nekonkurenty.txt"_qs),
               "\xEF\xBB\xBF" + (f.server.base() + u"/market/\tмаркетплейс\r\n"_qs).toUtf8());
    settingsUi().CheckBox3->setChecked(true);
    download();
    QCOMPARE(statusText(), u"Выполнено"_qs);
    mainUi().Memo2->setPlainText(u"окно"_qs);
    QTest::mouseClick(headingsUi().Button8, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(competitorsWindow()));
    QTableWidget *pages = table("pagesTable");
    QCOMPARE(pages->rowCount(), 7);
    QCOMPARE(row(pages, 1).mid(0, 2), (QStringList{u"2"_qs, f.server.base() + u"/market/1"_qs}));
    QCOMPARE(pages->item(1, 6)->text(), u"маркетплейс"_qs);
    QCOMPARE(pages->item(1, 6)->checkState(), Qt::Unchecked);
    QCOMPARE(pages->item(4, 6)->text(), u"намного длиннее остальных"_qs);
    QCOMPARE(pages->item(4, 6)->checkState(), Qt::Unchecked);
    QCOMPARE(pages->item(0, 6)->checkState(), Qt::Checked);
    // The figures of the five: sizes 15, 14, 15, 13, 10 (the long page: 60 > 3 × 14); "окно" on all five.
    QLabel *summary = control<QLabel>(competitorsWindow(), "summaryLabel");
    QCOMPARE(summary->text(), u"Медиана: 14 знаков без пробелов (от 10 до 15), страниц: 5, не учитываются: 2"_qs);
    QCOMPARE(row(table("wordsTable"), 0).mid(0, 2), (QStringList{u"окно"_qs, u"5 из 5"_qs}));
    saveScreenshot(competitorsWindow(), u"competitors-choice"_qs);

    // Counted again by the user: every figure follows at once, the reason stays beside it.
    pages->item(4, 6)->setCheckState(Qt::Checked);
    // Sizes 10, 13, 14, 15, 15, 60: the median 14.5, half up.
    QCOMPARE(summary->text(), u"Медиана: 15 знаков без пробелов (от 10 до 60), страниц: 6, не учитываются: 1"_qs);
    QCOMPARE(row(table("wordsTable"), 0).mid(0, 2), (QStringList{u"окно"_qs, u"6 из 6"_qs}));
    QCOMPARE(table("pagesTable")->item(4, 6)->text(), u"намного длиннее остальных"_qs);
    QCOMPARE(table("pagesTable")->item(4, 6)->checkState(), Qt::Checked);
    // And one left out by hand.
    table("pagesTable")->item(0, 6)->setCheckState(Qt::Unchecked);
    QCOMPARE(table("pagesTable")->item(0, 6)->text(), u"не учитывается"_qs);
    QCOMPARE(row(table("wordsTable"), 0).mid(0, 2), (QStringList{u"окно"_qs, u"5 из 5"_qs}));
}

QTEST_MAIN(CompetitorsTest)
#include "tst_competitors.moc"
