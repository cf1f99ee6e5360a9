// `lorvane --batch`, run as a process with no display against the local
// HTTPS server, in a program folder of its own.
#include "httpsserver.h"
#include "testfiles.h"
#include "text/textfile.h"
#include "web/kodirovka.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <unistd.h>

namespace {

// One value serves as xmlproxy_key and as api_key, so a test can look for this single string in
// request lines and in the program's output. In the classic search it is part of the request
// address; through the Search API it may stand only in the Authorization header.
const QByteArray userKey = "0123456789abcdef0123456789abcdef";

// The limit arrives as an error element inside the search XML, not as an HTTP error status. The
// program has to read code 32 out of the body to know that the whole run must stop, and not just
// one query.
const QByteArray dailyLimitAnswer = "<?xml version=\"1.0\" encoding=\"utf-8\"?><yandexsearch><response>"
                                    "<error code=\"32\">Limit of requests for the day is exceeded</error>"
                                    "</response></yandexsearch>";

// What one run of the program left behind. exitCode stays -1 for a program that crashed, a value
// no test expects, so a crash cannot pass for one of the program's own statuses. out is empty when
// the output was sent to a file.
struct Run {
    int exitCode = -1;
    QStringList out; // the lines of standard output
    QString err;
};

// A search answer: each result's address on the local server with its highlighted words.
QByteArray searchAnswer(const QString &base, const QList<std::pair<QString, QString>> &results)
{
    // The words go into the XML as they are, so the hlword tags in them reach the program as
    // elements. For the same reason a bare & or < in a test's words would break the answer. Every
    // result is a group of its own with a single document, in the order given.
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><yandexsearch><response><results><grouping>";
    for (const auto &[path, words] : results) {
        // A path is joined to the local server's address, while a full https address is kept. That
        // lets a result point to a site that stop-url.txt excludes, next to results the local
        // server can really deliver.
        const QString url = path.startsWith(u"https:") ? path : base + path;
        xml += "<group><doc><url>" + url.toUtf8() + "</url><passages><passage>" + words.toUtf8()
               + "</passage></passages></doc></group>";
    }
    return xml + "</grouping></results></response></yandexsearch>";
}

QByteArray html(const QString &body)
{
    // Every page built here has a title of one letter, which is where the title median of 1 in the
    // brief's data comes from. The title is not part of the character counts the tests expect;
    // only the body is.
    return (u"<html><head><title>т</title></head><body>"_qs + body + u"</body></html>"_qs).toUtf8();
}

// The brief template, in Windows-1251 as users keep it.
const QString templ =
    u"Тема: [name]\r\nКлючи: [keys]\r\nОбъём: [koliz]\r\nСлова:\r\n[word]\r\nИсточники:\r\n"
    "[istoznik]\r\nПлан:\r\n[podzagolovok]\r\nТребования: [warning]\r\nКонкуренты:\r\n[konkurenty]\r\n"
    "Вхождения:\r\n[vhozhdeniya]\r\n"_qs;

} // namespace

// Each test writes a list and settings into temporary folders, runs the real program as a child
// process, then checks its exit status, its output, the files in tz/ and the requests the server
// recorded. The server answers from this process, so the event loop has to turn while the program
// runs. The statuses told apart are 0 for a run without failed queries, 1 when some queries
// failed, 2 when the run was refused, stopped or could not write its report, and 130 after Ctrl+C.
class BatchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void briefsByteForByte();
    void searchApiGivesTheSameBrief();
    void quotaWaitedOut();
    void dailyLimitStopsTheRun();
    void noResultsGiveABriefWithoutSources();
    void deferredRunKilledAndStartedAgain();
    void tailsAndQuestionsInTheBrief();
    void failingQueryAmongGoodOnes_data();
    void failingQueryAmongGoodOnes();
    void namesThatCannotBeBriefsAreToldFirst();
    void runInputsCheckedBeforeAnyRequest_data();
    void runInputsCheckedBeforeAnyRequest();
    void listInUtf8WithoutAMark();
    void listInUtf16WithoutAMark();
    void listCheckedBeforePaying_data();
    void listCheckedBeforePaying();
    void notesDoNotStopTheBrief();
    void skippedAndForced();
    void pauseWaitsBetweenQueries();
    void termsOfThePagesOnRequest();
    void pagesLeftOutAndAllPages();
    void planFromThemesOnRequest();
    void liveStageOnATerminal();
    void ctrlCKeepsBriefsWhole();
    void usage_data();
    void usage();

private:
    // With outFile, standard output goes to that file and Run::out stays empty; standard error is
    // still collected.
    Run runBatch(const QStringList &args, const QString &outFile = QString());
    // Without a name, filePath() gives the folder itself, which is what QDir and
    // setWorkingDirectory() are handed.
    QString program(const QString &name = QString()) const { return m_program.filePath(name); }
    QString work(const QString &name = QString()) const { return m_work.filePath(name); }
    QString searchPath(const QString &query) const;
    // The list gets a UTF-8 mark in front, so its encoding is beyond doubt in the tests that use
    // this. Tests about encodings or control characters write the bytes themselves with
    // writeBytes().
    void writeList(const QString &text) { writeBytes(work(u"list.txt"_qs), text.toUtf8().prepend("\xEF\xBB\xBF")); }
    // The network text is placed ahead of the [search] section. It can be bare keys, such as
    // timeout_s, and can also open further sections, as useSearchApi() does with [searchapi].
    void writeServices(const QByteArray &network = QByteArray());
    // The classic XML answer for a query; the Search API's answer for it, or
    // the next of m_searchApiTurns, or the daily limit from the request m_dailyLimitAt on.
    QByteArray classicAnswer(const QString &query) const;
    // Not const, unlike classicAnswer(), because it uses up the prepared turns.
    HttpsServer::Answer searchApiAnswer(const QString &query);
    // Setting.ini and services.ini of a run through Yandex Search API v2.
    void useSearchApi();
    // Answers given out first, one for each search request, whatever the query. Once the list is
    // empty the usual answers follow; init() drops what a test left over.
    QList<HttpsServer::Answer> m_searchApiTurns;
    // The number of search requests answered normally before the daily limit sets in; 0 means
    // there is no limit.
    int m_dailyLimitAt = 0;

    HttpsServer m_server;
    // The program's own folder: it holds services.ini and Setting.ini and receives the briefs in
    // tz/. The list, the template and the stop files are in m_work, the current folder of the
    // runs, so a mix-up of the two folders shows as a missing file.
    QTemporaryDir m_program;
    QTemporaryDir m_work;
};

// Runs once. The answers registered here stay in place for all tests, since init() clears only the
// recorded requests; a test that needs another answer registers it under a query or path of its
// own.
void BatchTest::initTestCase()
{
    // The program folder: the program itself, its dictionary and tz/.
    QVERIFY(QFile::copy(QStringLiteral(LORVANE_PROGRAM_DIR "/lorvane"), program(u"lorvane"_qs)));
    QVERIFY(QFile::copy(QStringLiteral(LORVANE_PROGRAM_DIR "/mystem.exe"), program(u"mystem.exe"_qs)));
    QVERIFY(QFile::link(QStringLiteral(LORVANE_PROGRAM_DIR "/morphology"), program(u"morphology"_qs)));
    const QString base = m_server.base();
    // An answer is registered under the start of the request address: after the query come the
    // region, sorting, user and key, which this test class does not have to repeat here.
    m_server.answer(searchPath(u"окна"_qs).toUtf8(), {classicAnswer(u"окна"_qs)});
    m_server.answer(searchPath(u"двери"_qs).toUtf8(), {classicAnswer(u"двери"_qs)});
    // The Wordstat API's phrases of every query: a question, the tails, an association.
    m_server.answer("/v2/wordstat/topRequests",
                    {R"({"totalCount": "900", "results": [{"phrase": "окна цена", "count": "300"},
                        {"phrase": "как выбрать окна", "count": "120"}, {"phrase": "окна", "count": "900"}],
                        "associations": [{"phrase": "двери", "count": "50"}]})",
                     "application/json"});
    // Yandex Search API v2 gives the same XML, in Base64 in its JSON.
    m_server.answerWith("/v2/web/search", [this](const HttpsServer::Request &request) {
        // The classic search carries the query in its address, but here it is inside the JSON
        // body, at query.queryText. One handler can therefore serve every query.
        const QString query = QJsonDocument::fromJson(request.body)
                                  .object()
                                  .value(u"query"_qs)
                                  .toObject()
                                  .value(u"queryText"_qs)
                                  .toString();
        return searchApiAnswer(query);
    });
    // Counts as 37 characters without spaces: 15 in the h2, 10 in the first paragraph with its
    // full stop, 4 in the h3 and 8 in the last paragraph. The nav text is not counted; with it
    // both this number and the four uses of "окно" would be higher.
    m_server.answer("/p/one", {html(u"<nav>Меню окна</nav><h2>Пластиковые окна</h2><p>Окна и окно.</p>"
                                    "<h3>Цены</h3><p>Цена окна</p>"_qs),
                               "text/html; charset=utf-8"});
    // Counts as 32 characters: 10 in the h2, 18 in the paragraph and 4 in the h3. The hidden div
    // is left out, so "окно" is used twice here and not four times. "цены" differs from the first
    // page's "Цены" only in case, which the plan and the themes rely on.
    m_server.answer("/p/two", {html(u"<h2>Окна Отзывы</h2><p>Купить окна недорого</p><h3>цены</h3>"
                                    "<div hidden>окна окна</div>"_qs),
                               "text/html; charset=utf-8"});
    m_server.answer("/p/three", {html(u"<h2>Двери</h2><p>Двери</p>"_qs), "text/html; charset=utf-8"});
}

