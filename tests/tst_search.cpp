// One search in each way against the local HTTPS server: the refusals told
// apart, quotas waited out, the Search API's errors in its own words.
#include "blocking/blocking.h"
#include "error.h"
#include "httpsserver.h"
#include "query/harvest.h"
#include "query/searchjob.h"
#include "testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

namespace {

// The text goes into the XML as it stands, with nothing escaped, so callers pass only text free of
// markup characters.
QByteArray xmlError(int code, const QByteArray &text)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><yandexsearch><response><error code=\"" + QByteArray::number(code)
           + "\">" + text + "</error></response></yandexsearch>";
}

// A good answer in its smallest form: one group with one document and no error element. The retry
// rows end on it, and its text is compared with what the job keeps.
const QByteArray results = "<?xml version=\"1.0\" encoding=\"utf-8\"?><yandexsearch><response><results><grouping>"
                           "<group><doc><url>https://a.example/</url></doc></group>"
                           "</grouping></results></response></yandexsearch>";

// Packs XML the way the Search API sends it: base64 under rawData in a JSON object. The status
// stays the default one, so an error put in here reaches the job inside a successful HTTP answer.
HttpsServer::Answer apiAnswer(const QByteArray &xml)
{
    // Base64 is plain ASCII, so fromLatin1 loses nothing, whatever encoding the XML has.
    return {QJsonDocument(QJsonObject{{u"rawData"_qs, QString::fromLatin1(xml.toBase64())}}).toJson(),
            "application/json"};
}

} // namespace

class SearchTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void serviceErrorsToldApart_data();
    void serviceErrorsToldApart();
    void quotaRetriesAndTheirWaits_data();
    void quotaRetriesAndTheirWaits();
    void refusedKeyNamesTheSetting_data();
    void refusedKeyNamesTheSetting();
    void answerWithoutRawDataFails();
    void plainHttpResellerRefused();
    void quotaWaitFollowsTheAnswer_data();
    void quotaWaitFollowsTheAnswer();

private:
    // Runs one search through the Search API at the local server.
    SearchJob *search(const SearchRequest &way = {.query = u"окна"_qs, .viaSearchApi = true});

    // When the test object goes, these are destroyed last to first: the job, then its server, then
    // the folders with the settings. init() replaces only the first two; the job stays until a
    // test makes another.
    std::unique_ptr<TempFolders> m_dirs;
    std::unique_ptr<HttpsServer> m_server;
    std::unique_ptr<SearchJob> m_job;
};

// Runs before each test and each data row, so request counts start from zero. The folders and the
// server come first, because the settings are written into the one and name the address of the
// other.
void SearchTest::init()
{
    m_dirs = std::make_unique<TempFolders>();
    m_server = std::make_unique<HttpsServer>();
    // retry_s has to stay ahead of the first section header, or it would become a key of
    // [searchapi]. A hundredth of a second keeps the rows that wait out a quota quick.
    m_server->writeServices(m_dirs->program(), "retry_s=0.01\r\n[searchapi]\r\napi_base=" + m_server->base().toUtf8()
                                                   + "/\r\nfolder_id=b1gfolder\r\napi_key=secret-key\r\n"
                                                     "[search]\r\nxmlproxy_endpoint="
                                                   + m_server->base().toUtf8()
                                                   + "/search/xml\r\nxmlproxy_user=me\r\nxmlproxy_key=k\r\n");
}

// Returns once the job has ended, so its result can be read at once. The job belongs to m_job: the
// pointer holds until the next search replaces it.
SearchJob *SearchTest::search(const SearchRequest &way)
{
    m_job = std::make_unique<SearchJob>(way, serviceSettings());
    m_job->start();
    waitFor(*m_job);
    return m_job.get();
}

// Three outcomes by code: 15 throws nothing, 32, 42 and 31 throw a refusal, 100 a plain error.
// Only the refusals add something after the service's own words: what the code means, or which
// setting to look at.
void SearchTest::serviceErrorsToldApart_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("kind"); // "none", "refusal" (the run stops) or "error" (this query fails)
    QTest::addColumn<QString>("message");
    QTest::newRow("no results") << 15 << u"none"_qs << QString();
    QTest::newRow("daily limit") << 32 << u"refusal"_qs
                                 << u"служба поиска ответила: текст (код 32: дневной лимит запросов исчерпан)"_qs;
    QTest::newRow("wrong key") << 42 << u"refusal"_qs
                               << u"служба поиска ответила: текст (код 42); проверьте [searchapi] api_key в "
                                  "services.ini"_qs;
    QTest::newRow("folder unknown") << 31 << u"refusal"_qs
                                    << u"служба поиска ответила: текст (код 31); проверьте [searchapi] folder_id в "
                                       "services.ini"_qs;
    QTest::newRow("looks automatic") << 100 << u"error"_qs << u"служба поиска ответила: текст"_qs;
}

