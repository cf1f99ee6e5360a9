// Walks through the steps of the user's guide with the real windows, against
// the test suite's local services (search, result pages), and saves a
// picture of each window in its state: main.png, services.png, settings.png,
// headings.png, themes.png, competitors.png, terms.png, meta.png, textcheck.png,
// import.png, clusters.png, help.png, stop.png (a download under way), menu.png (the menu "Окна") and
// filedialog.png (Qt's own file dialog). Run on a display (scripts/screenshots starts one under Xvfb):
//   guide_screenshots OUTPUT_FOLDER
#include "httpsserver.h"
#include "seams/dialogs.h"
#include "testsupport.h"
#include "testwindows.h"
#include "web/kodirovka.h"
#include "windows/clusterswindow.h"
#include "windows/createforms.h"
#include "windows/forms.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

namespace {

const QByteArray bom("\xEF\xBB\xBF");

// Sentences of an article about plastic windows, to make pages of.
const QStringList sentences{
    u"Пластиковые окна служат долго, если профиль выбран с умом и монтаж сделан по ГОСТ."_qs,
    u"Главное в окне — стеклопакет: двухкамерный держит тепло лучше однокамерного."_qs,
    u"Профиль ПВХ с пятью камерами подходит для холодных регионов, с тремя — для юга."_qs,
    u"Фурнитура решает, как долго створка будет открываться без скрипа и провисания."_qs,
    u"Монтаж окон зимой возможен, но пена должна быть зимней, а откосы утеплены."_qs,
    u"Цена окна складывается из профиля, стеклопакета, фурнитуры и установки."_qs,
    u"Уплотнитель стоит менять раз в пять–семь лет, иначе окно начнёт продувать."_qs,
    u"Москитная сетка и детский замок на ручке — недорогие, но полезные дополнения."_qs,
};

// Builds the article body from the fixed sentences, so the same arguments give the same text. A
// subheading stands before the paragraphs with index 2, 5, 8 and so on: with 9 paragraphs and seed
// 0 these are "Цены на окна" (2 % 4), "Монтаж окон" (5 % 4 = 1) and "Профиль и стеклопакет" (8 % 4
// = 0).
QString article(int paragraphs, int seed)
{
    QString html = u"<h2>Как выбрать пластиковые окна</h2>"_qs;
    for (int p = 0; p < paragraphs; ++p) {
        if (p % 3 == 2)
            html += u"<h3>%1</h3>"_qs.arg(QStringList{u"Профиль и стеклопакет"_qs, u"Монтаж окон"_qs,
                                                      u"Цены на окна"_qs, u"Уход за окнами"_qs}[(p + seed) % 4]);
        html += u"<p>"_qs;
        // Four sentences a paragraph, but the start moves by only three, so neighbours share one:
        // with seed 0 the first paragraph takes sentences 0 to 3 and the second 3 to 6. The third
        // wraps round the list of eight and takes 6, 7, 0 and 1.
        for (int s = 0; s < 4; ++s)
            html += sentences[(p * 3 + s + seed) % sentences.size()] + u' ';
        html += u"</p>"_qs;
    }
    return html;
}

// Each page's title and description, as shops and blogs write them.
const QStringList titles{
    u"Пластиковые окна в Москве — цены от производителя"_qs,
    u"Как выбрать пластиковые окна: советы мастера"_qs,
    u"Окна ПВХ под ключ с установкой недорого"_qs,
    u"Пластиковые окна: профиль, стеклопакет, фурнитура"_qs,
    u"Установка пластиковых окон по ГОСТ | ОкнаСити"_qs,
    u"Пластиковые окна — купить с монтажом в рассрочку"_qs,
    u"Какие пластиковые окна лучше: рейтинг профилей 2026"_qs,
};
// Paired with the titles by index, so the two lists must stay equally long.
const QStringList descriptions{
    u"Пластиковые окна от производителя с гарантией 10 лет. Замер и монтаж бесплатно, цены на сайте."_qs,
    u"Рассказываем, как выбрать пластиковые окна: профиль, стеклопакет, фурнитура и монтаж без ошибок."_qs,
    u"Окна ПВХ с установкой под ключ: выезд замерщика в день заявки, монтаж за один день."_qs,
    u"Из чего складывается цена пластиковых окон и на чём не стоит экономить при выборе."_qs,
    u"Установка пластиковых окон по ГОСТ: утеплённые откосы, зимняя пена, гарантия на монтаж."_qs,
    u"Пластиковые окна в рассрочку без переплат: профиль REHAU и VEKA, монтаж и отделка откосов."_qs,
    u"Сравнили профили пластиковых окон: какой профиль лучше для квартиры и частного дома."_qs,
};

// Wraps the article in what surrounds text on a site: navigation, a comment and a footer. The seed
// indexes titles and descriptions without wrapping, so it must lie between 0 and 6, while
// article() accepts larger ones because it takes remainders.
QByteArray page(int paragraphs, int seed)
{
    return (u"<html><head><title>"_qs + titles[seed] + u"</title><meta name='description' content='"_qs
            + descriptions[seed]
            + u"'></head><body><header><nav><a href='/'>Главная</a> "
              "<a href='/okna'>Окна</a> <a href='/dveri'>Двери</a></nav></header><main><article><h1>Пластиковые окна</h1>"_qs
            + article(paragraphs, seed)
            + u"</article><div id='comments'><p>Отличная статья, спасибо! Мы как раз выбираем окна.</p></div></main>"
              "<footer>© Оконная компания, 2026</footer></body></html>"_qs)
        .toUtf8();
}

// Each result is an address and its passage. The passage goes in as raw XML, so hlword tags in it
// become elements of the answer and its text must be well formed. A path such as "/okna/1" gets
// the local server's base in front; one that begins with "https:" is kept whole.
QByteArray searchAnswer(const QString &base, const QList<std::pair<QString, QString>> &results)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><yandexsearch><response><results><grouping>";
    for (const auto &[path, passage] : results) {
        xml += "<group><doc><url>" + (path.startsWith(u"https:") ? path : base + path).toUtf8()
               + "</url><passages><passage>" + passage.toUtf8() + "</passage></passages></doc></group>";
    }
    return xml + "</grouping></results></response></yandexsearch>";
}