// Qt Test calls this before every test function and again before every data row. It puts back
// whatever a test may have changed or removed, so a row that deletes tz.txt or switches to the
// Search API has no effect on the next one.
void BatchTest::init()
{
    // A brief left from an earlier test would make the program skip that query as already done, so
    // the folder starts empty each time.
    QDir(program(u"tz"_qs)).removeRecursively();
    QVERIFY(QDir(program()).mkdir(u"tz"_qs));
    writeServices();
    // Template and word lists are written in Windows-1251, so each run also goes through the
    // reading of that encoding. tz.txt has to be restored because tailsAndQuestionsInTheBrief()
    // replaces it.
    writeBytes(work(u"tz.txt"_qs), encodeText(templ, TextEncoding::Ansi));
    writeBytes(work(u"stop.txt"_qs), encodeText(u"дешево\r\n"_qs, TextEncoding::Ansi));
    writeBytes(work(u"stop-url.txt"_qs), "spam.\r\n");
    writeBytes(work(u"deletestop.txt"_qs), encodeText(u"Отзывы\r\n"_qs, TextEncoding::Ansi));
    m_server.requests.clear();
    // Setting.ini is what turns on the Search API; without it the runs use the classic XML search
    // again.
    QFile::remove(program(u"Setting.ini"_qs));
    m_searchApiTurns.clear();
    m_dailyLimitAt = 0;
}

// The four results for "окна" hold two cases on purpose: an address excluded by stop-url.txt and a
// second mention of /p/one. Any other query, such as "двери 7", gets the single result /p/three,
// so tests can make up as many queries as they need.
QByteArray BatchTest::classicAnswer(const QString &query) const
{
    const QString base = m_server.base();
    if (query == u"окна")
        return searchAnswer(base, {{u"/p/one"_qs, u"<hlword>Окна</hlword> и <hlword>пластиковые</hlword>"_qs},
                                   {u"/p/two"_qs, u"<hlword>окон</hlword> <hlword>дешево</hlword>"_qs},
                                   {u"https://spam.example/x"_qs, u"<hlword>спам</hlword>"_qs},
                                   {u"/p/one"_qs, u"<hlword>окна</hlword>"_qs}});
    return searchAnswer(base, {{u"/p/three"_qs, u"<hlword>двери</hlword>"_qs}});
}

// The order of the cases matters: prepared turns come before the daily limit, and the limit before
// the normal answer. The normal answer wraps the very XML of classicAnswer(), so both ways of
// searching can be compared brief against brief.
HttpsServer::Answer BatchTest::searchApiAnswer(const QString &query)
{
    if (!m_searchApiTurns.isEmpty())
        return m_searchApiTurns.takeFirst();
    // The request being answered is already among the recorded ones. With the limit at 4, the
    // fourth request gives 4 > 4, which is false, and the fifth gives 5 > 4 and gets the limit.
    if (m_dailyLimitAt > 0 && m_server.requestsTo("/v2/web/search").size() > m_dailyLimitAt)
        return {QJsonDocument(QJsonObject{{u"rawData"_qs, QString::fromLatin1(dailyLimitAnswer.toBase64())}})
                    .toJson(QJsonDocument::Compact),
                "application/json"};
    const QByteArray xml = classicAnswer(query);
    return {QJsonDocument(QJsonObject{{u"rawData"_qs, QString::fromLatin1(xml.toBase64())}}).toJson(),
            "application/json"};
}

// Both files are needed: Setting.ini chooses the Search API, and services.ini gives its address,
// folder and key. This must be called before the run, and init() undoes it for the next test.
void BatchTest::useSearchApi()
{
    writeBytes(program(u"Setting.ini"_qs), "[Url]\r\nsearchapi=true\r\n");
    writeServices("retry_s=0.05\r\n[searchapi]\r\napi_base=" + m_server.base().toUtf8()
                  + "\r\nfolder_id=b1gfolder\r\napi_key=" + userKey + "\r\n");
}

// The closing & marks the end of the query. Without it the path for "окна" would also be the start
// of the path for "окна/двери" or "окна цена", and the wrong query would be found or answered.
QString BatchTest::searchPath(const QString &query) const
{
    return u"/search/xml?query="_qs + UrlEncode(query.toUtf8()) + u'&';
}

void BatchTest::writeServices(const QByteArray &network)
{
    m_server.writeServices(program(), network + "[search]\r\nxmlproxy_endpoint=" + m_server.base().toUtf8()
                                          + "/search/xml\r\nxmlproxy_user=me@example.com\r\nxmlproxy_key=" + userKey
                                          + "\r\n");
}

// Runs the program to its end and collects what it did. It returns only when the program has
// finished or the time is up, so a test that has to act in the middle of a run starts a QProcess
// itself.
Run BatchTest::runBatch(const QStringList &args, const QString &outFile)
{
    QProcess process;
    if (!outFile.isEmpty())
        process.setStandardOutputFile(outFile);
    // Without these variables the program cannot reach a display, even when the tests are started
    // from a desktop session.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(work());
    QEventLoop loop; // the server answers while the program runs
    // waitForFinished() would not let the server in this process answer, and the program would
    // wait for it in vain. finished() is not sent for a program that could not be started, so in
    // that case the timer is what ends the loop.
    connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    process.start(program(u"lorvane"_qs), args);
    loop.exec();
    Run run;
    // exitCode() has a meaning only after a normal exit, so a crash is turned into -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = splitLines(QString::fromUtf8(process.readAllStandardOutput()));
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Follows one full run from the list to the brief, with expected values worked out by hand from
// the pages in initTestCase(). A change in those pages, in the template or in the stop lists
// changes the numbers and texts here.
void BatchTest::briefsByteForByte()
{
    // The working files of the windows are left as they are.
    const QStringList windowFiles{u"yandex2.xml"_qs, u"h2-h3.xml"_qs, u"in.txt"_qs, u"out.txt"_qs};
    // Each file holds its own name, so both a rewritten file and files swapped with one another
    // would be noticed at the end.
    for (const QString &name : windowFiles)
        writeBytes(work(name), name.toUtf8());
    // The third line is "окна" again once its spaces are trimmed, and the last one is blank.
    // Neither counts, so the program numbers its work out of 2.
    writeList(u"окна\r\nдвери\r\n  окна \r\n\r\n"_qs);

    const Run run = runBatch({u"--batch"_qs, u"list.txt"_qs});
    QCOMPARE(run.out, (QStringList{u"[1/2] окна — готово: tz/окна.txt"_qs, u"[2/2] двери — готово: tz/двери.txt"_qs,
                                   u"Готово: 2, пропущено: 0, ошибок: 0"_qs}));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());

    // The search request of the settings' default mode; each page once.
    const QString search = u"GET "_qs + searchPath(u"окна"_qs)
                           + u"lr=213&l10n=ru&sortby=rlv&filter=none&groupby=attr%3D%22%22.mode%3Dflat."
                             "groups-on-page%3D10.docs-in-group%3D1&page=1&user=me%40example.com&key="_qs
                           + QString::fromLatin1(userKey) + u" HTTP/1.1"_qs;
    // The first request has to be the search, since the pages to load are known only from its
    // answer. The whole line is compared, so a changed default of region, sorting or grouping
    // shows up here.
    QCOMPARE(m_server.distinctLines().first(), search.toUtf8());
    QCOMPARE(m_server.distinctLines().count("GET /p/one HTTP/1.1"), 1);

    // Highlighted in every result, the excluded one too: Окна, пластиковые, окон, дешево,
    // спам, окна; their lemmas without the stop word. Page one: 37 characters (окно 4
    // times, пластиковый once), page two: 32 (окно twice). The median 34.5 makes the
    // suggested size 500; окно: (4/37 + 2/32) / 2 * 500 = 42.6, пластиковый, over the
    // page that uses it: 1/37 * 500 = 13.5; спам: none.
    const QString base = m_server.base();
    // arg() fills in every %1 at once. The sources keep the repeated /p/one but not the excluded
    // address, while the competitors name each page once. In the plan "Окна Отзывы" has lost its
    // stop phrase, and "цены" is dropped as a repeat of "Цены". "спам" is used on no page, so it
    // is in the word list but has no line among the uses.
    const QString expected =
        u"Тема: окна\r\n\r\nКлючи: окна\r\n\r\nОбъём: 500\r\n\r\nСлова:\r\nокно\r\nпластиковый\r\nспам\r\n\r\n"
        "Источники:\r\n%1/p/one\r\n%1/p/two\r\n%1/p/one\r\n\r\n"
        "План:\r\nПластиковые окна\r\nЦены\r\nОкна\r\n\r\nТребования: \r\n"
        "Конкуренты:\r\n%1/p/one — 37 знаков без пробелов\r\n%1/p/two — 32 знаков без пробелов\r\n\r\n"
        "Вхождения:\r\nокно — 43\r\nпластиковый — 14\r\n\r\n"_qs.arg(base);
    // The decoded texts are compared first, so that a difference shows as readable text; the next
    // line then checks the exact bytes in Windows-1251.
    QCOMPARE(decodeText(readBytes(program(u"tz/окна.txt"_qs))), expected);
    QCOMPARE(readBytes(program(u"tz/окна.txt"_qs)), encodeText(expected, TextEncoding::Ansi));
    QVERIFY(readBytes(program(u"tz/двери.txt"_qs)).startsWith(encodeText(u"Тема: двери\r\n"_qs, TextEncoding::Ansi)));
    // The same brief as data beside it.
    const QJsonObject data = QJsonDocument::fromJson(readBytes(program(u"tz/окна.json"_qs))).object();
    QCOMPARE(data.value(u"program"_qs).toString(), u"Lorvane 1.0"_qs);
    QCOMPARE(data.value(u"query"_qs).toString(), u"окна"_qs);
    QCOMPARE(data.value(u"size"_qs).toInt(), 500);
    QCOMPARE(data.value(u"keys"_qs).toArray(), QJsonArray{u"окна"_qs});
    QCOMPARE(data.value(u"plan"_qs).toArray(), (QJsonArray{u"Пластиковые окна"_qs, u"Цены"_qs, u"Окна"_qs}));
    QCOMPARE(data.value(u"words"_qs).toArray().first().toObject(),
             (QJsonObject{{u"word"_qs, u"окно"_qs}, {u"recommended"_qs, 43}, {u"pages"_qs, 2}}));
    // The data keeps a word that no page uses, with zeros, although the brief's list of uses
    // leaves it out.
    QCOMPARE(data.value(u"words"_qs).toArray().last().toObject(),
             (QJsonObject{{u"word"_qs, u"спам"_qs}, {u"recommended"_qs, 0}, {u"pages"_qs, 0}}));

    for (const QString &name : windowFiles)
        QCOMPARE(readBytes(work(name)), name.toUtf8());
}

