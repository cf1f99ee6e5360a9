#include "blocking/blocking.h"
#include "downloadfixture.h"
#include "query/harvest.h"
#include "seams/dialogs.h"
#include "testwindows.h"
#include "web/httpclient.h"
#include "windows/createforms.h"
#include "windows/memolines.h"

#include <QElapsedTimer>
#include <QTest>

namespace {

// Far more than any of these exchanges may take: a guard against hanging, not a speed goal.
constexpr qint64 hangGuardMs = 30000;

// Each of the nine levels names the one below ten times: e1 is 10 copies of e0, e2 is 100, and e9
// would expand to 10^9 copies from a document of a few lines.
QByteArray entityBomb()
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE y [\n<!ENTITY e0 \"lollollollollollollollollollol\">\n";
    for (int i = 1; i <= 9; ++i) {
        xml += "<!ENTITY e" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j)
            xml += "&e" + QByteArray::number(i - 1) + ";";
        xml += "\">\n";
    }
    return xml + "]>\n<yandexsearch><url>&e9;</url><hlword>&e9;</hlword></yandexsearch>\n";
}

// What "Скачать" must leave as it was when its search answer is refused.
struct Workspace {
    // Plain values, copied when read, so a snapshot does not change along with the widgets.
    QString words, headings;
    QStringList sources;
    QByteArray answerFile;

    static Workspace read(const DownloadFixture &f)
    {
        // The leading :: reaches the free function, which the member of the same name would
        // otherwise hide.
        return {mainUi().Memo2->toPlainText(), headingsUi().Memo1->toPlainText(), ::sources(),
                readBytes(f.dirs.work(u"yandex2.xml"_qs))};
    }
    bool operator==(const Workspace &) const = default;
};

} // namespace

// Lets the answer type travel in a test data column. It must stand at global scope, outside the
// namespace above and before the first use.
Q_DECLARE_METATYPE(HttpsServer::Answer)

class HostileTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void searchAnswersThatAreRefused_data();
    void searchAnswersThatAreRefused();
    void entityBombIsRefused();
    void tricklingTableEndsImport();
    void certificateForAnotherHost();
    void compressionBombIsBounded();
};

void HostileTest::searchAnswersThatAreRefused_data()
{
    QTest::addColumn<HttpsServer::Answer>("answer");
    QTest::addColumn<QString>("message");
    HttpsServer::Answer huge("", "text/xml");
    // 100 MiB are announced while the body is empty, so the announced length alone has to be
    // enough for a refusal.
    huge.declaredLength = 100 * 1024 * 1024;
    QTest::newRow("body above the cap") << huge << u"ответ больше"_qs;
    // The target is the very path that is requested, so following it never ends unless redirects
    // are limited.
    QTest::newRow("redirect loop") << HttpsServer::Answer("", "text/xml", 302, "Found", "/search/xml") << u"Ошибка"_qs;
}

void HostileTest::searchAnswersThatAreRefused()
{
    QFETCH(HttpsServer::Answer, answer);
    QFETCH(QString, message);
    DownloadFixture f;
    // An earlier answer on disk must survive as well; the snapshot includes this file.
    writeBytes(f.dirs.work(u"yandex2.xml"_qs), "previous answer");
    mainUi().Memo2->setPlainText(u"слово\n"_qs);
    headingsUi().Memo1->setPlainText(u"заголовок"_qs);
    headingsUi().ListBox2->addItem(u"https://mine.example/"_qs);
    const Workspace before = Workspace::read(f);
    // The data row holds only a path, because the server's address is known only once the fixture
    // exists. The full address is put together here.
    if (!answer.location.isEmpty())
        answer.location = f.server.base().toUtf8() + answer.location;
    f.server.answer("/search/xml", answer);
    QElapsedTimer timer;
    timer.start();
    download();
    QVERIFY(timer.elapsed() < hangGuardMs);
    // Exactly one dialog: the failure is neither silent nor reported twice.
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY2(Dialogs::shown().first().startsWith(u"message: Ошибка: "_qs) && Dialogs::shown().first().contains(message),
             qPrintable(Dialogs::shown().first()));
    QVERIFY(Workspace::read(f) == before);
}

