#include "blocking/blocking.h"
#include "error.h"
#include "httpsserver.h"
#include "settings/services.h"
#include "stopping.h"
#include "testsupport.h"
#include "web/httpclient.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

class HttpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt keeps a connection by host and port, with the authorities it was made with; a
    // later case's server may get an earlier one's port, so none is carried over.
    void init() { closeIdleConnections(); }
    void requestArrivesAsSent();
    void errorStatusGivesStatusLine();
    void redirects();
    void redirectsThatWouldLeakRefused_data();
    void redirectsThatWouldLeakRefused();
    void unknownAuthorityFails();
    void refusedConnectionNamesHostOnly();
    void badAddresses_data();
    void badAddresses();
    void addressesTakenAsABrowserTakesThem();
    void declaredCharsetDecodesText();
    void batchLimitsAndOrder();
    void batchAsAJob();
};

void HttpTest::requestArrivesAsSent()
{
    // Declared before the server, so the folders are destroyed after it.
    TempFolders dirs;
    HttpsServer server;
    server.writeServices(dirs.program(), "");
    server.answer("/x", {"<a/>"});
    // After the address come the Accept value, the User-Agent and whether redirects are followed.
    const HttpAnswer answer =
        httpGet({server.base() + u"/x?q=%D0%BE+1&key=secret"_qs, "text/xml", "Agent/1.0", true, 15000},
                serviceSettings().network());
    QCOMPARE(answer.body, QByteArray("<a/>"));
    // The query must arrive byte for byte: %D0%BE is not decoded and the plus becomes neither %20
    // nor %2B.
    QCOMPARE(server.distinctLines(), QList<QByteArray>{"GET /x?q=%D0%BE+1&key=secret HTTP/1.1"});
    QCOMPARE(server.requests[0].header("Accept"), QByteArray("text/xml"));
    QCOMPARE(server.requests[0].header("User-Agent"), QByteArray("Agent/1.0"));
    QCOMPARE(server.requests[0].header("Host"), server.base().mid(8).toUtf8());
}

void HttpTest::errorStatusGivesStatusLine()
{
    TempFolders dirs;
    HttpsServer server;
    server.writeServices(dirs.program(), "");
    server.answer("/gone", {"", "text/plain", 410, "Gone"});
    // /missing has no answer set, so the server replies 404. The status line must be the whole
    // error text, which also keeps the key out of it.
    const QString error = errorOf([&] {
        httpGet({server.base() + u"/missing?key=secret"_qs, "*/*", "A", true, 0}, serviceSettings().network());
    });
    QCOMPARE(error, u"HTTP/1.1 404 Not Found"_qs);
    QVERIFY_THROWS_EXCEPTION(Error,
                             httpGet({server.base() + u"/gone"_qs, "*/*", "A", true, 0}, serviceSettings().network()));
}

void HttpTest::redirects()
{
    TempFolders dirs;
    HttpsServer server;
    server.writeServices(dirs.program(), "");
    // A chain of every redirect status, absolute and relative, on a server that
    // closes each connection after its answer.
    server.answer("/old", {"", "text/plain", 301, "Moved Permanently", (server.base() + u"/a"_qs).toUtf8()});
    // The target has a query but the answer below is set for /b alone: answers are found by path.
    server.answer("/a", {"", "text/plain", 302, "Found", "/b?x=1"});
    // A relative target replaces the last segment of /b?x=1 and drops its query, giving /c.
    server.answer("/b", {"", "text/plain", 303, "See Other", "c"});
    server.answer("/c", {"", "text/plain", 307, "Temporary Redirect", (server.base() + u"/d"_qs).toUtf8()});
    server.answer("/d", {"", "text/plain", 308, "Permanent Redirect", "/new"});
    server.answer("/new", {"moved here"});
    QCOMPARE(httpGet({server.base() + u"/old"_qs, "text/x", "Agent/2", true, 0}, serviceSettings().network()).body,
             QByteArray("moved here"));
    QStringList lines;
    // Each hop is a request of its own, so both headers are checked on all of them, not just on
    // the first.
    for (const HttpsServer::Request &request : std::as_const(server.requests)) {
        lines << QString::fromLatin1(request.line);
        QCOMPARE(request.header("Accept"), QByteArray("text/x"));
        QCOMPARE(request.header("User-Agent"), QByteArray("Agent/2"));
    }
    QCOMPARE(lines, QStringList({u"GET /old HTTP/1.1"_qs, u"GET /a HTTP/1.1"_qs, u"GET /b?x=1 HTTP/1.1"_qs,
                                 u"GET /c HTTP/1.1"_qs, u"GET /d HTTP/1.1"_qs, u"GET /new HTTP/1.1"_qs}));
    // With following switched off the 302 is treated like any error status, although it names a
    // target.
    const QString error = errorOf([&] {
        httpGet({server.base() + u"/a"_qs, "*/*", "A", false, 0}, serviceSettings().network());
    });
    QCOMPARE(error, u"HTTP/1.1 302 Found"_qs);
}