// Makes the same brief twice, by the classic search and then by the Search API, and compares the
// text byte for byte and the data key by key. The classic results must be read before the second
// run, which writes over the same files.
void BatchTest::searchApiGivesTheSameBrief()
{
    writeList(u"окна\r\n"_qs);
    QCOMPARE(runBatch({u"--batch"_qs, u"list.txt"_qs}).exitCode, 0);
    const QByteArray classic = readBytes(program(u"tz/окна.txt"_qs));
    QJsonObject classicData = QJsonDocument::fromJson(readBytes(program(u"tz/окна.json"_qs))).object();

    useSearchApi();
    m_server.requests.clear();
    // The brief exists from the first run, so without --force the query would be skipped and
    // nothing would be compared.
    const Run run = runBatch({u"--batch"_qs, u"list.txt"_qs, u"--force"_qs});
    QCOMPARE(run.out.first(), u"[1/1] окна — готово: tz/окна.txt"_qs);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(readBytes(program(u"tz/окна.txt"_qs)), classic);
    QJsonObject data = QJsonDocument::fromJson(readBytes(program(u"tz/окна.json"_qs))).object();
    // The same but for the tails, which only the Wordstat API of the Search API gives.
    for (const QString &key : {u"created"_qs, u"tails"_qs, u"tail_questions"_qs}) {
        // These keys are taken out of both objects: the time of creation differs between runs, and
        // the others depend on the Wordstat answer. Everything else has to be equal.
        data.remove(key);
        classicData.remove(key);
    }
    QCOMPARE(data, classicData);

    // The request as Search API v2 documents it; the key only in its header.
    const QList<HttpsServer::Request> searches = m_server.requestsTo("/v2/web/search");
    QCOMPARE(searches.size(), 1);
    const HttpsServer::Request &search = searches.first();
    QCOMPARE(search.line, QByteArray("POST /v2/web/search HTTP/1.1"));
    QCOMPARE(search.header("Authorization"), "Api-Key " + userKey);
    QCOMPARE(search.header("Content-Type"), QByteArray("application/json"));
    // The whole object is compared, so an extra field fails the test as much as a missing one. The
    // numbers are strings in this JSON, and QJsonObject tells "10" from 10. The first page is "0"
    // here, while the classic request asks for page=1.
    const QJsonObject expected{
        {u"query"_qs, QJsonObject{{u"searchType"_qs, u"SEARCH_TYPE_RU"_qs},
                                  {u"queryText"_qs, u"окна"_qs},
                                  {u"familyMode"_qs, u"FAMILY_MODE_NONE"_qs},
                                  {u"page"_qs, u"0"_qs}}},
        {u"sortSpec"_qs, QJsonObject{{u"sortMode"_qs, u"SORT_MODE_BY_RELEVANCE"_qs}}},
        {u"groupSpec"_qs, QJsonObject{{u"groupMode"_qs, u"GROUP_MODE_FLAT"_qs},
                                      {u"groupsOnPage"_qs, u"10"_qs},
                                      {u"docsInGroup"_qs, u"1"_qs}}},
        {u"maxPassages"_qs, u"4"_qs},
        {u"region"_qs, u"213"_qs},
        {u"l10n"_qs, u"LOCALIZATION_RU"_qs},
        {u"folderId"_qs, u"b1gfolder"_qs},
        {u"responseFormat"_qs, u"FORMAT_XML"_qs},
    };
    QCOMPARE(QJsonDocument::fromJson(search.body).object(), expected);
    // The key must not get into the request address, nor into anything the program prints.
    QVERIFY(!search.line.contains(userKey));
    QVERIFY(!run.out.join(u'\n').contains(QString::fromLatin1(userKey)));
}

// Busy answers, 429 or 503, must lead to another try and not to a failed query. The first part
// gets through on the third try; the second part never does and checks where the program gives up.
void BatchTest::quotaWaitedOut()
{
    useSearchApi();
    writeList(u"окна\r\n"_qs);
    const QByteArray busy = R"({"code": 8, "message": "Too many requests"})";
    // The first busy answer names its own wait, zero seconds, in a Retry-After header, and the
    // second has no such header. After both the program has to ask again.
    m_searchApiTurns = {{busy, "application/json", 429, "Too Many Requests", {}, "Retry-After: 0\r\n"},
                        {busy, "application/json", 429, "Too Many Requests"}};
    const Run run = runBatch({u"--batch"_qs, u"list.txt"_qs});
    QCOMPARE(run.out.first(), u"[1/1] окна — готово: tz/окна.txt"_qs);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(m_server.requestsTo("/v2/web/search").size(), 3); // two waits, one answer

    // Five tries at most: then the query fails, with the service's own words.
    QFile::remove(program(u"tz/окна.txt"_qs));
    m_server.requests.clear();
    // One more busy answer than the five tries allowed. A sixth try would be busy as well, so the
    // number of requests, and not a lucky answer, shows that the program stopped by itself.
    for (int i = 0; i < 6; ++i)
        m_searchApiTurns << HttpsServer::Answer{busy, "application/json", 503, "Service Unavailable"};
    const Run failed = runBatch({u"--batch"_qs, u"list.txt"_qs});
    QCOMPARE(failed.out.first(), u"[1/1] окна — ошибка: 127.0.0.1: HTTP/1.1 503 Service Unavailable (попыток: 5)"_qs);
    QCOMPARE(m_server.requestsTo("/v2/web/search").size(), 5);
    // A query that fails after its tries gives status 1, and the run still goes to its end.
    QCOMPARE(failed.exitCode, 1);
}