void SearchTest::serviceErrorsToldApart()
{
    QFETCH(int, code);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    const SearchRequest way{.query = u"окна"_qs, .viaSearchApi = true};
    // The XML is first brought into the form a finished job keeps its answer in, the same one
    // quotaRetriesAndTheirWaits compares with.
    const QByteArray answer = searchAnswerFile(QString::fromUtf8(xmlError(code, "текст")));
    QString found = u"none"_qs, told;
    // ServiceRefusal has to be caught ahead of Error: a handler for a base class takes derived
    // exceptions too, and a refusal would then be told as "error".
    try {
        refuseServiceError(answer, way);
    } catch (const ServiceRefusal &refusal) {
        found = u"refusal"_qs;
        told = refusal.message();
    } catch (const Error &error) {
        found = u"error"_qs;
        told = error.message();
    }
    QCOMPARE(found, kind);
    QCOMPARE(told, message);
    // Holds for code 15 as well: nothing is thrown for it, yet the error element is still found in
    // the answer.
    QCOMPARE(searchServiceError(answer)->code, code);
}

// A quota shows itself as HTTP status 429 or 503, or as code 55 within a successful answer. Status
// 500 is none of these and ends the search at the first try.
void SearchTest::quotaRetriesAndTheirWaits_data()
{
    QTest::addColumn<QList<HttpsServer::Answer>>("turns");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("succeeds");
    const QByteArray busy = R"({"code": 8, "message": "Too many requests"})";
    const HttpsServer::Answer tooMany{busy, "application/json", 429, "Too Many Requests"};
    const HttpsServer::Answer unavailable{busy, "application/json", 503, "Service Unavailable"};
    QTest::newRow("answer at once") << QList{apiAnswer(results)} << 1 << true;
    QTest::newRow("429 twice, then the answer") << QList{tooMany, tooMany, apiAnswer(results)} << 3 << true;
    QTest::newRow("code 55, then the answer")
        << QList{apiAnswer(xmlError(55, "Too many requests per second")), apiAnswer(results)} << 2 << true;
    // One answer has to serve all five tries, so the server goes on giving the last of its turns.
    QTest::newRow("503 every time: five tries") << QList{unavailable} << 5 << false;
    QTest::newRow("500 is not a quota") << QList{HttpsServer::Answer{"oops", "text/plain", 500, "Internal"}} << 1
                                        << false;
}

void SearchTest::quotaRetriesAndTheirWaits()
{
    QFETCH(QList<HttpsServer::Answer>, turns);
    QFETCH(int, requests);
    QFETCH(bool, succeeds);
    m_server->answerInTurn("/v2/web/search", turns);
    m_job = std::make_unique<SearchJob>(SearchRequest{.query = u"окна"_qs, .viaSearchApi = true}, serviceSettings());
    // Connected before start(), so that no wait goes uncounted.
    QSignalSpy waits(m_job.get(), &SearchJob::waiting);
    m_job->start();
    waitFor(*m_job);
    QCOMPARE(m_job->succeeded(), succeeds);
    QCOMPARE(m_server->requestsTo("/v2/web/search").size(), requests);
    QCOMPARE(m_job->tries(), requests);
    // A wait lies between two tries and none follows the last: five tries make four waits, a
    // single try makes none.
    QCOMPARE(waits.size(), requests - 1);
    if (succeeds)
        QCOMPARE(m_job->answerFile(), searchAnswerFile(QString::fromUtf8(results)));
}

void SearchTest::refusedKeyNamesTheSetting_data()
{
    QTest::addColumn<bool>("searchApi");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("Search API, 401")
        << true << 401
        << u"HTTP/1.1 401 Unauthorized: Unknown api key; проверьте [searchapi] api_key и folder_id в services.ini "
           "(ключу нужна роль search-api.webSearch.user)"_qs;
    QTest::newRow("Search API, 403")
        << true << 403
        << u"HTTP/1.1 403 Forbidden: Unknown api key; проверьте [searchapi] api_key и folder_id в services.ini "
           "(ключу нужна роль search-api.webSearch.user)"_qs;
    QTest::newRow("reseller, 403") << false << 403
                                   << u"HTTP/1.1 403 Forbidden: Unknown api key; проверьте [search] xmlproxy_user и "
                                      "xmlproxy_key в services.ini"_qs;
}

