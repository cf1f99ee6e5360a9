// The themes of the top pages' headings, on headings whose themes are known by hand.
#include "article/article.h"
#include "morphology/morphology.h"
#include "query/themes.h"
#include "seams/dialogs.h"
#include "testsupport.h"
#include "testwindows.h"
#include "text/words.h"
#include "windowcheck.h"
#include "windows/createforms.h"
#include "windows/forms.h"
#include "windows/memolines.h"

#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

namespace {

const Morphology &dictionary()
{
    static const Morphology morphology(QStringLiteral(LORVANE_PROGRAM_DIR "/morphology"));
    return morphology;
}

const QStringList stopWords{u"наш"_qs, u"услуга"_qs};
// The designed sites' query: its words aside, "Окна 2024" joins no theme of "окна".
const ThemeWords designedWords{stopWords, {}, {u"пластиковые окна"_qs}};

// Six sites. By hand:
//   "Цены на пластиковые окна": five sites, five spellings that differ in case and punctuation only;
//   "Уход за стёклами": three sites, with "ё" and without;
//   "Этапы установки": three sites in three wordings (one holds the words of the others);
//   "Гарантия производителя", "Окна 2024" (the number aside): one site each;
//   questions: "Как выбрать окна?" (a question mark, a question word) and
//   "Сколько стоит монтаж?" (its words in "Сколько стоит монтаж окон"), two sites each;
//   left out: an empty heading, one of stop words only, one of function words only.
QList<QPair<QString, QStringList>> designedSites()
{
    return {
        {u"https://s1.example/"_qs,
         {u"Цены на пластиковые окна"_qs, u"Этапы установки"_qs, u"Как выбрать окна?"_qs, QString()}},
        {u"https://s2.example/"_qs,
         {u"цены на пластиковые окна"_qs, u"Установка: этапы"_qs, u"Уход за стёклами"_qs, u"Как выбрать окна"_qs,
          u"Наши услуги"_qs}},
        {u"https://s3.example/"_qs,
         {u"Цены на пластиковые окна!"_qs, u"Этапы установки окон"_qs, u"Уход за стеклами"_qs,
          u"Сколько стоит монтаж?"_qs}},
        {u"https://s4.example/"_qs,
         {u"ЦЕНЫ НА ПЛАСТИКОВЫЕ ОКНА"_qs, u"Гарантия производителя"_qs, u"Для вас и о вас"_qs}},
        {u"https://s5.example/"_qs, {u"Цены на пластиковые окна."_qs, u"Сколько стоит монтаж окон"_qs}},
        {u"https://s6.example/"_qs, {u"Уход за стеклами"_qs, u"Окна 2024"_qs}},
    };
}

QList<SiteHeading> headingsOf(const QList<QPair<QString, QStringList>> &sites)
{
    QStringList lines;
    QList<bool> labels;
    for (const auto &[site, headings] : sites) {
        lines << site;
        labels << true;
        for (const QString &heading : headings) {
            lines << heading;
            labels << false;
        }
    }
    return siteHeadings(lines, labels);
}

// A theme as the tests compare it: its label without case, "ё" and
// punctuation, its sites, and its headings each with its site, sorted.
QString summary(const Theme &theme)
{
    QStringList headings;
    for (const SiteHeading &heading : theme.headings)
        headings << heading.text + u" @ "_qs + heading.site;
    headings.sort();
    return lemmaSpelling(analyserWords(theme.label).join(u' ')) + u" | "_qs + QString::number(theme.sites) + u" | "_qs
           + headings.join(u"; "_qs);
}

QStringList summaries(const QList<Theme> &themes)
{
    QStringList lines;
    for (const Theme &theme : themes)
        lines << summary(theme);
    return lines;
}

QStringList labels(const QList<Theme> &themes)
{
    QStringList lines;
    for (const Theme &theme : themes)
        lines << theme.label + u" (%1/%2)"_qs.arg(theme.sites).arg(theme.headings.size());
    return lines;
}

} // namespace

class ThemesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void designedThemes();
    void pagesInReverseOrder();
    void relatedSets_data();
    void relatedSets();
    void planFromThemes();
    void plainHeadings_data();
    void plainHeadings();
    void queryWordsFurnitureAndNumbering();
    void windowAddsThemesToThePlan();
};

void ThemesTest::designedThemes()
{
    const HeadingThemes found = groupHeadings(headingsOf(designedSites()), dictionary(), designedWords);
    QCOMPARE(labels(found.themes),
             (QStringList{u"Цены на пластиковые окна (5/5)"_qs, u"Уход за стёклами (3/3)"_qs,
                          u"Этапы установки (3/3)"_qs, u"Гарантия производителя (1/1)"_qs, u"Окна 2024 (1/1)"_qs}));
    QCOMPARE(labels(found.questions), (QStringList{u"Как выбрать окна? (2/2)"_qs, u"Сколько стоит монтаж? (2/2)"_qs}));
    // A theme's headings in the order of the results, each with its site.
    const Theme &steps = found.themes[2];
    QCOMPARE(steps.headings.size(), 3);
    QCOMPARE(steps.headings[0].text, u"Этапы установки"_qs);
    QCOMPARE(steps.headings[0].site, u"https://s1.example/"_qs);
    QCOMPARE(steps.headings[1].text, u"Установка: этапы"_qs);
    QCOMPARE(steps.headings[2].site, u"https://s3.example/"_qs);
}

void ThemesTest::pagesInReverseOrder()
{
    auto sites = designedSites();
    const HeadingThemes forward = groupHeadings(headingsOf(sites), dictionary(), designedWords);
    std::reverse(sites.begin(), sites.end());
    for (auto &site : sites)
        std::reverse(site.second.begin(), site.second.end());
    const HeadingThemes backward = groupHeadings(headingsOf(sites), dictionary(), designedWords);
    QCOMPARE(summaries(backward.themes), summaries(forward.themes));
    QCOMPARE(summaries(backward.questions), summaries(forward.questions));
}

void ThemesTest::relatedSets_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("oneTheme");
    QTest::newRow("equal sets") << u"Монтаж окон"_qs << u"окна: монтаж"_qs << true;
    QTest::newRow("one holds the other") << u"Установка подоконника"_qs << u"Установка подоконника своими руками"_qs
                                         << true;
    QTest::newRow("half of the joint lemmas") << u"Выбор профиля"_qs << u"Профиль и фурнитура"_qs << false;
    // Two headings on one frame, each about its own thing.
    QTest::newRow("half shared: one frame")
        << u"Частые вопросы о профиле"_qs << u"Частые вопросы о стеклопакете"_qs << false;
    QTest::newRow("half shared") << u"Выбор профиля окна"_qs << u"Профиль окна и фурнитура"_qs << false;
    // One word names a short heading's theme, not that of every long heading that names it.
    QTest::newRow("a single word in a short heading")
        << u"Стеклопакет"_qs << u"Стеклопакет: однокамерный или двухкамерный"_qs << true;
    QTest::newRow("a single word in a long heading") << u"Окна"_qs << u"Уход за пластиковыми окнами зимой"_qs << false;
    QTest::newRow("nothing shared") << u"Гарантия"_qs << u"Доставка"_qs << false;
}

void ThemesTest::relatedSets()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, oneTheme);
    const HeadingThemes found =
        groupHeadings({{first, u"https://a.example/"_qs}, {second, u"https://b.example/"_qs}}, dictionary(), {});
    QCOMPARE(found.themes.size() + found.questions.size(), oneTheme ? 1 : 2);
}