// The daily limit is unlike other search errors: asking again or going on with the next query
// cannot help, so the run ends there. The four briefs made before it stay, and the queries not
// reached are named.
void BatchTest::dailyLimitStopsTheRun()
{
    useSearchApi();
    QStringList queries;
    for (int i = 1; i <= 6; ++i)
        queries << u"двери %1"_qs.arg(i);
    writeList(queries.join(u"\r\n"_qs));
    m_dailyLimitAt = 4; // the fifth search meets the day's limit
    const Run run = runBatch({u"--batch"_qs, u"list.txt"_qs});
    // Status 2 marks a run that was stopped, as opposed to 1 for one that went through the list
    // with some failures.
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(m_server.requestsTo("/v2/web/search").size(), 5); // no sixth request
    for (int i = 1; i <= 4; ++i)
        QVERIFY(QFile::exists(program(u"tz/двери %1.txt"_qs.arg(i))));
    QVERIFY(!QFile::exists(program(u"tz/двери 5.txt"_qs)));
    // value() gives an empty string when the line is missing, so a shorter output fails the
    // comparison instead of stopping the test program on an index out of range.
    QCOMPARE(run.out.value(4),
             u"[5/6] двери 5 — ошибка: 127.0.0.1: служба поиска ответила: Limit of requests for the day is "
             "exceeded (код 32: дневной лимит запросов исчерпан); запуск остановлен"_qs);
    QCOMPARE(run.out.value(5), u"Не сделаны (1): двери 6"_qs);
    QCOMPARE(run.out.value(6), u"Готово: 4, пропущено: 0, ошибок: 1"_qs);
}

// Code 15 from the search means that nothing was found. It is an error element like the daily
// limit, yet the program has to treat it as a valid, empty result: the brief is written, a note
// explains it, and the status is 0.
void BatchTest::noResultsGiveABriefWithoutSources()
{
    useSearchApi();
    writeList(u"окна\r\n"_qs);
    const QByteArray none = "<?xml version=\"1.0\" encoding=\"utf-8\"?><yandexsearch><response>"
                            "<error code=\"15\">Sorry, there are no results for this search</error>"
                            "</response></yandexsearch>";
    m_searchApiTurns = {{QJsonDocument(QJsonObject{{u"rawData"_qs, QString::fromLatin1(none.toBase64())}}).toJson(),
                         "application/json"}};
    const Run run = runBatch({u"--batch"_qs, u"list.txt"_qs});
    QCOMPARE(run.out.value(0), u"[1/1] окна — готово: tz/окна.txt"_qs);
    QCOMPARE(run.out.value(1),
             u"    замечание: поиск не нашёл результатов: Sorry, there are no results for this search"_qs);
    QCOMPARE(run.exitCode, 0);
    const QString brief = decodeText(readBytes(program(u"tz/окна.txt"_qs)));
    // The heading followed at once by a blank line shows that the list of sources is empty while
    // the rest of the template is still filled in.
    QVERIFY2(brief.contains(u"Источники:\r\n\r\n"_qs), qPrintable(brief));
}

// In a deferred run a query is first submitted, which gives an operation id, and the result is
// fetched later by polling that id. The first run is killed with ten results still pending. The
// second has to pick up those operations and not submit the queries again.
void BatchTest::deferredRunKilledAndStartedAgain()
{
    useSearchApi();
    writeServices("retry_s=0.05\r\n[searchapi]\r\napi_base=" + m_server.base().toUtf8()
                  + "\r\noperation_base=" + m_server.base().toUtf8()
                  + "/ops\r\nfolder_id=b1gfolder\r\napi_key=" + userKey + "\r\npoll_s=0.05\r\n");
    QStringList queries;
    for (int i = 1; i <= 20; ++i)
        queries << u"двери %1"_qs.arg(i);
    writeList(queries.join(u"\r\n"_qs));
    // Operations: each submitted query gets one; it is done from its second
    // poll on, the last ten only once they are let through.
    QHash<QByteArray, QString> queryOf;
    // Counts the polls of each operation, so that the first poll of an operation always finds it
    // unfinished.
    QHash<QByteArray, int> polls;
    // While true, the second ten queries never finish, which gives a fixed moment for the kill:
    // ten briefs written, ten pending.
    bool holdBack = true;
    m_server.answerWith("/v2/web/searchAsync", [&](const HttpsServer::Request &request) {
        const QString query = QJsonDocument::fromJson(request.body)
                                  .object()
                                  .value(u"query"_qs)
                                  .toObject()
                                  .value(u"queryText"_qs)
                                  .toString();
        // The number is taken before the insertion, so the ids run from op1 upwards in the order
        // of submission.
        const QByteArray id = "op" + QByteArray::number(queryOf.size() + 1);
        queryOf.insert(id, query);
        return HttpsServer::Answer{R"({"id": ")" + id + R"(", "done": false})", "application/json"};
    });
    m_server.answerWith("/ops/operations/", [&](const HttpsServer::Request &request) {
        // What follows the registered path is the operation id; an id that was never given out
        // finds no query and gets a 404.
        const QByteArray id = request.target().mid(QByteArray("/ops/operations/").size());
        const QString query = queryOf.value(id);
        // Decided by the place in the list and not by the order of submission: indexes 10 to 19
        // are "двери 11" to "двери 20".
        const bool late = queries.indexOf(query) >= 10;
        if (query.isEmpty())
            return HttpsServer::Answer{R"({"code": 5, "message": "not found"})", "application/json", 404, "Not Found"};
        // A new counter starts at 0, so the first poll gives 1 < 2 and "not done", and the second
        // gives 2 < 2, false, and the result. For the late queries holdBack keeps the answer at
        // "not done" however often they are polled.
        if (++polls[id] < 2 || (late && holdBack))
            return HttpsServer::Answer{R"({"id": ")" + id + R"(", "done": false})", "application/json"};
        const QByteArray raw = classicAnswer(query).toBase64();
        return HttpsServer::Answer{
            R"({"id": ")" + id + R"(", "done": true, "response": {"rawData": ")" + raw + R"("}})", "application/json"};
    });

    // runBatch() would wait for the end of the run, which cannot come while results are held back,
    // so this process is started and watched here.
    QProcess first;
    first.setWorkingDirectory(work());
    first.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    first.start(program(u"lorvane"_qs), {u"--batch"_qs, u"list.txt"_qs, u"--deferred"_qs});
    // The QTRY macros let the event loop turn between checks, so the server goes on answering
    // while the test waits. Only .txt files are counted, one for each brief.
    QTRY_VERIFY_WITH_TIMEOUT(QDir(program(u"tz"_qs)).entryList({u"*.txt"_qs}).size() == 10, 60000);
    QTRY_COMPARE_WITH_TIMEOUT(queryOf.size(), 20, 10000); // every query submitted before the kill
    // kill() sends SIGKILL, which the program can neither catch nor tidy up after. The second run
    // therefore knows the pending operations only from what the first had already stored.
    first.kill();
    QVERIFY(first.waitForFinished());

    holdBack = false;
    const Run run = runBatch({u"--batch"_qs, u"list.txt"_qs, u"--deferred"_qs});
    QCOMPARE(run.exitCode, 0);
    // The ten finished briefs are skipped and the ten pending ones are completed.
    QCOMPARE(run.out.last(), u"Готово: 10, пропущено: 10, ошибок: 0"_qs);
    QCOMPARE(QDir(program(u"tz"_qs)).entryList({u"*.txt"_qs}).size(), 20);
    // Each query was paid for once, over both runs.
    QCOMPARE(m_server.requestsTo("/v2/web/searchAsync").size(), 20);
    QCOMPARE(queryOf.size(), 20);
    // The ids are distinct by construction, so the queries are what shows a repeat: a query
    // submitted twice would leave fewer than 20 different ones.
    QCOMPARE(QSet<QString>(queryOf.cbegin(), queryOf.cend()).size(), 20);
    // The whole target is compared, because the address for submitting begins with the same text.
    for (const HttpsServer::Request &request : std::as_const(m_server.requests))
        QVERIFY(request.target() != "/v2/web/search"); // nothing at the price of a search at once
    for (const HttpsServer::Request &request : m_server.requestsTo("/ops/operations/"))
        QCOMPARE(request.header("Authorization"), "Api-Key " + userKey);
}

