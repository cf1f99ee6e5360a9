/*
 * Downloads run here through the program's own windows, with a local HTTPS server in place of the
 * search and the pages. A fixture prepares folders, server and forms; a test then changes one
 * input, calls download() and looks at the word list, the headings, the source list, the status
 * line, the dialogs and the files left on disk. One group of tests follows a full harvest and the
 * requests it sends, another checks that a stop, a bad input or a failed service leaves the user's
 * data as it was. Tests that act during the wait set a timer first, because download() returns
 * only when the work is over.
 */
#include "batch/querybrief.h"
#include "brief/composebrief.h"
#include "downloadfixture.h"
#include "seams/dialogs.h"
#include "testwindows.h"
#include "windows/createforms.h"
#include "windows/memolines.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

namespace {

// The order counts: the same eight addresses come back as site1 to site8 in the headings request
// and as the address lines among the headings. The second one holds "&" and "=", which shows
// whether it is escaped when it becomes a parameter.
const QStringList expectedSources{u"https://okna.example/"_qs,        u"https://shop.example/catalog?a=1&b=2"_qs,
                                  u"https://wiki.example/okna"_qs,    u"https://blog.example/post"_qs,
                                  u"https://news.example/okna"_qs,    u"https://market.example/p"_qs,
                                  u"https://dom.example/okna-pvh"_qs, u"https://remont.example/"_qs};

const QStringList rawHeadings{u"https://okna.example/"_qs,
                              u"Как выбрать пластиковые окна"_qs,
                              u"Отзывы"_qs,
                              u"Цены на окна"_qs,
                              u"https://shop.example/catalog?a=1&b=2"_qs,
                              u"Где купить окна купить"_qs,
                              u"https://wiki.example/okna"_qs,
                              u"https://blog.example/post"_qs,
                              u"Монтаж окон"_qs,
                              u"Отзывы покупателей"_qs,
                              u"https://news.example/okna"_qs,
                              u"Профиль ПВХ"_qs,
                              u"https://market.example/p"_qs,
                              u"Стеклопакеты"_qs,
                              QString(),
                              u"https://dom.example/okna-pvh"_qs,
                              u"Доставка"_qs,
                              u"https://remont.example/"_qs,
                              u"Частые вопросы"_qs};

// The harvest's headings after cleaning, by index into the raw list. A line is emptied but not
// removed, so there are 19 lines before and after.
QStringList cleanedHeadings()
{
    QStringList lines = rawHeadings;
    lines[2] = QString();
    // Of the two "купить" only the first goes, and the spaces on both sides of it stay, hence two
    // in a row.
    lines[5] = u"Где  окна купить"_qs;
    // Here the removed word stood first, and the space after it is gone as well.
    lines[9] = u"покупателей"_qs;
    return lines;
}

QWidget *form()
{
    return headingsWindow();
}

} // namespace

class DownloadTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wholeHarvest();
    void windowAndBatchComposeTheSameBrief();
    void stopEndsTheDownloadAndKeepsEverything_data();
    void stopEndsTheDownloadAndKeepsEverything();
    void emptyWordListKeepsQueryLemmas();
    void requestsOfBothModes();
    void searchApiWayGivesTheSameHarvest();
    void emptyQueryChangesNothing();
    void directModeFailureChangesNothing();
    void proxyModeFailureKeepsOldAnswer();
    void inputsCheckedBeforeTheSearch_data();
    void inputsCheckedBeforeTheSearch();
    void failedLemmatisationRestoresWordList();
    void answerThatIsNotXmlKeepsRequestStatus();
    void parserWithoutScriptPathFailsAtOnce();
    void boxesTakeNoTypingDuringTheWait_data();
    void boxesTakeNoTypingDuringTheWait();
};