void HttpTest::redirectsThatWouldLeakRefused_data()
{
    QTest::addColumn<QString>("target"); // "http", "other server"
    QTest::addColumn<bool>("carriesKey");
    QTest::addColumn<QString>("error"); // empty: followed
    QTest::newRow("https to http") << u"http"_qs << false << u"переадресация с https на http отклонена"_qs;
    QTest::newRow("a key to another server")
        << u"other server"_qs << true << u"переадресация на другой сервер отклонена: запрос несёт ключ"_qs;
    QTest::newRow("a page to another server") << u"other server"_qs << false << QString();
}

void HttpTest::redirectsThatWouldLeakRefused()
{
    QFETCH(QString, target);
    QFETCH(bool, carriesKey);
    QFETCH(QString, error);
    TempFolders dirs;
    HttpsServer server, other;
    server.writeServices(dirs.program(), "");
    other.answer("/", {"elsewhere"});
    const QByteArray location = target == u"http" ? "http://" + server.base().mid(8).toUtf8() + "/plain"
                                                  : other.base().toUtf8() + "/got?key=secret";
    server.answer("/search", {"", "text/plain", 302, "Found", location});
    HttpRequest request{.url = server.base() + u"/search?key=secret"_qs};
    request.carriesKey = carriesKey;
    const QString got = errorOf([&] { httpGet(request, serviceSettings().network()); });
    QCOMPARE(got, error.isEmpty() ? u"(no error)"_qs : u"Ошибка соединения с 127.0.0.1: "_qs + error);
    QCOMPARE(other.requests.size(), error.isEmpty() ? 1 : 0);
}

void HttpTest::unknownAuthorityFails()
{
    TempFolders dirs; // no ca_file: the tests' authority is unknown
    HttpsServer server;
    server.answer("/", {"secret answer"});
    const QString error = errorOf([&] {
        httpGet({server.base() + u"/search?key=topsecret"_qs, "*/*", "A", true, 0}, serviceSettings().network());
    });
    // The colon and blank right after the host show that the port is left out too.
    QVERIFY2(error.startsWith(u"Ошибка соединения с 127.0.0.1: "_qs), qPrintable(error));
    QVERIFY(!error.contains(u"topsecret"_qs));
    // The handshake fails before any HTTP is sent, so the key in the address does not reach the
    // server.
    QVERIFY(server.requests.isEmpty());
}

void HttpTest::refusedConnectionNamesHostOnly()
{
    TempFolders dirs;
    // Listening on port 0 takes a free port from the system; closing it again leaves a port that
    // refuses connections. The number is read before close(), as serverPort() gives 0 afterwards.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    // arg() fills the lowest-numbered marker, %1, so %40, which looks like a marker too, stays in
    // the address.
    const QString address = u"https://127.0.0.1:%1/search?user=me%40x&key=topsecret"_qs.arg(port);
    const QString error = errorOf([&] { httpGet({address, "*/*", "A", true, 0}, serviceSettings().network()); });
    QVERIFY2(error.startsWith(u"Ошибка соединения с 127.0.0.1: "_qs), qPrintable(error));
    QVERIFY(!error.contains(u"topsecret"_qs));
    QVERIFY(!error.contains(u"search"_qs));
}