// Tails come from the Wordstat answer registered in initTestCase(), which lists them out of order,
// 300, 120, 900, and adds an association. The test checks the sorting, the separate place of the
// questions and that the association appears nowhere.
void BatchTest::tailsAndQuestionsInTheBrief()
{
    useSearchApi();
    // The usual template has no [hvosty], so this test brings its own.
    writeBytes(work(u"tz.txt"_qs), encodeText(u"Тема: [name]\r\nХвосты:\r\n[hvosty]\r\n"_qs, TextEncoding::Ansi));
    writeList(u"окна\r\n"_qs);
    const Run run = runBatch({u"--batch"_qs, u"list.txt"_qs});
    QCOMPARE(run.out, (QStringList{u"[1/1] окна — готово: tz/окна.txt"_qs, u"Готово: 1, пропущено: 0, ошибок: 0"_qs}));
    const QList<HttpsServer::Request> asked = m_server.requestsTo("/v2/wordstat/topRequests");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(QJsonDocument::fromJson(asked.first().body).object().value(u"phrase"_qs).toString(), u"окна"_qs);
    // The questions first, then the other tails, most frequent first; no association.
    QCOMPARE(decodeText(readBytes(program(u"tz/окна.txt"_qs))),
             u"Тема: окна\r\n\r\nХвосты:\r\nкак выбрать окна — 120\r\nокна — 900\r\nокна цена — 300\r\n\r\n"_qs);
    const QJsonObject data = QJsonDocument::fromJson(readBytes(program(u"tz/окна.json"_qs))).object();
    // The data is arranged differently from the brief: here the question stays among the tails,
    // sorted by count alone, and is repeated in tail_questions. The counts arrive as strings and
    // are written as numbers.
    QCOMPARE(data.value(u"tails"_qs).toArray(),
             (QJsonArray{QJsonObject{{u"phrase"_qs, u"окна"_qs}, {u"count"_qs, 900}},
                         QJsonObject{{u"phrase"_qs, u"окна цена"_qs}, {u"count"_qs, 300}},
                         QJsonObject{{u"phrase"_qs, u"как выбрать окна"_qs}, {u"count"_qs, 120}}}));
    QCOMPARE(data.value(u"tail_questions"_qs).toArray(),
             (QJsonArray{QJsonObject{{u"phrase"_qs, u"как выбрать окна"_qs}, {u"count"_qs, 120}}}));
}

// Each row makes the middle one of three queries fail in another way: by HTTP status, by silence,
// by an error inside a valid answer, and by a body that is no search answer at all.
void BatchTest::failingQueryAmongGoodOnes_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status"); // of the search service's answer for it; 0: never answers
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::newRow("server error") << u"сбой"_qs << 500 << QByteArray("oops")
                                  << u"127.0.0.1: HTTP/1.1 500 Internal Server Error"_qs;
    QTest::newRow("search service times out")
        << u"молчит"_qs << 0 << QByteArray() << u"Ошибка соединения с 127.0.0.1: время ожидания истекло (1 с)"_qs;
    QTest::newRow("the search service's own error")
        << u"ничего"_qs << 200
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?><yandexsearch><response>"
                      "<error code=\"100\">Request looks automatic</error></response></yandexsearch>")
        << u"127.0.0.1: служба поиска ответила: Request looks automatic"_qs;
    // An empty message means that the exact wording is not checked, only that there is some text
    // after the prefix.
    QTest::newRow("not XML") << u"мусор"_qs << 200 << QByteArray("<html>") << QString(); // the parser's own message
}

// One failing query must cost only itself: the ones before and after it still get their briefs,
// and the run ends with status 1.
void BatchTest::failingQueryAmongGoodOnes()
{
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    // Silence is the slow row: the program waits for its time limit there, so the limit is set to
    // one second. The expected message names that same second.
    writeServices("timeout_s=1\r\n");
    m_server.answer(searchPath(query).toUtf8(),
                    {body, "text/xml; charset=utf-8", status, status == 500 ? "Internal Server Error" : "OK"});
    writeList(u"окна\n%1\nдвери\n"_qs.arg(query));

    // The list is given by its full path here, where most tests give a name relative to the
    // working folder.
    const Run run = runBatch({u"--batch"_qs, work(u"list.txt"_qs)});
    QCOMPARE(run.out.size(), 4);
    QCOMPARE(run.out[0], u"[1/3] окна — готово: tz/окна.txt"_qs);
    const QString failure = u"[2/3] %1 — ошибка: "_qs.arg(query);
    QVERIFY2(run.out[1].startsWith(failure) && run.out[1].size() > failure.size(), qPrintable(run.out[1]));
    if (!message.isEmpty())
        QCOMPARE(run.out[1].mid(failure.size()), message.contains(u"%1"_qs) ? message.arg(program(u"tz"_qs)) : message);
    QCOMPARE(run.out[2], u"[3/3] двери — готово: tz/двери.txt"_qs);
    QCOMPARE(run.out[3], u"Готово: 2, пропущено: 0, ошибок: 1"_qs);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(!run.out.join(u'\n').contains(QString::fromLatin1(userKey)));
    // Hidden files are listed too, so neither a half-written file nor a temporary one of the
    // failed query can go unnoticed. Each good brief is a set of three files.
    QCOMPARE(QDir(program(u"tz"_qs)).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"двери.json"_qs, u"двери.pages.json"_qs, u"двери.txt"_qs, u"окна.json"_qs,
                          u"окна.pages.json"_qs, u"окна.txt"_qs}));
}

// A brief is named after its query, so a query with a slash or one too long for a file name can
// never be saved. Such queries are reported ahead of the others, with their own numbers 2 and 4
// out of place before 1 only as far as they fail, and no search is paid for them.
void BatchTest::namesThatCannotBeBriefsAreToldFirst()
{
    // 126 Cyrillic letters: 252 bytes, and ".txt" makes 256.
    const QString tooLong = QString(126, u'я');
    writeList(u"окна\nокна/двери\n%1\nдвери\n"_qs.arg(tooLong));
    const Run run = runBatch({u"--batch"_qs, u"list.txt"_qs});
    QCOMPARE(run.out,
             (QStringList{
                 u"[2/4] окна/двери — ошибка: Cannot create file \"%1/окна/двери.txt\". Invalid argument"_qs.arg(
                     program(u"tz"_qs)),
                 u"[3/4] %1 — ошибка: Cannot create file \"%2/%1.txt\". File name too long: at most 255 bytes"_qs.arg(
                     tooLong, program(u"tz"_qs)),
                 u"[1/4] окна — готово: tz/окна.txt"_qs, u"[4/4] двери — готово: tz/двери.txt"_qs,
                 u"Готово: 2, пропущено: 0, ошибок: 2"_qs}));
    QCOMPARE(run.exitCode, 1);
    // Those two sent nothing.
    const QByteArray sent = m_server.distinctLines().join('\n');
    // The names are looked for in their encoded form, since that is how a query stands in a
    // request line.
    QVERIFY(!sent.contains(UrlEncode(u"окна/двери"_qs.toUtf8()).toUtf8()));
    QVERIFY(!sent.contains(UrlEncode(tooLong.toUtf8()).toUtf8()));
}

// A message with %1 gets the full path of the missing file; the row about the account has none and
// is compared as it stands.
void BatchTest::runInputsCheckedBeforeAnyRequest_data()
{
    QTest::addColumn<QString>("missing"); // a working file, or a key of services.ini
    QTest::addColumn<QString>("message");
    QTest::newRow("tz.txt") << u"tz.txt"_qs << u"lorvane: Cannot open file \"%1\". No such file or directory\n"_qs;
    QTest::newRow("stop.txt") << u"stop.txt"_qs << u"lorvane: Cannot open file \"%1\". No such file or directory\n"_qs;
    QTest::newRow("stop-url.txt") << u"stop-url.txt"_qs
                                  << u"lorvane: Cannot open file \"%1\". No such file or directory\n"_qs;
    QTest::newRow("deletestop.txt") << u"deletestop.txt"_qs
                                    << u"lorvane: Cannot open file \"%1\". No such file or directory\n"_qs;
    QTest::newRow("the search account")
        << u"xmlproxy_key"_qs
        << u"lorvane: Не задана настройка службы: [search] xmlproxy_key в файле services.ini\n"_qs;
}