// The folder for the pictures, set by main from the first argument before anything is saved.
QString output;

// Shows the window, pictures it as NAME.png in the output folder and prints the path. The window
// is left open, so the caller hides it when it is done.
void save(QWidget *window, const char *name)
{
    showWindow(window);
    window->raise();
    QTest::qWait(300); // the window lays itself out and paints
    const QString path = QDir(output).filePath(QString::fromLatin1(name) + u".png"_qs);
    // grab() has the widget paint itself, so windows lying over it do not get into the picture. If
    // the file cannot be written, qFatal ends the run, and the later pictures are not made.
    if (!window->grab().save(path))
        qFatal("cannot save %s", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
}

// The main window with its menu "Окна" open: the menu is a window of its own,
// so the picture is of the screen around both.
void saveWindowsMenu()
{
    // The menu is found by its place in the menu bar, the second entry, so a change in the order
    // of the menus must be followed here.
    auto *bar = control<QMenuBar>(mainWindow(), "MainMenu1");
    QMenu *menu = bar->actions().at(1)->menu();
    // popup() returns at once, where exec() would block until the menu closed and leave nothing
    // open to picture. The position is the lower left corner of the menu's entry in the bar, in
    // screen coordinates.
    menu->popup(bar->mapToGlobal(bar->actionGeometry(bar->actions().at(1)).bottomLeft()));
    QTest::qWait(300);
    // A fixed area of 520 by 260 from the window's upper left corner. It is read from the screen,
    // so the main window must be visible and in front, as it is right after save() has raised it.
    const QRect around = QRect(mainWindow()->mapToGlobal(QPoint(0, 0)), QSize(520, 260));
    const QString path = QDir(output).filePath(u"menu.png"_qs);
    if (!QGuiApplication::primaryScreen()
             ->grabWindow(0, around.x(), around.y(), around.width(), around.height())
             .save(path))
        qFatal("cannot save %s", qPrintable(path));
    std::printf("%s\n", qPrintable(path));
    menu->hide();
}

// Qt's own file dialog, as "Открыть файл…" shows it.
void saveFileDialog(const QString &folder)
{
    QFileDialog dialog(mainWindow(), u"Открыть"_qs, folder, u"Тексты (*.txt *.docx *.odt)"_qs);
    // A native dialog is not drawn by Qt, so grab() would not catch it. The dialog is shown by
    // save() and not by exec(), so nobody has to close it: it goes away at the end of this
    // function.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.resize(760, 440);
    save(&dialog, "filedialog");
}

} // namespace