// The files of the brief, the time of its making left out of its data.
QList<QByteArray> briefFiles(const TempFolders &dirs, const QString &title)
{
    // The order of the result is text, data, pages; the caller relies on index 0 being the text.
    QList<QByteArray> files;
    for (const QString &suffix : {u".txt"_qs, u".json"_qs, u".pages.json"_qs}) {
        const QString path = dirs.program(u"tz/"_qs + title + suffix);
        QByteArray bytes = readBytes(path);
        // Removed once read, so that the next call can only find files written since. Otherwise
        // the window's brief could be compared with the batch's own files.
        QFile::remove(path);
        // Equality, not an ending: ".pages.json" ends in ".json" too but is left as it is. The
        // whole pair found by the pattern is replaced by one with an empty value, so two briefs
        // made at different seconds compare equal.
        if (suffix == u".json")
            bytes.replace(
                QRegularExpression(u"\"created\": *\"[^\"]*\""_qs).match(QString::fromUtf8(bytes)).captured().toUtf8(),
                "\"created\": \"\"");
        files << bytes;
    }
    return files;
}

// Makes one brief by the batch functions and one by clicks in the window, from the same answers,
// and compares the three files of each.
void DownloadTest::windowAndBatchComposeTheSameBrief()
{
    DownloadFixture f;
    QVERIFY(QDir(f.dirs.program()).mkdir(u"tz"_qs));
    writeBytes(f.dirs.work(u"tz.txt"_qs), "[name]\r\n[word]\r\n[istoznik]\r\n[podzagolovok]\r\n[koliz]\r\n[keys]\r\n"
                                          "[warning]\r\n[konkurenty]\r\n[vhozhdeniya]\r\n[meta]\r\n");
    // The pages themselves give the headings and the analysis.
    f.server.writeServices(f.dirs.program(), "[search]\r\nxmlproxy_endpoint=" + f.server.base().toUtf8()
                                                 + "/search/xml\r\nxmlproxy_user=u\r\nxmlproxy_key=k\r\n");
    // The search answer points back at this server, so /a and /b are read as the competitors'
    // pages.
    f.server.answer("/search/xml", {searchAnswer(f.server.base(), {u"/a"_qs, u"/b"_qs})});
    f.server.answer("/a", {u"<html><head><title>Окна ПВХ</title></head><body><article><h2>Профиль окна</h2>"
                           "<p>Пластиковое окно с профилем из пяти камер держит тепло.</p><h2>Монтаж</h2>"
                           "<p>Монтаж окна занимает день.</p></article></body></html>"_qs.toUtf8(),
                           "text/html; charset=utf-8"});
    // Shares the heading "Профиль окна" with the first page, which gives the two pages something
    // in common.
    f.server.answer("/b", {u"<html><body><article><h2>Профиль окна</h2><p>Профиль окна бывает разным, "
                           "окно служит долго.</p><h3>Цена</h3><p>Цена окна зависит от профиля.</p>"
                           "</article></body></html>"_qs.toUtf8(),
                           "text/html; charset=utf-8"});
    settingsUi().CheckBox3->setChecked(true);
    settingsUi().CheckBox2->setChecked(false);
    const QString query = u"пластиковые окна"_qs;

    // The batch's brief first: its plan and size are what the window is then given.
    const QueryBrief batch =
        makeQueryBrief(query, {}, {}, readBatchInputs(), workingLemmatiserFiles(), [](const QString &) {});
    writeComposedBrief(query, batch.brief);
    const QList<QByteArray> fromBatch = briefFiles(f.dirs, query);

    const HeadingsControls h = headingsUi();
    download();
    QCOMPARE(statusText(), u"Выполнено"_qs);
    // The window is handed the batch's plan and size, so a difference in the files can only come
    // from how the brief is composed. A brief without a size stands for 1000 here.
    setMemoLines(h.Memo2, batch.brief.data.plan);
    h.ComboBox2->setEditText(QString::number(batch.brief.data.size.value_or(1000)));
    QTest::mouseClick(h.Button4, Qt::LeftButton);
    QVERIFY2(Dialogs::shown().isEmpty(), qPrintable(Dialogs::shown().join(u" | ")));
    const QList<QByteArray> fromWindow = briefFiles(f.dirs, query);

    // A check of real content first: two sets of empty files would also be equal.
    QVERIFY(fromBatch[0].contains(cp1251(u"Профиль окна"_qs))); // the template has no byte-order mark
    for (int i = 0; i < 3; ++i)
        QCOMPARE(fromWindow[i], fromBatch[i]);
}