// Everything a run depends on is checked before the first request. A missing input therefore ends
// it with status 2, no output lines, no request and no file in tz/.
void BatchTest::runInputsCheckedBeforeAnyRequest()
{
    QFETCH(QString, missing);
    QFETCH(QString, message);
    // The column holds either a file to delete or a key; for the key, services.ini is written
    // again with an empty xmlproxy_key.
    if (missing.endsWith(u".txt"_qs))
        QFile::remove(work(missing));
    else
        m_server.writeServices(program(), "[search]\r\nxmlproxy_endpoint=" + m_server.base().toUtf8()
                                              + "/search/xml\r\nxmlproxy_user=me\r\nxmlproxy_key=\r\n");
    // The last name cannot become a file, which would normally be reported on standard output. The
    // empty output expected below shows that the inputs are checked even before the names.
    writeList(u"окна\nдвери\nокна/двери\n"_qs);
    const Run run = runBatch({u"--batch"_qs, u"list.txt"_qs});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err, message.contains(u"%1"_qs) ? message.arg(work(missing)) : message);
    QCOMPARE(run.out, QStringList());
    QVERIFY(m_server.requests.isEmpty());
    QCOMPARE(QDir(program(u"tz"_qs)).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void BatchTest::listCheckedBeforePaying_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("noBriefFolder"); // tz of the program folder is a file: it takes no brief
    QTest::addColumn<QString>("message");    // on standard error; %1 the list, %2 tz/
    // The length is given because the NUL would otherwise end the literal. Two lots of four
    // letters at 2 bytes, a line end and the NUL make 18 bytes; the other 4 are the first two
    // letters after the NUL, so the cut falls between letters and the text stays valid UTF-8.
    QTest::newRow("a NUL in a query")
        << QByteArray("окна\nокна\0двери\n", 22) << false
        << u"lorvane: list.txt, строка 2: управляющий знак U+0000; ничего не отправлено\nСправка: lorvane --help\n"_qs;
    QTest::newRow("an escape in a query")
        << QByteArray("окна\x1b[31m\n") << false
        << u"lorvane: list.txt, строка 1: управляющий знак U+001B; ничего не отправлено\nСправка: lorvane --help\n"_qs;
    // Three ordinary phrases, so that the program has enough letters to go by when it names the
    // likely code page.
    const QString keys = u"пластиковые окна\nокна пвх цена\nкупить окна недорого\n"_qs;
    // Letters in these code pages have byte values that Windows-1251 also assigns, so reading the
    // list as Windows-1251 would give wrong words and not an error. The program has to refuse the
    // list and name the code page.
    for (const char *codePage : {"KOI8-R", "IBM866"}) {
        QTest::addRow("a list in %s", codePage)
            << QByteArray(QStringEncoder(codePage).encode(keys)) << false
            << u"lorvane: Файл «list.txt» не в UTF-8, UTF-16 и не в Windows-1251 (похоже, в %1): сохраните его в "
               "UTF-8 и запустите снова\nСправка: lorvane --help\n"_qs.arg(QString::fromLatin1(codePage));
    }
    QTest::newRow("briefs that cannot be written")
        << QByteArray("окна\n") << true << u"lorvane: Cannot create file \"%2/…\". Not a directory\n"_qs;
}

// A list that cannot be right, or briefs that could not be saved, must stop the run before any
// search is sent. The bytes are written without a mark, so the program has to judge the encoding
// by itself.
void BatchTest::listCheckedBeforePaying()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, noBriefFolder);
    QFETCH(QString, message);
    writeBytes(work(u"list.txt"_qs), list);
    // With a plain file in the place of tz, creating anything below it fails with "Not a
    // directory".
    if (noBriefFolder) {
        QDir(program(u"tz"_qs)).removeRecursively();
        writeBytes(program(u"tz"_qs), "a file");
    }
    const Run run = runBatch({u"--batch"_qs, u"list.txt"_qs});
    // This comes before the comparisons because a failed QCOMPARE leaves the function at once. The
    // file would then stay, and mkdir() in init() would fail for the tests after it.
    if (noBriefFolder)
        QFile::remove(program(u"tz"_qs)); // init() makes the folder again
    QCOMPARE(run.exitCode, 2);
    // replace() leaves a message without %2 untouched, so one line serves all rows.
    QCOMPARE(run.err, QString(message).replace(u"%2"_qs, program(u"tz"_qs)));
    QVERIFY(m_server.requests.isEmpty());
}

void BatchTest::listInUtf16WithoutAMark()
{
    QByteArray list;
    // The low byte goes first, which is UTF-16 little endian: "о", U+043E, becomes 3E 04, and the
    // carriage return becomes 0D 00.
    for (const QChar c : u"окна\r\n"_qs)
        list.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    writeBytes(work(u"utf16.txt"_qs), list);
    const Run run = runBatch({u"--batch"_qs, u"utf16.txt"_qs});
    QCOMPARE(run.out.first(), u"[1/1] окна — готово: tz/окна.txt"_qs);
    // The request shows how the list was really read: a wrong decoding would have sent another
    // query.
    QVERIFY(m_server.distinctLines().first().contains(searchPath(u"окна"_qs).toUtf8()));
}

void BatchTest::listInUtf8WithoutAMark()
{
    // As a Linux editor saves it; and one in Windows-1251 still reads as before.
    writeBytes(work(u"utf8.txt"_qs), u"окна\n"_qs.toUtf8());
    Run run = runBatch({u"--batch"_qs, u"utf8.txt"_qs});
    QCOMPARE(run.out.first(), u"[1/1] окна — готово: tz/окна.txt"_qs);
    QVERIFY(m_server.distinctLines().first().contains(searchPath(u"окна"_qs).toUtf8()));
    // The same file form in another encoding, also without a mark, so the program cannot simply
    // take every unmarked list for UTF-8.
    writeBytes(work(u"ansi.txt"_qs), encodeText(u"двери\r\n"_qs, TextEncoding::Ansi));
    run = runBatch({u"--batch"_qs, u"ansi.txt"_qs});
    QCOMPARE(run.out.first(), u"[1/1] двери — готово: tz/двери.txt"_qs);
}

void BatchTest::notesDoNotStopTheBrief()
{
    // A result page that cannot be read, and a headings service that fails.
    m_server.answer(
        searchPath(u"балкон"_qs).toUtf8(),
        {searchAnswer(m_server.base(), {{u"/p/one"_qs, u"<hlword>балкон</hlword>"_qs}, {u"/p/gone"_qs, QString()}})});
    // The second result answers 404. One page that cannot be read is only worth a note, since the
    // other page still gives figures for the brief.
    m_server.answer("/p/gone", {"gone", "text/plain", 404, "Not Found"});
    writeList(u"балкон\n"_qs);
    Run run = runBatch({u"--batch"_qs, u"list.txt"_qs});
    QCOMPARE(run.out, (QStringList{u"[1/1] балкон — готово: tz/балкон.txt"_qs,
                                   u"    замечание: "_qs + m_server.base() + u"/p/gone: HTTP/1.1 404 Not Found"_qs,
                                   u"Готово: 1, пропущено: 0, ошибок: 0"_qs}));
    QCOMPARE(run.exitCode, 0);

    // The headings are now asked from an address under /broken, for which the tests register no
    // answer, so that service fails while the search and the pages still work.
    m_server.writeServices(program(),
                           "[search]\r\nxmlproxy_endpoint=" + m_server.base().toUtf8()
                               + "/search/xml\r\nxmlproxy_user=me\r\nxmlproxy_key=k\r\n[headings]\r\nparser_base="
                               + m_server.base().toUtf8() + "/broken\r\nparser_script_path=/p.php\r\n");
    run = runBatch({u"--force"_qs, u"--batch"_qs, u"list.txt"_qs});
    QCOMPARE(run.exitCode, 0);
    // Only this one note is looked for, since the headings service adds trouble of its own whose
    // wording is not fixed here.
    QVERIFY2(run.out.contains(u"    замечание: "_qs + m_server.base() + u"/p/gone: HTTP/1.1 404 Not Found"_qs),
             qPrintable(run.out.join(u'\n')));
    // No headings came: the plan is empty, the rest of the brief is there.
    const QString brief = decodeText(readBytes(program(u"tz/балкон.txt"_qs)));
    QVERIFY2(brief.contains(u"План:\r\n\r\nТребования"_qs), qPrintable(brief));
    QVERIFY(brief.contains(u"Слова:\r\nбалкон\r\n"_qs));
}

// Follows the same two briefs through several runs. A brief is skipped only when its three files
// are there and belong together; --force makes it again in any case.
void BatchTest::skippedAndForced()
{
    // A whole brief of an older copy: its three files, the data without digests.
    writeBytes(program(u"tz/окна.txt"_qs), "old");
    writeBytes(program(u"tz/окна.json"_qs), R"({"format": 1})");
    writeBytes(program(u"tz/окна.pages.json"_qs), R"({"format": 1, "pages": []})");
    writeList(u"окна\nдвери\n"_qs);
    Run run = runBatch({u"--batch"_qs, u"list.txt"_qs});
    QCOMPARE(run.out, (QStringList{u"[1/2] окна — пропущен: уже есть"_qs, u"[2/2] двери — готово: tz/двери.txt"_qs,
                                   u"Готово: 1, пропущено: 1, ошибок: 0"_qs}));
    QCOMPARE(run.exitCode, 0);
    // The old text is still there, so skipping really left the file alone.
    QCOMPARE(readBytes(program(u"tz/окна.txt"_qs)), QByteArray("old"));
    QVERIFY(!m_server.distinctLines().join('\n').contains(searchPath(u"окна"_qs).toUtf8())); // nothing asked for it

    run = runBatch({u"--force"_qs, u"--batch"_qs, u"list.txt"_qs});
    QCOMPARE(run.out.last(), u"Готово: 2, пропущено: 0, ошибок: 0"_qs);
    QVERIFY(readBytes(program(u"tz/окна.txt"_qs)).startsWith(encodeText(u"Тема: окна"_qs, TextEncoding::Ansi)));

    // A set that is not whole (a .txt newer than its data, as a write cut
    // short leaves it; a companion missing) is made again, not skipped.
    writeBytes(program(u"tz/окна.txt"_qs), "changed");
    QFile::remove(program(u"tz/двери.pages.json"_qs));
    run = runBatch({u"--batch"_qs, u"list.txt"_qs});
    QCOMPARE(run.out, (QStringList{u"[1/2] окна — готово: tz/окна.txt"_qs, u"[2/2] двери — готово: tz/двери.txt"_qs,
                                   u"Готово: 2, пропущено: 0, ошибок: 0"_qs}));
    // Nothing was changed since the last run, so both sets have to be recognised as whole. This
    // also shows that what the program writes passes its own check.
    run = runBatch({u"--batch"_qs, u"list.txt"_qs}); // now whole, both
    QCOMPARE(run.out.last(), u"Готово: 0, пропущено: 2, ошибок: 0"_qs);

    // Its report not written (a full disk): the briefs are whole, and no success is claimed.
    run = runBatch({u"--batch"_qs, u"list.txt"_qs}, u"/dev/full"_qs);
    // On Linux every write to /dev/full fails for lack of space. The briefs go to tz/ and are not
    // affected; status 2 tells the caller that the report was lost.
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.err.startsWith(u"lorvane: не удалось записать стандартный вывод: No space left on device"_qs),
             qPrintable(run.err));
}