void HostileTest::entityBombIsRefused()
{
    DownloadFixture f;
    f.server.answer("/search/xml", {entityBomb()});
    mainUi().Memo2->setPlainText(u"слово\n"_qs);
    QElapsedTimer timer;
    timer.start();
    download();
    QVERIFY(timer.elapsed() < hangGuardMs);
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY2(Dialogs::shown().first().startsWith(u"error: Ошибка XML"_qs), qPrintable(Dialogs::shown().first()));
    QCOMPARE(mainUi().Memo2->toPlainText(), u"слово\n"_qs);
    QVERIFY(article().HlWords.isEmpty());
    // Calls the text extraction directly on the same document: even without the window's refusal
    // it may not return a megabyte or more.
    QVERIFY(elementTexts(entityBomb(), u"hlword"_qs).join(QString()).size() < 1024 * 1024);
}

void HostileTest::tricklingTableEndsImport()
{
    DownloadFixture f;
    // The lines go on in the [network] section that holds the tests' authority.
    f.server.writeServices(f.dirs.program(), "timeout_s=2\r\n[keywords]\r\nbukvarix_base=" + f.server.base().toUtf8()
                                                 + "\r\nbukvarix_key=abcd\r\n");
    HttpsServer::Answer slow("k;a;b;c;d\r\nx;1;2;3;4\r\n", "text/csv");
    // The delay of 1000 ms is shorter than the 2 s timeout, so the import must be ended by the
    // time it takes as a whole, not by one long silence.
    slow.trickleMs = 1000;
    f.server.answer("/v1/keywords/", slow);
    importGrid().setCell(0, 1, u"мой ключ"_qs);
    article().import.ImportSource = KeywordSource::Wordstat;
    QElapsedTimer timer;
    timer.start();
    clickAndWait(importUi().Button1);
    QVERIFY(timer.elapsed() < hangGuardMs);
    QCOMPARE(Dialogs::shown(),
             QStringList{u"message: Ошибка: Ошибка соединения с 127.0.0.1: время ожидания истекло (2 с)"_qs});
    // The user's keyword and the import source keep their earlier values, and no table file is
    // left behind.
    QCOMPARE(importGrid().cell(0, 1), u"мой ключ"_qs);
    QCOMPARE(article().import.ImportSource, KeywordSource::Wordstat);
    QVERIFY(!QFile::exists(f.dirs.work(u"buk.csv"_qs)));
}

void HostileTest::certificateForAnotherHost()
{
    TempFolders dirs;
    HttpsServer other(QHostAddress(u"127.0.0.2"_qs)); // the certificate names 127.0.0.1 and localhost only
    other.writeServices(dirs.program(), "");
    other.answer("/", {"answer"});
    // The address carries a key so that the checks below can prove that the error names the host
    // but not the query.
    const QString error = errorOf([&] {
        httpGet({other.base() + u"/search?key=secret"_qs, "*/*", "A"}, serviceSettings().network());
    });
    QVERIFY2(error.startsWith(u"Ошибка соединения с 127.0.0.2: "_qs), qPrintable(error));
    QVERIFY(!error.contains(u"secret"_qs));
    // The connection fails during the handshake, so the request with its key is never sent.
    QVERIFY(other.requests.isEmpty());
}

void HostileTest::compressionBombIsBounded()
{
    TempFolders dirs;
    HttpsServer server;
    server.writeServices(dirs.program(), "");
    // The body is already gzip data and the header says so, which makes the client unpack it.
    server.answer("/bomb", {readBytes(QStringLiteral(TEST_DATA_DIR "/gzip_bomb.gz")),
                            "text/html",
                            200,
                            "OK",
                            {},
                            "Content-Encoding: gzip\r\n"});
    QElapsedTimer timer;
    timer.start();
    // The request ends with a limit of 5 MiB, which must hold for the unpacked size as well.
    const std::vector<HttpResult> results = httpGetAll(
        {{server.base() + u"/bomb"_qs, "*/*", "A", true, 0, 5, 5 * 1024 * 1024}}, serviceSettings().network(), 1);
    QVERIFY(timer.elapsed() < hangGuardMs);
    // A failure is reported inside the result: no answer, but an error text.
    QVERIFY(!results[0].answer);
    QVERIFY2(!results[0].error.isEmpty(), "a compressed answer past its limit must fail");
}

QTEST_MAIN(HostileTest)
#include "tst_hostile.moc"
