#include "error.h"
#include "httpclient.h"
#include "httpsserver.h"
#include "testsupport.h"

#include <QTcpServer>
#include <QTest>

class HttpTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requestArrivesAsSent();
    void errorStatusGivesStatusLine();
    void redirects();
    void unknownAuthorityFails();
    void refusedConnectionNamesHostOnly();
    void badAddresses_data();
    void badAddresses();
    void declaredCharsetDecodesText();
    void batchLimitsAndOrder();
};

void HttpTest::requestArrivesAsSent()
{
    TempFolders dirs;
    HttpsServer server;
    server.writeServices(dirs.program(), "");
    server.answer("/x", {"<a/>"});
    const HttpAnswer answer = httpGet({server.base() + u"/x?q=%D0%BE+1&key=secret"_qs, "text/xml", "Agent/1.0", true, 15000});
    QCOMPARE(answer.body, QByteArray("<a/>"));
    QCOMPARE(server.requests.size(), 1);
    QCOMPARE(server.requests[0].line, QByteArray("GET /x?q=%D0%BE+1&key=secret HTTP/1.1"));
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
    try {
        httpGet({server.base() + u"/missing?key=secret"_qs, "*/*", "A", true, 0});
        QFAIL("no error");
    } catch (const Error &error) {
        QCOMPARE(error.message(), u"HTTP/1.1 404 Not Found"_qs);
    }
    QVERIFY_THROWS_EXCEPTION(Error, httpGet({server.base() + u"/gone"_qs, "*/*", "A", true, 0}));
}

void HttpTest::redirects()
{
    TempFolders dirs;
    HttpsServer server;
    server.writeServices(dirs.program(), "");
    server.answer("/old", {"", "text/plain", 302, "Found", (server.base() + u"/new"_qs).toUtf8()});
    server.answer("/new", {"moved here"});
    QCOMPARE(httpGet({server.base() + u"/old"_qs, "*/*", "A", true, 0}).body, QByteArray("moved here"));
    try {
        httpGet({server.base() + u"/old"_qs, "*/*", "A", false, 0});
        QFAIL("no error");
    } catch (const Error &error) {
        QCOMPARE(error.message(), u"HTTP/1.1 302 Found"_qs);
    }
}

void HttpTest::unknownAuthorityFails()
{
    TempFolders dirs; // no ca_file: the tests' authority is unknown
    HttpsServer server;
    server.answer("/", {"secret answer"});
    try {
        httpGet({server.base() + u"/search?key=topsecret"_qs, "*/*", "A", true, 0});
        QFAIL("no error");
    } catch (const Error &error) {
        QVERIFY2(error.message().startsWith(u"Ошибка соединения с 127.0.0.1: "_qs), qPrintable(error.message()));
        QVERIFY(!error.message().contains(u"topsecret"_qs));
    }
    QVERIFY(server.requests.isEmpty());
}

void HttpTest::refusedConnectionNamesHostOnly()
{
    TempFolders dirs;
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    try {
        httpGet({u"https://127.0.0.1:%1/search?user=me%40x&key=topsecret"_qs.arg(port), "*/*", "A", true, 0});
        QFAIL("no error");
    } catch (const Error &error) {
        QVERIFY2(error.message().startsWith(u"Ошибка соединения с 127.0.0.1: "_qs), qPrintable(error.message()));
        QVERIFY(!error.message().contains(u"topsecret"_qs));
        QVERIFY(!error.message().contains(u"search"_qs));
    }
}

void HttpTest::badAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("settings default") << u"nety&query=x"_qs;
    QTest::newRow("no host") << u"https:///search"_qs;
    QTest::newRow("other scheme") << u"ftp://example.com/a"_qs;
    QTest::newRow("empty") << QString();
}

void HttpTest::badAddresses()
{
    QFETCH(QString, address);
    TempFolders dirs;
    try {
        httpGet({address, "*/*", "A", true, 0});
        QFAIL("no error");
    } catch (const Error &error) {
        QVERIFY(error.message().startsWith(u"Неверный адрес запроса"_qs));
    }
}

void HttpTest::declaredCharsetDecodesText()
{
    QCOMPARE((HttpAnswer{"\xEE\xEA\xED\xEE", "text/xml; charset=windows-1251"}.text()), u"окно"_qs);
    QCOMPARE((HttpAnswer{u"окно"_qs.toUtf8(), "text/xml; charset=\"UTF-8\""}.text()), u"окно"_qs);
    QCOMPARE((HttpAnswer{u"окно"_qs.toUtf8(), "text/xml"}.text()), u"окно"_qs);
}

void HttpTest::batchLimitsAndOrder()
{
    TempFolders dirs;
    HttpsServer server;
    server.writeServices(dirs.program(), "");
    server.answer("/ok", {"fine", "text/html"});
    server.answer("/hang", {"", "text/html", 0});
    server.answer("/big", {QByteArray(2000, 'x'), "text/html"});
    server.answer("/hop", {"", "text/html", 302, "Found", (server.base() + u"/hop"_qs).toUtf8()});
    server.answer("/file", {"", "text/html", 302, "Found", "file:///etc/passwd"});
    const auto request = [&](const char *path) {
        HttpRequest r{server.base() + QString::fromLatin1(path), "*/*", "A", true, 0, 5, 1000, 1000};
        return r;
    };
    QList<int> progress;
    const std::vector<HttpResult> results = httpGetAll(
        {request("/ok"), request("/hang"), request("/big"), request("/hop"), request("/file"), request("/missing"),
         HttpRequest{u"ftp://x.example/"_qs, "*/*", "A"}},
        4, [&](int finished) { progress << finished; });
    QCOMPARE(results.size(), size_t(7));
    QCOMPARE(results[0].answer->body, QByteArray("fine"));
    QVERIFY2(results[1].error.contains(u"время ожидания истекло"_qs), qPrintable(results[1].error));
    QVERIFY2(results[2].error.contains(u"ответ больше"_qs), qPrintable(results[2].error));
    QVERIFY2(!results[3].answer && !results[3].error.isEmpty(), qPrintable(results[3].error));
    QVERIFY2(!results[4].answer && !results[4].error.isEmpty(), qPrintable(results[4].error)); // file: not followed
    QCOMPARE(results[5].error, u"HTTP/1.1 404 Not Found"_qs);
    QVERIFY(results[6].error.startsWith(u"Неверный адрес запроса"_qs));
    QCOMPARE(progress.size(), 7);
    QCOMPARE(progress.last(), 7);
    // The redirect loop stopped within its 5 hops (Qt sends a request again when the
    // server closed the connection it meant to reuse, so a hop may arrive twice).
    const auto hops = std::count_if(server.requests.cbegin(), server.requests.cend(),
                                    [](const HttpsServer::Request &r) { return r.target() == "/hop"; });
    QVERIFY2(hops <= 2 * 6, qPrintable(QString::number(hops)));
}

QTEST_GUILESS_MAIN(HttpTest)
#include "tst_http.moc"