// With two queries there is one pause between them, so a run with --pause 1.5 cannot end in less
// than 1500 ms. The time is taken around the whole process, and only the lower bound is checked,
// since the rest depends on the machine.
void BatchTest::pauseWaitsBetweenQueries()
{
    writeList(u"окна\nдвери\n"_qs);
    QElapsedTimer timer;
    timer.start();
    const Run run = runBatch({u"--batch"_qs, u"list.txt"_qs, u"--pause"_qs, u"1.5"_qs});
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(timer.elapsed() >= 1500, qPrintable(QString::number(timer.elapsed())));
}

void BatchTest::liveStageOnATerminal()
{
    // util-linux's script gives the program a terminal.
    writeList(u"окна\n"_qs);
    QProcess script;
    script.setWorkingDirectory(work());
    // As in runBatch(), the loop lets the server answer while the child process runs.
    QEventLoop loop;
    connect(&script, &QProcess::finished, &loop, &QEventLoop::quit);
    script.start(u"script"_qs, {u"-qec"_qs, program(u"lorvane"_qs) + u" --batch list.txt"_qs, u"/dev/null"_qs});
    loop.exec();
    const QString out = QString::fromUtf8(script.readAllStandardOutput());
    // The carriage return goes to the start of the line and the escape sequence erases it, so each
    // stage replaces the one before. This is looked for only here; the runs through a pipe compare
    // plain lines.
    QVERIFY2(out.contains(u"\r\x1b[K[1/1] окна — поиск"_qs), qPrintable(out));
    // Two pages for four results: the excluded address is not loaded and the repeated /p/one
    // counts once.
    QVERIFY2(out.contains(u"\r\x1b[K[1/1] окна — страницы 2/2"_qs), qPrintable(out));
    QVERIFY2(out.contains(u"\r\x1b[K[1/1] окна — готово: tz/окна.txt"_qs), qPrintable(out));
}

void BatchTest::ctrlCKeepsBriefsWhole()
{
    // Status 0 makes the server stay silent, so the second query hangs in its search and the
    // signal always meets the program at the same point.
    m_server.answer(searchPath(u"ждёт"_qs).toUtf8(), {QByteArray(), "text/xml", 0});
    writeList(u"окна\nждёт\nдвери\n"_qs);
    QProcess process;
    process.setWorkingDirectory(work());
    process.start(program(u"lorvane"_qs), {u"--batch"_qs, u"list.txt"_qs});
    // Ctrl+C once the second query waits for its search.
    QTRY_VERIFY_WITH_TIMEOUT(m_server.distinctLines().join('\n').contains(searchPath(u"ждёт"_qs).toUtf8()), 30000);
    ::kill(pid_t(process.processId()), SIGINT);
    QTRY_COMPARE_WITH_TIMEOUT(process.state(), QProcess::NotRunning, 30000);
    // A program ended by the signal itself would be reported as a crash. A normal exit shows that
    // it caught SIGINT and finished in its own way.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // 130 is the shell's usual status for a program ended by Ctrl+C: 128 plus the signal number 2.
    QCOMPARE(process.exitCode(), 130);
    // The interrupted query gets its line but is not counted as an error, the third is not
    // started, and the totals are still printed.
    QCOMPARE(splitLines(QString::fromUtf8(process.readAllStandardOutput())),
             (QStringList{u"[1/3] окна — готово: tz/окна.txt"_qs, u"[2/3] ждёт — прервано"_qs,
                          u"Готово: 1, пропущено: 0, ошибок: 0"_qs}));
    // Only the finished brief is left, with all three of its files and nothing of the interrupted
    // query, not even a hidden file.
    QCOMPARE(QDir(program(u"tz"_qs)).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"окна.json"_qs, u"окна.pages.json"_qs, u"окна.txt"_qs}));
}

void BatchTest::pagesLeftOutAndAllPages()
{
    // /p/two is a marketplace by nekonkurenty.txt: the brief's figures come from /p/one alone
    // (37 characters: the size 500), and its data says which page was left out and why.
    writeBytes(work(u"nekonkurenty.txt"_qs),
               "\xEF\xBB\xBF" + (m_server.base() + u"/p/two\tмаркетплейс\r\n"_qs).toUtf8());
    writeList(u"окна"_qs);
    QCOMPARE(runBatch({u"--batch"_qs, u"list.txt"_qs}).exitCode, 0);
    QJsonObject data = QJsonDocument::fromJson(readBytes(program(u"tz/окна.json"_qs))).object();
    const QString base = m_server.base();
    // Each page is listed once, at its first place in the results, although /p/one was found
    // twice. The reason is the text after the tab in nekonkurenty.txt; for a page that is used it
    // is empty.
    QCOMPARE(data.value(u"pages"_qs).toArray(), (QJsonArray{QJsonObject{{u"address"_qs, base + u"/p/one"_qs},
                                                                        {u"place"_qs, 1},
                                                                        {u"used"_qs, true},
                                                                        {u"reason"_qs, QString()}},
                                                            QJsonObject{{u"address"_qs, base + u"/p/two"_qs},
                                                                        {u"place"_qs, 2},
                                                                        {u"used"_qs, false},
                                                                        {u"reason"_qs, u"маркетплейс"_qs}}}));
    QString brief = decodeText(readBytes(program(u"tz/окна.txt"_qs)));
    QVERIFY2(brief.contains(u"Конкуренты:\r\n"_qs + base + u"/p/one — 37 знаков без пробелов\r\n\r\n"_qs),
             qPrintable(brief));
    // The file of pages holds only those that went into the figures, so the page left out is
    // missing here while the data above still names it.
    QCOMPARE(QJsonDocument::fromJson(readBytes(program(u"tz/окна.pages.json"_qs)))
                 .object()
                 .value(u"pages"_qs)
                 .toArray()
                 .size(),
             1);

    // --all-pages: every page read counts.
    QCOMPARE(runBatch({u"--force"_qs, u"--all-pages"_qs, u"--batch"_qs, u"list.txt"_qs}).exitCode, 0);
    data = QJsonDocument::fromJson(readBytes(program(u"tz/окна.json"_qs))).object();
    // With --all-pages the list of non-competitors is still in the folder but no longer takes a
    // page out, so the second page's 32 characters are back in the brief.
    QCOMPARE(data.value(u"pages"_qs).toArray().at(1).toObject().value(u"used"_qs).toBool(), true);
    brief = decodeText(readBytes(program(u"tz/окна.txt"_qs)));
    QVERIFY2(brief.contains(base + u"/p/two — 32 знаков без пробелов"_qs), qPrintable(brief));
    // The option means nothing without --batch, so it is refused as wrong usage.
    QCOMPARE(runBatch({u"--all-pages"_qs}).exitCode, 2);
}