void ThemesTest::planFromThemes()
{
    const HeadingThemes found = groupHeadings(headingsOf(designedSites()), dictionary(), designedWords);
    // In the order the pages tell them: each theme by the median of its headings' places,
    // (index + ½) / the site's headings. Цены: 1/8, 1/10, 1/8, 1/6, 1/4 → 0.125; Этапы: 3/8,
    // 3/10, 3/8 → 0.375; Уход: 5/10, 5/8, 1/4 → 0.5. Then the questions: Как выбрать:
    // 5/8, 7/10 → 0.66; Сколько стоит: 7/8, 3/4 → 0.81.
    QCOMPARE(themePlan(found),
             (QStringList{u"Цены на пластиковые окна"_qs, u"Этапы установки"_qs, u"Уход за стёклами"_qs,
                          u"Как выбрать окна?"_qs, u"Сколько стоит монтаж?"_qs}));
    QCOMPARE(themePlan(found, 4), QStringList{u"Цены на пластиковые окна"_qs});
    QCOMPARE(themePlan({}), QStringList());
}

void ThemesTest::plainHeadings_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("plain");
    QTest::newRow("a number and a full stop") << u"4. Уплотнитель"_qs << u"Уплотнитель"_qs;
    QTest::newRow("a number and a bracket") << u"2) Монтаж"_qs << u"Монтаж"_qs;
    QTest::newRow("numbers of a section") << u"1.2. Профиль окна"_qs << u"Профиль окна"_qs;
    QTest::newRow("a Roman number") << u"IV. Цены"_qs << u"Цены"_qs;
    QTest::newRow("a letter") << u"б) Фурнитура"_qs << u"Фурнитура"_qs;
    QTest::newRow("a bullet and a colon") << u"• Стеклопакет:"_qs << u"Стеклопакет"_qs;
    QTest::newRow("a dash, spaces") << u"  —  Отлив  оконный …"_qs << u"Отлив оконный"_qs;
    QTest::newRow("a question keeps its mark") << u"3. Сколько стоит окно?"_qs << u"Сколько стоит окно?"_qs;
    QTest::newRow("a number that is the heading's own") << u"5 причин выбрать ПВХ"_qs << u"5 причин выбрать ПВХ"_qs;
    QTest::newRow("a year") << u"Окна 2024"_qs << u"Окна 2024"_qs;
    QTest::newRow("only a number") << u"3."_qs << u"3."_qs;
}

void ThemesTest::plainHeadings()
{
    QFETCH(QString, heading);
    QFETCH(QString, plain);
    QCOMPARE(plainHeading(heading), plain);
}

void ThemesTest::queryWordsFurnitureAndNumbering()
{
    // By hand, for the query "пластиковые окна": "Монтаж" and "Монтаж пластиковых окон" are one
    // theme (the query's words aside), labelled without the site's numbering; "Частые вопросы о
    // профиле" and "… о стеклопакете" stay two; the furniture ("3 комментария", "Читайте также",
    // "Подпишитесь на рассылку", "Закажите бесплатный замер", "Оставить заявку") is no theme;
    // "Отзывы клиентов" is one: "клиент" is no word of the furniture.
    const QList<SiteHeading> headings{
        {u"1. Монтаж"_qs, u"a"_qs},
        {u"3 комментария"_qs, u"a"_qs},
        {u"Читайте также"_qs, u"a"_qs},
        {u"2. Монтаж"_qs, u"b"_qs},
        {u"Подпишитесь на рассылку"_qs, u"b"_qs},
        {u"Монтаж пластиковых окон"_qs, u"c"_qs},
        {u"Закажите бесплатный замер"_qs, u"c"_qs},
        {u"Частые вопросы о профиле"_qs, u"c"_qs},
        {u"Частые вопросы о стеклопакете"_qs, u"d"_qs},
        {u"Оставить заявку"_qs, u"d"_qs},
        {u"Отзывы клиентов"_qs, u"d"_qs},
    };
    const QStringList furniture{u"# служебные"_qs,      u"читайте также"_qs,   u"комментарий"_qs,
                                u"подписаться"_qs,      u"рассылка"_qs,        u"заказать замер"_qs,
                                u"бесплатный замер"_qs, u"оставить заявку"_qs, u"отзывы"_qs};
    const HeadingThemes found =
        groupHeadings(headings, dictionary(), ThemeWords({}, furniture, {u"Пластиковые окна"_qs}));
    QCOMPARE(labels(found.themes),
             (QStringList{u"Монтаж (3/3)"_qs, u"Отзывы клиентов (1/1)"_qs, u"Частые вопросы о профиле (1/1)"_qs,
                          u"Частые вопросы о стеклопакете (1/1)"_qs}));
    const Furniture pages(furniture, dictionary());
    QVERIFY(pages.contains(u"Закажите бесплатный замер!"_qs));
    QVERIFY(!pages.contains(u"Замер окна"_qs));
    QVERIFY(!pages.contains(u"2024"_qs));
}