void DownloadTest::stopEndsTheDownloadAndKeepsEverything_data()
{
    QTest::addColumn<bool>("pageHangs"); // else the search itself never answers
    QTest::newRow("during the search") << false;
    QTest::newRow("during the pages") << true;
}

// Stops a download that would otherwise wait on the server, in either of its two phases, and
// checks that files, boxes, lists and buttons are as they were before.
void DownloadTest::stopEndsTheDownloadAndKeepsEverything()
{
    QFETCH(bool, pageHangs);
    DownloadFixture f;
    const HttpsServer::Answer never("", "text/html", 0);
    if (pageHangs) {
        // The built-in harvest reads the pages: one answers, one never does.
        f.server.writeServices(f.dirs.program(), "[search]\r\nxmlproxy_endpoint=" + f.server.base().toUtf8()
                                                     + "/search/xml\r\nxmlproxy_user=u\r\nxmlproxy_key=k\r\n");
        // The search succeeds at once and names two pages, so the wait falls into the reading of
        // /slow.
        f.server.answer("/search/xml", {searchAnswer(f.server.base(), {u"/a"_qs, u"/slow"_qs})});
        f.server.answer("/a", {"<html><body><h2>Окна</h2></body></html>", "text/html"});
        f.server.answer("/slow", never);
    } else {
        f.server.answer("/search/xml", never);
    }
    // Both files get an old version, so a rewrite or a deletion by the stopped run would show.
    writeBytes(f.dirs.work(u"yandex2.xml"_qs), "<old/>");
    writeBytes(f.dirs.work(u"h2-h3.xml"_qs), "<old-headings/>");
    const MainControls m = mainUi();
    const HeadingsControls h = headingsUi();
    m.Memo2->setPlainText(u"старое слово"_qs);
    h.Memo1->setPlainText(u"https://old.example/\nСтарый заголовок"_qs);
    h.ListBox2->addItem(u"https://old.example/"_qs);
    headingsWindow()->show();

    auto *stop = headingsWindow()->findChild<QPushButton *>(u"stopButton"_qs);
    // The button is looked up by its object name and must be hidden while nothing runs.
    QVERIFY(stop && !stop->isVisible());
    QElapsedTimer sinceStop;
    bool clashingDisabled = false;
    // Fires inside download(), whose wait keeps handling events. The captured locals are still
    // alive then, because the function cannot go on until download() returns.
    QTimer::singleShot(500, [&] {
        // Kept in a variable and checked after the download, because a QVERIFY in the lambda
        // leaves only the lambda.
        clashingDisabled = !h.Button1->isEnabled() && !h.Button4->isEnabled() && !m.Button3->isEnabled();
        QVERIFY(stop->isVisible());
        sinceStop.start();
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    download();
    // The clock is started just before the click. If the download ended before the timer fired, or
    // the stop button was not visible, it never started and the test fails here.
    QVERIFY(sinceStop.isValid());
    // Stopping has to break off the open request: less than a second may pass from the click to
    // the return of download().
    QVERIFY2(sinceStop.elapsed() < 1000, qPrintable(QString::number(sinceStop.elapsed())));
    QVERIFY(clashingDisabled);

    QCOMPARE(statusText(), u"Остановлено"_qs);
    // A stop is the user's own wish, so it is told in the status line and not in a dialog.
    QVERIFY2(Dialogs::shown().isEmpty(), qPrintable(Dialogs::shown().join(u" | ")));
    QCOMPARE(readBytes(f.dirs.work(u"yandex2.xml"_qs)), QByteArray("<old/>"));
    QCOMPARE(readBytes(f.dirs.work(u"h2-h3.xml"_qs)), QByteArray("<old-headings/>"));
    QCOMPARE(m.Memo2->toPlainText(), u"старое слово"_qs);
    QCOMPARE(h.Memo1->toPlainText(), u"https://old.example/\nСтарый заголовок"_qs);
    QCOMPARE(sources(), QStringList{u"https://old.example/"_qs});
    // No highlighted words may remain from a stopped run, or the next harvest would mix them into
    // its list.
    QVERIFY(article().HlWords.isEmpty());
    QVERIFY(!stop->isVisible());
    // The buttons that were locked during the run are usable again after a stop, not only after a
    // finished run.
    QVERIFY(h.Button1->isEnabled() && h.Button4->isEnabled() && m.Button3->isEnabled());
}

void DownloadTest::wholeHarvest()
{
    DownloadFixture f;
    // Of the two old lines "ключ" survives, while "Окна" becomes "окно", a lemma of the query, and
    // is dropped.
    mainUi().Memo2->setPlainText(u"Окна\nключ"_qs);
    article().import.CurrentQuery = u"пластиковые окна"_qs;
    download();
    QCOMPARE(Dialogs::shown(), QStringList());
    // The lemmas of the highlighted words and the old lines, sorted, without the
    // stop words (дешево, каталог) and without the query's lemmas (окно, пластиковый).
    QCOMPARE(memoLines(mainUi().Memo2),
             (QStringList{u"доставка"_qs, u"ключ"_qs, u"купить"_qs, u"монтаж"_qs, u"москва"_qs, u"недорогой"_qs,
                          u"отзыв"_qs, u"пвх"_qs, u"производство"_qs, u"профиль"_qs, u"размер"_qs, u"стеклопакет"_qs,
                          u"установка"_qs, u"цена"_qs}));
    QCOMPARE(sources(), expectedSources);
    QCOMPARE(memoLines(headingsUi().Memo1), cleanedHeadings());
    QCOMPARE(statusText(), u"Выполнено"_qs);
    // The words were taken into the list, so none wait for a later run; compare
    // failedLemmatisationRestoresWordList.
    QVERIFY(article().HlWords.isEmpty());
    // One run of the analyser read the words and, last, the query's own.
    QVERIFY(readBytes(f.dirs.work(u"in.txt"_qs)).endsWith(u"\r\nпластиковые\r\nокна\r\n"_qs.toUtf8()));
    // The saved file is the server's answer framed by a three-byte mark in front and one line end
    // behind. searchApiWayGivesTheSameHarvest cuts off exactly these five bytes.
    QCOMPARE(readBytes(f.dirs.work(u"yandex2.xml"_qs)),
             "\xEF\xBB\xBF" + readBytes(QStringLiteral(TEST_DATA_DIR "/yandex_answer.xml")) + "\r\n");
}

// The query is the same as in wholeHarvest, but the word list starts empty. The query's lemmas
// "окно" and "пластиковый" then stay in the result, and "ключ" is missing, which makes 15 lines in
// place of 14.
void DownloadTest::emptyWordListKeepsQueryLemmas()
{
    DownloadFixture f;
    article().import.CurrentQuery = u"пластиковые окна"_qs;
    download();
    QCOMPARE(memoLines(mainUi().Memo2),
             (QStringList{u"доставка"_qs, u"купить"_qs, u"монтаж"_qs, u"москва"_qs, u"недорогой"_qs, u"окно"_qs,
                          u"отзыв"_qs, u"пвх"_qs, u"пластиковый"_qs, u"производство"_qs, u"профиль"_qs, u"размер"_qs,
                          u"стеклопакет"_qs, u"установка"_qs, u"цена"_qs}));
}

// Pins the two requests of a harvest to the character, then the one request that changes in the
// direct mode.
void DownloadTest::requestsOfBothModes()
{
    DownloadFixture f;
    download();
    QCOMPARE(f.server.distinctLines().size(), 2);
    const HttpsServer::Request &search = f.server.requests.first();
    // The query goes out as UTF-8 in percent form with "+" for a space, and the "@" of the user
    // name as %40. In groupby the "=" and the quotes are escaped but the dots are not.
    QCOMPARE(search.line,
             "GET /search/xml?query=%D0%BF%D0%BB%D0%B0%D1%81%D1%82%D0%B8%D0%BA%D0%BE%D0%B2%D1%8B%D0%B5+"
             "%D0%BE%D0%BA%D0%BD%D0%B0&lr=213&l10n=ru&sortby=rlv&filter=none&groupby=attr%3D%22%22.mode%3Dflat."
             "groups-on-page%3D10.docs-in-group%3D1&page=1&user=me%40example.com&key="
             "0123456789abcdef0123456789abcdef HTTP/1.1");
    QCOMPARE(search.header("Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
    QCOMPARE(search.header("User-Agent"), "Mozilla/3.0 (compatible; Indy Library)");
    const HttpsServer::Request &headings = f.server.requests.last();
    // Each address is one parameter, so its own "&" and "=" must be escaped. Left bare, the "&b=2"
    // of the second address would become a parameter of the parser.
    QCOMPARE(headings.line,
             "GET /parser/parser.php?const=2&site1=https%3A%2F%2Fokna.example%2F"
             "&site2=https%3A%2F%2Fshop.example%2Fcatalog%3Fa%3D1%26b%3D2&site3=https%3A%2F%2Fwiki.example%2Fokna"
             "&site4=https%3A%2F%2Fblog.example%2Fpost&site5=https%3A%2F%2Fnews.example%2Fokna"
             "&site6=https%3A%2F%2Fmarket.example%2Fp&site7=https%3A%2F%2Fdom.example%2Fokna-pvh"
             "&site8=https%3A%2F%2Fremont.example%2F HTTP/1.1");
    // The headings request names a browser, unlike the search request above.
    QCOMPARE(headings.header("User-Agent"), "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like "
                                            "Gecko) Chrome/102.0.0.0 Safari/537.36");

    // The direct mode: the user's address verbatim, then the query and the tail; radio buttons play no part.
    settingsUi().Checkxmlproxy->setChecked(false);
    settingsUi().XMLproxyradio->setChecked(true);
    // This address has its own "?" and parameters, so the rest is joined to it with "&".
    settingsUi().Edit1->setText(f.server.base() + u"/search/xml?user=own&key=ownkey"_qs);
    // Three spaces are a query and are sent untrimmed as "+++"; only an empty box sends nothing,
    // as emptyQueryChangesNothing shows.
    headingsUi().Edit1->setText(u"   "_qs);
    download();
    // Only the search line is new. The server gives the same answer, so the headings request
    // repeats a line already counted: two plus one makes three.
    QCOMPARE(f.server.distinctLines().size(), 3);
    QCOMPARE(
        f.server.distinctLines().last(),
        "GET /search/xml?user=own&key=ownkey&query=+++&lr=213&l10n=ru&sortby=rlv&filter=none&groupby=attr%3D%22%22."
        "mode%3Dflat.groups-on-page%3D10.docs-in-group%3D1&page=1 HTTP/1.1");
}

// Runs the harvest once by the classic way and once by Search API and expects the same file,
// headings and words, then lets the service refuse the key.
void DownloadTest::searchApiWayGivesTheSameHarvest()
{
    DownloadFixture f;
    download();
    // The results of the first run are the measure for the second.
    const QByteArray classic = readBytes(f.dirs.work(u"yandex2.xml"_qs));
    const QString headings = rawText(headingsUi().Memo1);
    const QString words = rawText(mainUi().Memo2);

    // The same XML, as Search API v2 sends it; the window's box chooses the way.
    QByteArray xml = classic.mid(3); // without the byte-order mark
    xml.chop(2);                     // and the line end the file adds
    // The JSON answer carries the XML as base64 text in one field, so the program has to unwrap it
    // before it can save or read it.
    f.server.answer("/v2/web/search",
                    {QJsonDocument(QJsonObject{{u"rawData"_qs, QString::fromLatin1(xml.toBase64())}}).toJson(),
                     "application/json"});
    // The section is added to the settings the fixture wrote, which stay in force. The old content
    // is read in full before the file is rewritten, as arguments are evaluated before the call.
    writeBytes(f.dirs.program(u"services.ini"_qs), readBytes(f.dirs.program(u"services.ini"_qs))
                                                       + "[searchapi]\r\napi_base=" + f.server.base().toUtf8()
                                                       + "\r\nfolder_id=b1gfolder\r\napi_key=apikey\r\n");
    auto *searchApi = settingsWindow()->findChild<QCheckBox *>(u"Checksearchapi"_qs);
    searchApi->setChecked(true);
    // Without this a second run that wrote nothing would pass on the file of the first.
    QFile::remove(f.dirs.work(u"yandex2.xml"_qs));
    // Makes first() below the first request of the second run.
    f.server.requests.clear();
    download();
    QVERIFY2(Dialogs::shown().isEmpty(), qPrintable(Dialogs::shown().join(u'\n')));
    QCOMPARE(f.server.requests.first().line, QByteArray("POST /v2/web/search HTTP/1.1"));
    QCOMPARE(f.server.requests.first().header("Authorization"), QByteArray("Api-Key apikey"));
    QCOMPARE(readBytes(f.dirs.work(u"yandex2.xml"_qs)), classic);
    QCOMPARE(rawText(headingsUi().Memo1), headings);
    // The second run starts from the list the first one left, so merging the same words again must
    // neither add nor drop a line.
    QCOMPARE(rawText(mainUi().Memo2), words);
    QCOMPARE(statusText(), u"Выполнено"_qs);

    // A key refused: the message names the setting to fix, nothing is rewritten.
    f.server.answer("/v2/web/search",
                    {R"({"code": 16, "message": "Unknown api key"})", "application/json", 401, "Unauthorized"});
    download();
    // The whole list is compared: the reason sent by the service appears in the one message, next
    // to the names of the settings.
    QCOMPARE(Dialogs::shown(),
             QStringList{u"message: Ошибка: HTTP/1.1 401 Unauthorized: Unknown api key; проверьте [searchapi] "
                         "api_key и folder_id в services.ini (ключу нужна роль search-api.webSearch.user)"_qs});
    QCOMPARE(readBytes(f.dirs.work(u"yandex2.xml"_qs)), classic);
    QCOMPARE(rawText(headingsUi().Memo1), headings);
}

// With no query the command ends quietly: no request, no dialog, no status text and no file.
void DownloadTest::emptyQueryChangesNothing()
{
    DownloadFixture f;
    headingsUi().Edit1->clear();
    mainUi().Memo2->setPlainText(u"слово"_qs);
    download();
    QVERIFY(f.server.requests.isEmpty());
    QVERIFY(Dialogs::shown().isEmpty());
    QVERIFY(statusText().isEmpty());
    QVERIFY(!QFile::exists(f.dirs.work(u"yandex2.xml"_qs)));
    QCOMPARE(mainUi().Memo2->toPlainText(), u"слово"_qs);
}

// In the direct mode the text of Edit1 is the request address, and here it is no address at all.
// The failure comes before anything is sent.
void DownloadTest::directModeFailureChangesNothing()
{
    DownloadFixture f;
    settingsUi().Checkxmlproxy->setChecked(false); // Edit1 still holds "nety"
    headingsUi().ListBox2->addItem(u"https://mine.example/"_qs);
    download();
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY(Dialogs::shown().first().startsWith(u"error: Неверный адрес запроса"_qs));
    // The status line stays at the step that failed, which tells the user how far the run came.
    QCOMPARE(statusText(), u"Запрос к yandex.example..."_qs);
    // The list of sources is replaced only by a successful search, so the user's own entry is
    // still there.
    QCOMPARE(sources(), QStringList{u"https://mine.example/"_qs});
    QVERIFY(f.server.requests.isEmpty());
}

// A refused request must not overwrite the last good answer. It is reported as "message:", where
// the bad address above is an "error:".
void DownloadTest::proxyModeFailureKeepsOldAnswer()
{
    DownloadFixture f;
    writeBytes(f.dirs.work(u"yandex2.xml"_qs), "old answer");
    f.server.answer("/search/xml", {"", "text/plain", 500, "Internal Server Error"});
    download();
    QCOMPARE(Dialogs::shown(), QStringList{u"message: Ошибка: HTTP/1.1 500 Internal Server Error"_qs});
    QCOMPARE(readBytes(f.dirs.work(u"yandex2.xml"_qs)), QByteArray("old answer"));
    // The host in the status line comes from the configured endpoint, here the local server.
    QCOMPARE(statusText(), u"Запрос к 127.0.0.1..."_qs);
}

// Each row takes away one thing the later steps need. The "%1" in the message is filled with the
// full path once the test knows its folder.
void DownloadTest::inputsCheckedBeforeTheSearch_data()
{
    QTest::addColumn<QString>("missing"); // W/: in the working folder, P/: in the program folder
    QTest::addColumn<QString>("message");
    QTest::newRow("stop.txt") << u"W/stop.txt"_qs << u"error: Cannot open file \"%1\". No such file or directory."_qs;
    QTest::newRow("stop-url.txt") << u"W/stop-url.txt"_qs
                                  << u"error: Cannot open file \"%1\". No such file or directory."_qs;
    QTest::newRow("deletestop.txt") << u"W/deletestop.txt"_qs
                                    << u"error: Cannot open file \"%1\". No such file or directory."_qs;
    QTest::newRow("the analyser") << u"P/mystem.exe"_qs << u"error: Ошибка лемматизации: нет программы %1."_qs;
}

void DownloadTest::inputsCheckedBeforeTheSearch()
{
    QFETCH(QString, missing);
    QFETCH(QString, message);
    DownloadFixture f;
    // "W/stop.txt" turns into the working folder plus "/stop.txt"; a path that does not begin with
    // W belongs to the program folder.
    const QString path = (missing.startsWith(u'W') ? f.dirs.work() : f.dirs.program()) + missing.mid(1);
    QFile::remove(path);
    mainUi().Memo2->setPlainText(u"Окна\nключ\n"_qs);
    headingsUi().Memo1->setPlainText(u"old heading"_qs);
    download();
    QCOMPARE(Dialogs::shown(), QStringList{message.arg(path)});
    // Nothing was asked for, and nothing changed.
    QVERIFY(f.server.requests.isEmpty());
    // An empty status line shows that the check ran before the first step was announced.
    QVERIFY(statusText().isEmpty());
    QCOMPARE(mainUi().Memo2->toPlainText(), u"Окна\nключ\n"_qs);
    QCOMPARE(headingsUi().Memo1->toPlainText(), u"old heading"_qs);
    QVERIFY(!QFile::exists(f.dirs.work(u"yandex2.xml"_qs)));
}

// The analyser fails after the search and the headings succeeded. The word list must come back
// exactly, with its last line end, and the harvested words must not be lost.
void DownloadTest::failedLemmatisationRestoresWordList()
{
    DownloadFixture f;
    const QString analyser = f.dirs.program(u"mystem.exe"_qs);
    // Removed rather than overwritten: if a link stands here, writing would go through it into the
    // real program.
    QFile::remove(analyser);
    writeBytes(analyser, "#!/bin/sh\necho broken >&2\nexit 3\n");
    // The script is started as a program, so it needs the right to execute.
    QFile::setPermissions(analyser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    mainUi().Memo2->setPlainText(u"Окна\nключ\n"_qs);
    download();
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY2(Dialogs::shown().first().startsWith(u"error: Ошибка лемматизации: "_qs),
             qPrintable(Dialogs::shown().first()));
    QCOMPARE(mainUi().Memo2->toPlainText(), u"Окна\nключ\n"_qs);
    // The status names the step that broke, so the two requests before it had gone through.
    QCOMPARE(statusText(), u"Лематизация..."_qs);
    // The highlighted words wait for the next run.
    QVERIFY(article().HlWords.contains(u"пластиковые"_qs));
}

// The server reports success but sends a page that is no XML. The failure therefore shows up when
// the answer is read, while the status line still speaks of the request.
void DownloadTest::answerThatIsNotXmlKeepsRequestStatus()
{
    DownloadFixture f;
    f.server.answer("/search/xml", {"<html><body>Сервис недоступен", "text/html; charset=utf-8"});
    mainUi().Memo2->setPlainText(u"слово"_qs);
    download();
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY2(Dialogs::shown().first().startsWith(u"error: Ошибка XML"_qs), qPrintable(Dialogs::shown().first()));
    QCOMPARE(statusText(), u"Запрос к 127.0.0.1..."_qs);
    QCOMPARE(mainUi().Memo2->toPlainText(), u"слово"_qs);
}

// An empty script path is a missing setting. It has to be noticed before the search, because a
// search whose headings cannot be fetched would be wasted.
void DownloadTest::parserWithoutScriptPathFailsAtOnce()
{
    DownloadFixture f;
    f.server.writeServices(f.dirs.program(), "[search]\r\nxmlproxy_endpoint=" + f.server.base().toUtf8()
                                                 + "/search/xml\r\nxmlproxy_user=u\r\nxmlproxy_key=k\r\n"
                                                   "[headings]\r\nparser_base="
                                                 + f.server.base().toUtf8() + "\r\nparser_script_path=\r\n");
    mainUi().Memo2->setPlainText(u"слово"_qs);
    download();
    QCOMPARE(
        Dialogs::shown(),
        QStringList{
            u"error: Не задана настройка службы: [headings] parser_script_path в файле services.ini. [Открыть «Службы»]"_qs});
    // Proof of the order: the search endpoint is configured and would have answered.
    QVERIFY(f.server.requests.isEmpty());
    QCOMPARE(mainUi().Memo2->toPlainText(), u"слово"_qs);
    QVERIFY(statusText().isEmpty());
}

void DownloadTest::boxesTakeNoTypingDuringTheWait_data()
{
    // The last line of the shell script that plays the analyser. The wait is the same in both
    // rows, only its outcome differs.
    QTest::addColumn<QByteArray>("analyserEnd");
    QTest::newRow("analyser answers") << QByteArray("exec " TEST_DATA_DIR "/standin_analyser.sh \"$@\"");
    QTest::newRow("analyser fails") << QByteArray("exit 3");
}

void DownloadTest::boxesTakeNoTypingDuringTheWait()
{
    QFETCH(QByteArray, analyserEnd);
    DownloadFixture f;
    const QString analyser = f.dirs.program(u"mystem.exe"_qs);
    QFile::remove(analyser);
    // The second of sleep makes the wait long enough for the timer at 300 ms to fall into it.
    writeBytes(analyser, "#!/bin/sh\nsleep 1\n" + analyserEnd + "\n");
    QFile::setPermissions(analyser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QPlainTextEdit *words = mainUi().Memo2;
    QPlainTextEdit *headings = headingsUi().Memo1;
    words->setPlainText(u"ключ"_qs);
    bool lockedDuringWait = false;
    // The window is the context of the timer, so the call is dropped if the window goes first.
    QTimer::singleShot(300, form(), [&] {
        for (QPlainTextEdit *memo : {words, headings}) {
            const QString before = memo->toPlainText();
            QTest::keyClicks(memo, "typed");
            // Three signs of a locked box: it says so, typed letters change nothing, and its
            // background takes the window's colour so that the user sees it.
            lockedDuringWait = memo->isReadOnly() && memo->toPlainText() == before
                               && memo->viewport()->backgroundRole() == QPalette::Window;
            // Leaves at the first box that fails. Without the return a locked second box would
            // cover up an open first one.
            if (!lockedDuringWait)
                return;
        }
    });
    download();
    // Still false if the timer never fired during the download, so a wait that was too short fails
    // too.
    QVERIFY(lockedDuringWait);
    // The lock has to be undone in both rows, above all after a failure.
    for (QPlainTextEdit *memo : {words, headings}) {
        QVERIFY(!memo->isReadOnly());
        QCOMPARE(memo->viewport()->backgroundRole(), QPalette::Base);
    }
    // Keys typed during the wait must not be queued and arrive once the box is open again.
    QVERIFY(!memoText(words).contains(u"typed"_qs));
}

QTEST_MAIN(DownloadTest)
#include "tst_download.moc"