void BatchTest::termsOfThePagesOnRequest()
{
    // On both pages of "окна" and in their headings, not in the word list: "цена" (Цены, Цена
    // in 37 characters; цены in 32). The JSON lists it; --terms 1 adds it to the word list.
    writeList(u"окна"_qs);
    QCOMPARE(runBatch({u"--batch"_qs, u"list.txt"_qs}).exitCode, 0);
    QJsonObject data = QJsonDocument::fromJson(readBytes(program(u"tz/окна.json"_qs))).object();
    // Per 1000 characters, 2 uses in 37 give 54.05 and 1 in 32 gives 31.25; their mean is 42.65,
    // written as 42.7. At the suggested size of 500 that makes 21.3, so 21 is recommended. The
    // range from 14 to 28 reaches a third of 21 to either side. The term is in one heading of each
    // page and in neither title.
    QCOMPARE(data.value(u"terms"_qs).toArray(), (QJsonArray{QJsonObject{{u"term"_qs, u"цена"_qs},
                                                                        {u"pages"_qs, 2},
                                                                        {u"headings"_qs, 2},
                                                                        {u"per1000"_qs, 42.7},
                                                                        {u"recommended"_qs, 21},
                                                                        {u"min"_qs, 14},
                                                                        {u"max"_qs, 28},
                                                                        {u"in_title"_qs, 0},
                                                                        {u"in_h1"_qs, 0}}}));
    // Both titles are the single letter that html() puts there, so their median length is 1.
    QCOMPARE(data.value(u"meta"_qs).toObject().value(u"title"_qs).toObject().value(u"median"_qs).toInt(), 1);

    const Run run = runBatch({u"--force"_qs, u"--terms"_qs, u"1"_qs, u"--batch"_qs, u"list.txt"_qs});
    QCOMPARE(run.exitCode, 0);
    const QString brief = decodeText(readBytes(program(u"tz/окна.txt"_qs)));
    // The term goes to the end of the word list, after the highlighted words, but takes its place
    // by number among the uses: 21 stands between 43 and 14.
    QVERIFY2(brief.contains(u"Слова:\r\nокно\r\nпластиковый\r\nспам\r\nцена\r\n\r\n"_qs), qPrintable(brief));
    QVERIFY2(brief.contains(u"Вхождения:\r\nокно — 43\r\nцена — 21\r\nпластиковый — 14\r\n"_qs), qPrintable(brief));
    data = QJsonDocument::fromJson(readBytes(program(u"tz/окна.json"_qs))).object();
    // The only term has become a word, and it must not be listed in both places.
    QCOMPARE(data.value(u"terms"_qs).toArray(), QJsonArray());
    QCOMPARE(data.value(u"words"_qs).toArray().last().toObject(),
             (QJsonObject{{u"word"_qs, u"цена"_qs}, {u"recommended"_qs, 21}, {u"pages"_qs, 2}}));
}

void BatchTest::planFromThemesOnRequest()
{
    // The headings: "Пластиковые окна" and "Цены" on one page, "Окна" (after the stop
    // phrase) and "цены" on the other. For the query "окна" its word is aside where others
    // remain: "Цены" is a theme of two sites; "Окна" (the query alone) and "Пластиковые
    // окна" ({пластиковый}) of one each, alphabetically.
    writeList(u"окна"_qs);
    QCOMPARE(runBatch({u"--batch"_qs, u"list.txt"_qs}).exitCode, 0);
    const QString base = m_server.base();
    const QJsonObject data = QJsonDocument::fromJson(readBytes(program(u"tz/окна.json"_qs))).object();
    // Without --plan the plan keeps the headings in the order of the pages, each once; the themes
    // are only recorded in the data.
    QCOMPARE(data.value(u"plan"_qs).toArray(), (QJsonArray{u"Пластиковые окна"_qs, u"Цены"_qs, u"Окна"_qs}));
    // Builds the expected JSON of one theme; the pages are given as paths and joined to the
    // server's address as the program reports them.
    const auto theme = [&](const QString &label, int sites, const QList<std::pair<QString, QString>> &headings) {
        QJsonArray list;
        for (const auto &[text, page] : headings)
            list.append(QJsonObject{{u"text"_qs, text}, {u"site"_qs, base + page}});
        return QJsonObject{{u"label"_qs, label}, {u"sites"_qs, sites}, {u"headings"_qs, list}};
    };
    // The theme found on more sites comes first, and those with equal numbers follow by label. Its
    // headings keep the spelling of their own page, so "Цены" and "цены" are both listed under one
    // label.
    QCOMPARE(data.value(u"themes"_qs).toArray(),
             (QJsonArray{theme(u"Цены"_qs, 2, {{u"Цены"_qs, u"/p/one"_qs}, {u"цены"_qs, u"/p/two"_qs}}),
                         theme(u"Окна"_qs, 1, {{u"Окна"_qs, u"/p/two"_qs}}),
                         theme(u"Пластиковые окна"_qs, 1, {{u"Пластиковые окна"_qs, u"/p/one"_qs}})}));
    QCOMPARE(data.value(u"questions"_qs).toArray(), QJsonArray());

    // Only a theme of two sites or more goes into the plan.
    QCOMPARE(runBatch({u"--force"_qs, u"--plan"_qs, u"themes"_qs, u"--batch"_qs, u"list.txt"_qs}).exitCode, 0);
    const QString brief = decodeText(readBytes(program(u"tz/окна.txt"_qs)));
    // "Окна" and "Пластиковые окна" are each on one site and drop out, so a single line is left
    // between the heading and the blank line.
    QVERIFY2(brief.contains(u"План:\r\nЦены\r\n\r\n"_qs), qPrintable(brief));
    QCOMPARE(QJsonDocument::fromJson(readBytes(program(u"tz/окна.json"_qs))).object().value(u"plan"_qs).toArray(),
             (QJsonArray{u"Цены"_qs}));
}

// Rows for the command line alone: none of them gives the program a query to work on. The expected
// text is only the beginning of the output, so whatever follows the first words may change.
void BatchTest::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // the start of standard output, or of standard error on status 2
    QTest::newRow("version") << QStringList{u"--version"_qs} << 0 << u"lorvane 1.0"_qs;
    QTest::newRow("help") << QStringList{u"--help"_qs} << 0 << u"Usage: "_qs;
    // %1 is filled in by usage() with the full path, although the argument is only a name: the
    // program reports where it really looked.
    QTest::newRow("unreadable list") << QStringList{u"--batch"_qs, u"missing.txt"_qs} << 2
                                     << u"lorvane: Cannot open file \"%1\". No such file or directory"_qs;
    QTest::newRow("a folder as the list")
        << QStringList{u"--batch"_qs, u"."_qs} << 2 << u"lorvane: Cannot open file"_qs;
    QTest::newRow("no list") << QStringList{u"--batch"_qs} << 2 << u"lorvane: Missing value after '--batch'."_qs;
    QTest::newRow("pause not a number") << QStringList{u"--batch"_qs, u"list.txt"_qs, u"--pause"_qs, u"soon"_qs} << 2
                                        << u"lorvane: --pause: нужно число секунд"_qs;
    QTest::newRow("unknown option") << QStringList{u"--batch"_qs, u"list.txt"_qs, u"--fast"_qs} << 2
                                    << u"lorvane: Unknown option 'fast'."_qs;
    QTest::newRow("--force without a list") << QStringList{u"--force"_qs} << 2 << u"lorvane: нужен --batch FILE"_qs;
    QTest::newRow("terms not a number") << QStringList{u"--batch"_qs, u"list.txt"_qs, u"--terms"_qs, u"all"_qs} << 2
                                        << u"lorvane: --terms: нужно целое число от 0, а не «all»"_qs;
    QTest::newRow("terms below 0") << QStringList{u"--batch"_qs, u"list.txt"_qs, u"--terms"_qs, u"-1"_qs} << 2
                                   << u"lorvane: --terms: нужно целое число от 0"_qs;
    QTest::newRow("terms without a list")
        << QStringList{u"--terms"_qs, u"3"_qs} << 2 << u"lorvane: --terms — для --batch FILE"_qs;
    QTest::newRow("a plan of another kind") << QStringList{u"--batch"_qs, u"list.txt"_qs, u"--plan"_qs, u"all"_qs} << 2
                                            << u"lorvane: --plan: themes, а не «all»"_qs;
    QTest::newRow("a plan without a list")
        << QStringList{u"--plan"_qs, u"themes"_qs} << 2 << u"lorvane: --plan — для --batch FILE"_qs;
    // A list without queries is not an error; the run ends at once with its totals at zero and
    // status 0.
    QTest::newRow("empty list") << QStringList{u"--batch"_qs, u"list.txt"_qs} << 0
                                << u"Готово: 0, пропущено: 0, ошибок: 0"_qs;
}

void BatchTest::usage()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    // list.txt exists for every row and holds nothing but the UTF-8 mark. A row that expects
    // status 2 with this list therefore gets it from the option being tested and not from a
    // missing file.
    writeList(QString());
    const Run run = runBatch(args);
    QCOMPARE(run.exitCode, exitCode);
    // With status 2 the message belongs on standard error, otherwise the text is on standard
    // output. Taking just one of them also checks that the program wrote to the right one.
    const QString shown = exitCode == 2 ? run.err : run.out.join(u'\n');
    const QString wanted = output.contains(u"%1"_qs) ? output.arg(work(u"missing.txt"_qs)) : output;
    QVERIFY2(shown.startsWith(wanted), qPrintable(shown));
    // Neither wrong usage nor an empty list may send anything.
    QVERIFY(m_server.requests.isEmpty());
}

QTEST_GUILESS_MAIN(BatchTest)
#include "tst_batch.moc"