void ThemesTest::windowAddsThemesToThePlan()
{
    TempFolders dirs;
    QVERIFY(QFile::link(QStringLiteral(LORVANE_PROGRAM_DIR "/morphology"), dirs.program(u"morphology"_qs)));
    writeBytes(dirs.work(u"stop.txt"_qs), "\xEF\xBB\xBF" + u"наш\r\nуслуга\r\n"_qs.toUtf8());
    Dialogs::setScripted(true);
    createForms();
    const auto destroy = qScopeGuard([] { destroyForms(); });
    const HeadingsControls ui = headingsUi();
    QStringList lines;
    for (const auto &[site, headings] : designedSites())
        lines << site << headings;
    setMemoLines(ui.Memo1, lines);
    setMemoLines(ui.Memo2, {u"цены на пластиковые окна"_qs});
    forms().article->setText(ArticleText::Query, u"пластиковые окна"_qs);

    QTest::mouseClick(ui.Memo1->window()->findChild<QPushButton *>(u"Button10"_qs), Qt::LeftButton);
    QWidget *window = forms().themes;
    QVERIFY(window->isVisible());
    QCOMPARE(Dialogs::shown(), QStringList());
    QCOMPARE(window->windowTitle(), u"Темы заголовков"_qs);
    auto *themes = window->findChild<QTreeWidget *>(u"themesTree"_qs);
    auto *questions = window->findChild<QTreeWidget *>(u"questionsTree"_qs);
    QCOMPARE(themes->topLevelItemCount(), 5);
    QCOMPARE(themes->topLevelItem(2)->text(0), u"Этапы установки"_qs);
    QCOMPARE(themes->topLevelItem(2)->text(1), u"3"_qs);
    QCOMPARE(themes->topLevelItem(2)->child(1)->text(0), u"Установка: этапы — s2.example"_qs);
    QCOMPARE(questions->topLevelItemCount(), 2);
    QCOMPARE(clippedCaptions(window), QStringList());
    saveScreenshot(window, u"themes"_qs);

    // The checked themes in table order; a line the plan holds is not added again.
    themes->topLevelItem(2)->setCheckState(0, Qt::Checked);
    themes->topLevelItem(0)->setCheckState(0, Qt::Checked);
    questions->topLevelItem(0)->setCheckState(0, Qt::Checked);
    QTest::mouseClick(window->findChild<QPushButton *>(u"toPlanButton"_qs), Qt::LeftButton);
    QCOMPARE(memoLines(ui.Memo2),
             (QStringList{u"цены на пластиковые окна"_qs, u"Этапы установки"_qs, u"Как выбрать окна?"_qs}));

    // A double click on a heading adds that heading, once.
    QTreeWidgetItem *care = themes->topLevelItem(1);
    themes->expandItem(care);
    const QPoint at = themes->visualItemRect(care->child(2)).center();
    QTest::mouseDClick(themes->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(themes->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(memoLines(ui.Memo2).mid(3), QStringList{u"Уход за стеклами"_qs});
}

QTEST_MAIN(ThemesTest)
#include "tst_themes.moc"