void HttpTest::badAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("settings default") << u"nety&query=x"_qs;
    QTest::newRow("no host") << u"https:///search"_qs;
    QTest::newRow("other scheme") << u"ftp://example.com/a"_qs;
    QTest::newRow("empty") << QString();
}

// No server is started: these must fail as bad addresses, not as failed connections.
void HttpTest::badAddresses()
{
    QFETCH(QString, address);
    TempFolders dirs;
    const QString error = errorOf([&] { httpGet({address, "*/*", "A", true, 0}, serviceSettings().network()); });
    QVERIFY(error.startsWith(u"Неверный адрес запроса"_qs));
}

void HttpTest::addressesTakenAsABrowserTakesThem()
{
    TempFolders dirs;
    HttpsServer server;
    server.writeServices(dirs.program(), "");
    // The answer is set under the encoded path, the form in which the request line carries it.
    server.answer("/p%20a%7Cb%7Bc%7D%5E", {"fine", "text/html"});
    const HttpAnswer answer =
        httpGet({server.base() + u"/p a|b{c}^?q=1 2"_qs, "*/*", "A", true, 0}, serviceSettings().network());
    QCOMPARE(answer.body, QByteArray("fine"));
    // Characters not allowed in an address are percent-encoded, and a blank in the query becomes
    // %20, not a plus.
    QCOMPARE(server.distinctLines(), QList<QByteArray>{"GET /p%20a%7Cb%7Bc%7D%5E?q=1%202 HTTP/1.1"});
    // Still not an address: a failure with its reason, never the address itself.
    const QString error = errorOf([&] {
        // A blank in the host cannot be encoded away as one in the path can.
        httpGet({u"https://exa mple.example/?key=topsecret"_qs, "*/*", "A", true, 0}, serviceSettings().network());
    });
    QVERIFY2(error.startsWith(u"Неверный адрес запроса: Invalid hostname"_qs), qPrintable(error));
    QVERIFY(!error.contains(u"topsecret"_qs));
}

void HttpTest::declaredCharsetDecodesText()
{
    // These bytes are not valid UTF-8, so only the declared charset can give the word.
    QCOMPARE((HttpAnswer{"\xEE\xEA\xED\xEE", "text/xml; charset=windows-1251", QString()}.text()), u"окно"_qs);
    QCOMPARE((HttpAnswer{u"окно"_qs.toUtf8(), "text/xml; charset=\"UTF-8\"", QString()}.text()), u"окно"_qs);
    // Without a charset the text is read as UTF-8.
    QCOMPARE((HttpAnswer{u"окно"_qs.toUtf8(), "text/xml", QString()}.text()), u"окно"_qs);
}