// viaXmlProxy is set in every row, so the rows with searchApi also show that the Search API is
// taken when both ways are on.
void SearchTest::refusedKeyNamesTheSetting()
{
    QFETCH(bool, searchApi);
    QFETCH(int, status);
    QFETCH(QString, message);
    const QByteArray reason = status == 401 ? "Unauthorized" : "Forbidden";
    const HttpsServer::Answer refused{R"({"code": 16, "message": "Unknown api key"})", "application/json", status,
                                      reason};
    // Both addresses refuse alike, so only the setting named in the message tells which way was
    // taken. The single request counted below also rules out a second attempt by the other way.
    m_server->answer("/v2/web/search", refused);
    m_server->answer("/search/xml", refused);
    SearchJob *job = search({.query = u"окна"_qs, .viaXmlProxy = true, .viaSearchApi = searchApi});
    QVERIFY(!job->succeeded());
    QCOMPARE(job->error(), message);
    QVERIFY(job->exception());
    // The job keeps the exception with its type, so a caller can rethrow it and still tell a
    // refusal from a failed query.
    QVERIFY_THROWS_EXCEPTION(ServiceRefusal, std::rethrow_exception(job->exception()));
    QCOMPARE(m_server->requests.size(), 1); // a refusal is not tried again
    QVERIFY(!job->error().contains(u"secret-key"_qs));
}

void SearchTest::answerWithoutRawDataFails()
{
    // Well-formed JSON with a good status but no results in it must be a failure, not an empty
    // list.
    m_server->answer("/v2/web/search", {R"({"page": "0"})", "application/json"});
    SearchJob *job = search();
    QVERIFY(!job->succeeded());
    QCOMPARE(job->error(), u"Yandex Search API ответил без результатов поиска (нет rawData)"_qs);
}

// Needs no server: the address is judged while the request is built, before anything is sent.
void SearchTest::plainHttpResellerRefused()
{
    const ServiceSettings services(IniText::fromBytes("[search]\r\nxmlproxy_endpoint=http://xmlriver.example/search/"
                                                      "xml\r\nxmlproxy_user=u\r\nxmlproxy_key=k\r\n"),
                                   QString());
    const QString error = errorOf([&] { (void)searchHttpRequest({.query = u"окна"_qs}, services); });
    QCOMPARE(error, u"Адрес XMLProxy ([search] xmlproxy_endpoint в services.ini) должен начинаться с https://: по "
                    "http ключ ушёл бы открытым текстом"_qs);
    // Any https reseller of the classic request is taken as it is.
    const ServiceSettings reseller(
        IniText::fromBytes("[search]\r\nxmlproxy_endpoint=https://xmlriver.example/search_yandex/xml\r\n"
                           "xmlproxy_user=u\r\nxmlproxy_key=k\r\n"),
        QString());
    QVERIFY(searchHttpRequest({.query = u"окна"_qs}, reseller)
                .url.startsWith(u"https://xmlriver.example/search_yandex/xml?query=%D0%BE%D0%BA%D0%BD%D0%B0&"_qs));
}

// Whole seconds in the answer win over the setting: "3" gives 3000 ms. Otherwise the setting is
// doubled for each retry already made: 2000 ms after two retries becomes 2000 * 2 * 2 = 8000.
void SearchTest::quotaWaitFollowsTheAnswer_data()
{
    QTest::addColumn<QByteArray>("retryAfter");
    QTest::addColumn<int>("retriesBefore");
    QTest::addColumn<int>("ms");
    QTest::newRow("the answer's seconds") << QByteArray("3") << 0 << 3000;
    QTest::newRow("none: the setting") << QByteArray() << 0 << 2000;
    QTest::newRow("none, third retry: doubled twice") << QByteArray() << 2 << 8000;
    // A date is not turned into a wait: it counts as no answer, so one earlier retry gives 2000 *
    // 2 = 4000.
    QTest::newRow("a date: the setting") << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << 1 << 4000;
}

void SearchTest::quotaWaitFollowsTheAnswer()
{
    QFETCH(QByteArray, retryAfter);
    QFETCH(int, retriesBefore);
    QFETCH(int, ms);
    QCOMPARE(quotaWaitMs(retryAfter, 2000, retriesBefore), ms);
}

// No windows here, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(SearchTest)
#include "tst_search.moc"