// Plays the whole walk in one process, and the steps build on each other: the search answers must
// be registered before the download, the headings come before the themes and competitors made from
// them, and the imported keys come before their grouping. Moving a step changes what the later
// pictures show.
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: guide_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    output = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(output);

    TempFolders dirs;
    HttpsServer server;
    RecordingDesktop desktop;
    // The program's parts are only linked, while the word lists below are copied, so whatever the
    // windows write to the lists stays in the work folder.
    QFile::link(QStringLiteral(LORVANE_PROGRAM_DIR "/mystem.exe"), dirs.program(u"mystem.exe"_qs));
    QFile::link(QStringLiteral(LORVANE_PROGRAM_DIR "/morphology"), dirs.program(u"morphology"_qs));
    QFile::link(QStringLiteral(LORVANE_PROGRAM_DIR "/guide"), dirs.program(u"guide"_qs));
    QDir(dirs.program()).mkdir(u"tz"_qs);
    for (const char *name : {"stop.txt", "stop-url.txt", "deletestop.txt", "stil.txt", "tz.txt"})
        QFile::copy(QStringLiteral(LORVANE_PROGRAM_DIR "/") + QString::fromLatin1(name),
                    dirs.work(QString::fromLatin1(name)));
    // Written before the forms are created, with the address taken from the running server, since
    // its port differs from run to run.
    server.writeServices(dirs.program(), "[search]\r\nxmlproxy_endpoint=" + server.base().toUtf8()
                                             + "/search/xml\r\nxmlproxy_user=copywriter@example.com\r\n"
                                               "xmlproxy_key=0123456789abcdef0123456789abcdef\r\n"
                                               "engine_base=https://yandex.ru\r\n");

    // The search: eight pages of different lengths, one a catalogue without text, one that is gone.
    QList<std::pair<QString, QString>> results;
    // Paragraphs per page. The page of 14 gets four subheadings (before paragraphs 2, 5, 8 and 11,
    // counted from 0), the page of 6 only two. The loop index is also the seed, so there can be no
    // more pages than titles.
    const int lengths[] = {9, 14, 6, 11, 8, 18, 10};
    for (int i = 0; i < 7; ++i) {
        const QByteArray path = "/okna/" + QByteArray::number(i + 1);
        server.answer(path, {page(lengths[i], i), "text/html; charset=utf-8"});
        results.append({QString::fromLatin1(path),
                        u"<hlword>Пластиковые</hlword> <hlword>окна</hlword> — профиль, "
                        "<hlword>стеклопакет</hlword> и <hlword>монтаж</hlword> под ключ"_qs});
    }
    // This page has navigation and a header but no article or paragraph.
    server.answer("/catalog", {u"<html><body><nav><a href='/a'>Окна</a> <a href='/b'>Двери</a></nav>"
                               "<header><h2>Каталог окон</h2></header></body></html>"_qs.toUtf8(),
                               "text/html; charset=utf-8"});
    results.append({u"/catalog"_qs, u"<hlword>цены</hlword> на <hlword>окна</hlword>"_qs});
    // The prefix has no query, so this answer serves every search until a longer prefix is
    // registered for a certain key further down.
    server.answer("/search/xml", {searchAnswer(server.base(), results)});

    // Set before the forms are created, so it already holds while they are being built.
    Dialogs::setScripted(true);
    createForms();
    QApplication::setActiveWindow(mainWindow());

    // The keys, their unique words, a key phrase.
    const MainControls main = mainUi();
    main.Memo1->setPlainText(u"пластиковые окна\nкупить пластиковые окна\nпластиковые окна цена\n"
                             "установка пластиковых окон\nокна пвх недорого"_qs);
    main.Edit1->setText(u"Пластиковые окна"_qs);
    clickAndWait(main.Button3);
    main.Memo4->setPlainText(u"пластиковые окна\nустановка пластиковых окон\n"_qs);
    // A maximised window would not keep the size given to it, so the normal state comes first.
    mainWindow()->showNormal();
    mainWindow()->resize(1380, 660);
    save(mainWindow(), "main");
    saveWindowsMenu();

    // The search account, and the settings.
    servicesWindow()->openAt(u"search"_qs, u"xmlproxy_key"_qs);
    save(servicesWindow(), "services");
    servicesWindow()->hide();
    save(settingsWindow(), "settings");
    settingsWindow()->hide();

    // "Скачать", then a plan from the headings.
    const HeadingsControls headings = headingsUi();
    headings.Edit1->setText(u"пластиковые окна"_qs);
    showWindow(headingsWindow());
    // A download under way shows "Стоп"; stopped, it leaves the windows as they were.
    server.answer("/search/xml", {QByteArray(), "text/xml", 0});
    // The timer must be set before download(), because its click has to arrive while the download
    // is waiting. The answer above has status 0, which makes the server hold the connection
    // without replying, so the download cannot finish first. save() itself waits 300 ms, so "Стоп"
    // is pressed about 700 ms after this line at the earliest.
    QTimer::singleShot(400, [] {
        save(headingsWindow(), "stop");
        QTest::mouseClick(control<QPushButton>(headingsWindow(), "stopButton"), Qt::LeftButton);
    });
    download();
    // Replaces the silent answer under the same prefix; without this the second download would
    // hang as the first did.
    server.answer("/search/xml", {searchAnswer(server.base(), results)});
    download();
    // Forgets the dialogs of the stopped and the full download, so the list printed at the end
    // holds only those that came later.
    Dialogs::clearShown();
    QTextCursor cursor = headings.Memo1->textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::Down);
    cursor.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 3);
    headings.Memo1->setTextCursor(cursor);
    QTest::mouseClick(headings.button2, Qt::LeftButton);
    headings.Memo3->setPlainText(u"Без воды и канцелярита; примеры цен для Москвы."_qs);
    save(headingsWindow(), "headings");

    // The headings as themes, the first one unfolded and checked.
    QTest::mouseClick(control<QPushButton>(headingsWindow(), "Button10"), Qt::LeftButton);
    auto *themes = forms().themes->findChild<QTreeWidget *>(u"themesTree"_qs);
    // With no themes, topLevelItem(0) would be null; the picture then shows the empty tree.
    if (themes->topLevelItemCount() > 0) {
        themes->topLevelItem(0)->setCheckState(0, Qt::Checked);
        themes->expandItem(themes->topLevelItem(0));
    }
    save(forms().themes, "themes");
    forms().themes->hide();

    // The competitors, their words and labels, their sizes taken.
    QTest::mouseClick(headings.Button8, Qt::LeftButton);
    save(competitorsWindow(), "competitors");
    auto *tabs = competitorsWindow()->findChild<QTabWidget *>(u"wordTabs"_qs);
    // One window gives three pictures, so the tabs are switched between them: index 1 for the
    // terms, 2 for the meta tags, then back to 0 before the size is taken.
    tabs->setCurrentIndex(1);
    auto *terms = competitorsWindow()->findChild<QTableWidget *>(u"termsTable"_qs);
    // Checks the first three terms, or as many as there are when the table is shorter.
    for (int row = 0; row < std::min(3, terms->rowCount()); ++row)
        terms->item(row, 0)->setCheckState(Qt::Checked);
    save(competitorsWindow(), "terms");
    tabs->setCurrentIndex(2);
    save(competitorsWindow(), "meta");
    tabs->setCurrentIndex(0);
    QTest::mouseClick(competitorsWindow()->findChild<QPushButton *>(u"takeSizeButton"_qs), Qt::LeftButton);
    competitorsWindow()->hide();

    // A note of 500 characters, half written against the brief the windows hold.
    headings.ComboBox2->setEditText(u"500"_qs);
    QTest::mouseClick(control<QPushButton>(headingsWindow(), "Button9"), Qt::LeftButton);
    QWidget *check = forms().textCheck;
    check->findChild<QPlainTextEdit *>(u"textBox"_qs)
        ->setPlainText(u"Как выбрать пластиковые окна\n"
                       "Пластиковые окна ставят почти в каждой квартире. Окна из ПВХ не гниют, не требуют покраски "
                       "и держат тепло, если профиль и стеклопакет выбраны правильно. Окно с двухкамерным "
                       "стеклопакетом теплее, а окна с пятикамерным профилем подходят для севера. Окна, окна, окна — "
                       "о них можно писать долго, и каждый, кто хоть раз выбирал окна для квартиры или дома, знает, "
                       "что в рамках одного замера мастер успевает рассказать о профиле, фурнитуре и откосах.\n"
                       "Монтаж окон\n"
                       "Монтаж делают по ГОСТ: пена, пароизоляция, откосы."_qs);
    // Lets the event loop run, so that work the new text has set off can finish before the
    // picture; save() adds its own 300 ms.
    QTest::qWait(500);
    save(check, "textcheck");
    // Taken from the work folder, where the copied .txt lists give the dialog some files to show.
    saveFileDialog(dirs.work());
    check->hide();

    // Keys imported from a CSV file, then grouped by their results.
    const QString csv = dirs.work(u"keys.csv"_qs);
    // The file is in Windows-1251 with semicolons and a heading row, not in UTF-8 like the pages.
    writeBytes(csv, cp1251(u"№;Ключ;Частотность\r\n1;пластиковые окна;12000\r\n2;пластиковые окна цена;4800\r\n"
                           "3;купить пластиковые окна;3900\r\n4;установка пластиковых окон;2100\r\n"
                           "5;монтаж пластиковых окон;1600\r\n6;москитная сетка на окно;900\r\n"
                           "7;москитные сетки купить;700\r\n8;регулировка окон пвх;650\r\n"_qs));
    // The file name must be waiting before the click, since nobody is there to choose one in a
    // dialog.
    Dialogs::setNextFileName(csv);
    showWindow(importWindow());
    QTest::mouseClick(importUi().Button3, Qt::LeftButton);
    save(importWindow(), "import");

    // Each key's top 10: the window topic, the installation topic and the screens share pages.
    const QStringList windows{u"/o/1"_qs, u"/o/2"_qs, u"/o/3"_qs, u"/o/4"_qs, u"/o/5"_qs, u"/o/6"_qs};
    const QStringList mounting{u"/m/1"_qs, u"/m/2"_qs, u"/m/3"_qs, u"/m/4"_qs, u"/m/5"_qs};
    const QStringList screens{u"/s/1"_qs, u"/s/2"_qs, u"/s/3"_qs, u"/s/4"_qs, u"/s/5"_qs};
    // Fills a list up to ten results: the shared pages first, then pages of the key's own,
    // numbered from where the shared ones end. Six shared pages with "/x/a" give /o/1 to /o/6 and
    // then /x/a6 to /x/a9.
    const auto top = [&](const QStringList &shared, const QString &own) {
        QList<std::pair<QString, QString>> list;
        for (const QString &path : shared)
            list.append({path, QString()});
        for (int i = int(shared.size()); i < 10; ++i)
            list.append({own + QString::number(i), QString()});
        return list;
    };
    // The overlaps decide the grouping. The first key shares five pages with the second (/o/1 to
    // /o/5) and five with the third (/o/2 to /o/6), and those two share four with each other. The
    // mounting pair and the screen pair share four pages each. The last key shares none, and the
    // own prefixes all differ, so no other overlap arises.
    const std::pair<QString, QByteArray> keys[] = {
        {u"пластиковые окна"_qs, searchAnswer(server.base(), top(windows, u"/x/a"_qs))},
        {u"пластиковые окна цена"_qs, searchAnswer(server.base(), top(windows.first(5), u"/x/b"_qs))},
        {u"купить пластиковые окна"_qs, searchAnswer(server.base(), top(windows.mid(1), u"/x/c"_qs))},
        {u"установка пластиковых окон"_qs, searchAnswer(server.base(), top(mounting, u"/x/d"_qs))},
        {u"монтаж пластиковых окон"_qs, searchAnswer(server.base(), top(mounting.first(4), u"/x/e"_qs))},
        {u"москитная сетка на окно"_qs, searchAnswer(server.base(), top(screens, u"/x/f"_qs))},
        {u"москитные сетки купить"_qs, searchAnswer(server.base(), top(screens.mid(1), u"/x/g"_qs))},
        {u"регулировка окон пвх"_qs, searchAnswer(server.base(), top({}, u"/x/h"_qs))},
    };
    // These prefixes are longer than "/search/xml" and so win over the general answer. The closing
    // "&" marks the end of the key: without it the answer for "пластиковые окна" would also fit
    // any longer key that begins with these words. The match needs the query to be the first
    // parameter, with another one after it.
    for (const auto &[key, answer] : keys)
        server.answer("/search/xml?query=" + UrlEncode(key.toUtf8()).toUtf8() + "&", {answer});
    QTest::mouseClick(control<QPushButton>(importWindow(), "Button5"), Qt::LeftButton);
    auto *clusters = static_cast<ClustersWindow *>(forms().clusters);
    // Grouping works on the collected results, so this click waits for the collecting to end
    // before clusterButton is pressed.
    clickAndWait(clusters->findChild<QPushButton *>(u"collectButton"_qs));
    QTest::mouseClick(clusters->findChild<QPushButton *>(u"clusterButton"_qs), Qt::LeftButton);
    save(clusters, "clusters");
    clusters->hide();
    importWindow()->hide();

    // The guide itself.
    mainUi().N1->actions().at(3)->trigger();
    save(forms().help, "help");

    // Dialogs that came up are only reported on stderr; the exit code stays 0, because the
    // pictures have been saved.
    const QStringList shown = Dialogs::shown();
    if (!shown.isEmpty())
        std::fprintf(stderr, "dialogs on the way: %s\n", qPrintable(shown.join(u" | "_qs)));
    // The windows go before the server, the folders and the application object, which are
    // destroyed when main returns.
    destroyForms();
    return 0;
}