void HttpTest::batchLimitsAndOrder()
{
    TempFolders dirs;
    HttpsServer server;
    server.writeServices(dirs.program(), "");
    server.answer("/ok", {"fine", "text/html"});
    // Status 0 stands for an answer that does not come, so this request ends by its time limit.
    server.answer("/hang", {"", "text/html", 0});
    server.answer("/big", {QByteArray(2000, 'x'), "text/html"});
    for (int hop = 1; hop <= 8; ++hop) // each hop sends on to the next one
        server.answer("/hop/" + QByteArray::number(hop),
                      {"", "text/html", 302, "Found", (server.base() + u"/hop/%1"_qs.arg(hop + 1)).toUtf8()});
    server.answer("/file", {"", "text/html", 302, "Found", "file:///etc/passwd"});
    const auto request = [&](const char *path) {
        // Up to 5 redirects, with time and size limits of 1000 each; the 2000 bytes of /big are
        // over.
        HttpRequest r{server.base() + QString::fromLatin1(path), "*/*", "A", true, 0, 5, 1000, 1000};
        return r;
    };
    QList<int> progress;
    // At most 4 requests run at once. Results keep the order of the requests, whichever finishes
    // first, so the checks below go by index.
    const std::vector<HttpResult> results =
        httpGetAll({request("/ok"), request("/hang"), request("/big"), request("/hop/1"), request("/file"),
                    request("/missing"), HttpRequest{u"ftp://x.example/"_qs, "*/*", "A"}},
                   serviceSettings().network(), 4, [&](int finished) { progress << finished; });
    QCOMPARE(results.size(), size_t(7));
    QCOMPARE(results[0].answer->body, QByteArray("fine"));
    QVERIFY2(results[1].error.contains(u"время ожидания истекло"_qs), qPrintable(results[1].error));
    QVERIFY2(results[2].error.contains(u"ответ больше"_qs), qPrintable(results[2].error));
    QVERIFY2(results[3].error.contains(u"слишком много переадресаций"_qs), qPrintable(results[3].error));
    QVERIFY2(!results[4].answer && !results[4].error.isEmpty(), qPrintable(results[4].error)); // file: not followed
    QCOMPARE(results[5].error, u"HTTP/1.1 404 Not Found"_qs);
    QVERIFY(results[6].error.startsWith(u"Неверный адрес запроса"_qs));
    // Progress is reported once per request, failed ones included.
    QCOMPARE(progress.size(), 7);
    QCOMPARE(progress.last(), 7);
    // The redirect chain went its 5 hops and no further. Paths are counted, not requests:
    // Qt may send a request again on a fresh connection after the server closed one.
    const auto reached = [&](const char *path) {
        return std::any_of(server.requests.cbegin(), server.requests.cend(),
                           [path](const HttpsServer::Request &r) { return r.target() == path; });
    };
    // /hop/1 plus 5 redirects ends at /hop/6; its own redirect would be the sixth and is not
    // followed.
    QVERIFY(reached("/hop/6"));
    QVERIFY(!reached("/hop/7"));
}

void HttpTest::batchAsAJob()
{
    TempFolders dirs;
    HttpsServer server;
    server.writeServices(dirs.program(), "");
    server.answer("/fast", {"fast"});
    server.answer("/never", {"", "text/plain", 0});
    // With a limit of 1 the requests go strictly one after another, so /never holds back /later.
    HttpBatch batch({{server.base() + u"/fast"_qs}, {server.base() + u"/never"_qs}, {server.base() + u"/later"_qs}},
                    serviceSettings().network(), 1);
    QStringList heard;
    connect(&batch, &Job::progress, this, [&](int done, int total) { heard << u"%1/%2"_qs.arg(done).arg(total); });
    connect(&batch, &Job::failed, this, [&](const QString &message) { heard << message; });
    connect(&batch, &Job::finished, this, [&] { heard << u"finished"_qs; });
    batch.start();
    QVERIFY(batch.isRunning()); // start() returns at once
    QTRY_COMPARE(heard, QStringList{u"1/3"_qs});
    // Waiting until /never has reached the server makes the stop hit a request in flight.
    QTRY_COMPARE(server.distinctLines().size(), 2); // the second is in flight, the third waits its turn
    QElapsedTimer timer;
    timer.start();
    Stopping::instance().request(); // "Стоп", as the windows' button gives it
    QVERIFY(timer.elapsed() < 1000);
    // The instance is shared by the whole process, so the stop is taken back here.
    Stopping::instance().clear();
    // No event loop runs after request(), so all signals came from inside it. The stopped second
    // request still counts as done, the third reports no progress, and failed comes in place of
    // finished.
    QCOMPARE(heard.join(u" | "), u"1/3 | 2/3 | Остановлено"_qs);
    QVERIFY(!batch.isRunning() && !batch.succeeded());
    const std::vector<HttpResult> results = batch.results();
    QCOMPARE(results[0].answer->body, QByteArray("fast"));
    QCOMPARE(results[1].error, u"Остановлено"_qs);
    QCOMPARE(results[2].error, u"Остановлено"_qs); // never begun
    QCOMPARE(server.distinctLines(), (QList<QByteArray>{"GET /fast HTTP/1.1", "GET /never HTTP/1.1"}));
}

QTEST_GUILESS_MAIN(HttpTest)
#include "tst_http.moc"
