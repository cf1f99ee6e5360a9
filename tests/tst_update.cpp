#include "Unit1.h"
#include "httpsserver.h"
#include "testfiles.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The updater's window with its error boxes recorded instead of shown.
class Updater : public TForm1 {
public:
    using TForm1::TForm1;
    QStringList errors;

protected:
    void showError(const QString &message) override { errors << message; }
};

const QByteArray bom("\xEF\xBB\xBF");

} // namespace

class UpdateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void init();
    void cleanup();
    void windowControls();
    void startShowsVersionAndNotes();
    void noSettingsDownloadsEverything();
    void equalVersionsDoNothing();
    void versionWithPointUnderCommaLocale();
    void serverUnreachableAtStart();
    void serverNotSet();
    void versionFileWithOnlyLineOne();
    void emptyFileList();
    void secondOfThreeFails();
    void newUpdaterSavedBeside();
    void parentStepEndsTheRun_data();
    void parentStepEndsTheRun();
    void redirectNotFollowed();
    void cookiesSentBack();

private:
    std::unique_ptr<Updater> start(const QByteArray &versionFile, const QByteArray &settings = "[Url]\r\nversiya=1\r\n");
    QString own(const QString &name) const { return m_own->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_own, m_work;
    std::unique_ptr<HttpsServer> m_server;
};

void UpdateTest::init()
{
    m_own = std::make_unique<QTemporaryDir>();
    m_work = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<HttpsServer>();
    m_server->writeServices(m_own->path(), "[update]\r\nserver=" + m_server->base().toUtf8() + "\r\n");
}

void UpdateTest::cleanup()
{
    m_server.reset();
    m_work.reset();
    m_own.reset();
}

std::unique_ptr<Updater> UpdateTest::start(const QByteArray &versionFile, const QByteArray &settings)
{
    if (!settings.isNull())
        writeBytes(own(u"Setting.ini"_qs), settings);
    m_server->answer("/soft/versiya.txt", {versionFile, "text/plain"});
    auto updater = std::make_unique<Updater>(m_own->path(), m_work->path());
    updater->FormCreate();
    return updater;
}

void UpdateTest::windowControls()
{
    Updater w(m_own->path(), m_work->path());
    QCOMPARE(w.windowTitle(), u"Обновление программы Lorvane"_qs);
    QCOMPARE(w.size(), QSize(764, 425));
    QCOMPARE(w.ui.Memo1->geometry(), QRect(152, 40, 409, 105));
    QCOMPARE(w.ui.ProgressBar1->geometry(), QRect(152, 208, 409, 41));
    QCOMPARE(w.ui.Button1->text(), u"Проверить наличие обновления"_qs);
    QCOMPARE(w.ui.Button1->geometry(), QRect(152, 279, 265, 41));
    QCOMPARE(w.ui.Button2->text(), u"Закрыть"_qs);
    QCOMPARE(w.ui.Button2->geometry(), QRect(440, 279, 121, 41));
    QCOMPARE(w.ui.Button2->font().pixelSize(), 16);
    QCOMPARE(w.ui.ProgressBar1->minimum(), 0);
    QCOMPARE(w.LocalVersion, 0.0);
    QCOMPARE(w.RemoteVersion, 0.0);
}

void UpdateTest::startShowsVersionAndNotes()
{
    auto w = start(bom + u"1,3\r\nНовое: быстрее\nИсправлено\r\n"_qs.toUtf8());
    QCOMPARE(w->errors, QStringList());
    QCOMPARE(w->LocalVersion, 1.0);
    QCOMPARE(w->RemoteVersion, 1.3);
    QCOMPARE(w->ui.Memo1->toPlainText(), u"Версия 1,3\nНовое: быстрее\r\nИсправлено\r\n"_qs.replace(u"\r\n"_qs, u"\n"_qs));
    QCOMPARE(readBytes(m_work->filePath(u"versiya.txt"_qs)), bom + u"Новое: быстрее\r\nИсправлено\r\n"_qs.toUtf8());
    QCOMPARE(m_server->requests.first().line, QByteArray("GET /soft/versiya.txt HTTP/1.1"));
    QCOMPARE(m_server->requests.first().header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
}

void UpdateTest::noSettingsDownloadsEverything()
{
    auto w = start("0,5\r\n", QByteArray());
    QCOMPARE(w->LocalVersion, 0.0);
    m_server->answer("/soft/filelist.txt", {"a.txt\r\nb.txt\r\n", "text/plain"});
    m_server->answer("/soft/a.txt", {"A", "text/plain"});
    m_server->answer("/soft/b.txt", {"B", "text/plain"});
    QTest::mouseClick(w->ui.Button1, Qt::LeftButton);
    QCOMPARE(w->errors, QStringList());
    QCOMPARE(readBytes(own(u"a.txt"_qs)), QByteArray("A"));
    QCOMPARE(readBytes(own(u"b.txt"_qs)), QByteArray("B"));
    QCOMPARE(w->ui.Memo1->toPlainText(), u"Версия 0,5\n\na.txt скачан\nb.txt скачан\nПрограмма обновлена"_qs);
    QVERIFY(w->ui.Label1->text().isEmpty());
    QVERIFY(!(QFile::permissions(own(u"a.txt"_qs)) & QFile::ExeOwner));
}

void UpdateTest::equalVersionsDoNothing()
{
    auto w = start("1\r\n");
    QCOMPARE(w->RemoteVersion, 1.0);
    const QString memo = w->ui.Memo1->toPlainText();
    QTest::mouseClick(w->ui.Button1, Qt::LeftButton);
    QCOMPARE(m_server->requests.size(), 1);
    QCOMPARE(w->ui.Memo1->toPlainText(), memo);
    QVERIFY(w->errors.isEmpty());
}

void UpdateTest::versionWithPointUnderCommaLocale()
{
    auto w = start("2,0\r\nnotes\r\n", "[Url]\r\nversiya=1.5\r\n");
    QCOMPARE(w->errors, QStringList{u"'1.5' is not a valid floating point value"_qs});
    QVERIFY(w->ui.Memo1->toPlainText().isEmpty());
    QCOMPARE(w->RemoteVersion, 0.0);
    QTest::mouseClick(w->ui.Button1, Qt::LeftButton);
    QVERIFY(m_server->requests.isEmpty());
}

void UpdateTest::serverUnreachableAtStart()
{
    m_server->writeServices(m_own->path(), "[update]\r\nserver=https://127.0.0.1:1\r\n");
    auto w = start("1\r\n");
    QCOMPARE(w->errors.size(), 1);
    QVERIFY(w->errors.first().contains(u"versiya.txt"_qs));
    QCOMPARE(readBytes(m_work->filePath(u"versiya.txt"_qs)), QByteArray());
    QVERIFY(w->ui.Memo1->toPlainText().isEmpty());
}

void UpdateTest::serverNotSet()
{
    writeBytes(own(u"services.ini"_qs), "[update]\r\nserver=\r\n");
    auto w = start("1\r\n");
    QCOMPARE(w->errors.size(), 1);
    QVERIFY(w->errors.first().contains(u"[update]"_qs));
    QVERIFY(!QFile::exists(m_work->filePath(u"versiya.txt"_qs)));
}

void UpdateTest::versionFileWithOnlyLineOne()
{
    auto w = start(bom + "3");
    QVERIFY(w->errors.isEmpty());
    QCOMPARE(w->ui.Memo1->toPlainText(), u"Версия 3\n"_qs);
    QCOMPARE(readBytes(m_work->filePath(u"versiya.txt"_qs)), bom);
}

void UpdateTest::emptyFileList()
{
    auto w = start("2\r\n");
    m_server->answer("/soft/filelist.txt", {"", "text/plain"});
    QTest::mouseClick(w->ui.Button1, Qt::LeftButton);
    QVERIFY(w->errors.isEmpty());
    QVERIFY(w->ui.Memo1->toPlainText().endsWith(u"\nПрограмма обновлена"_qs));
    QCOMPARE(m_server->requests.size(), 2);
}

void UpdateTest::secondOfThreeFails()
{
    auto w = start("2\r\n");
    writeBytes(own(u"two.txt"_qs), "old two");
    m_server->answer("/soft/filelist.txt", {"one.txt\r\ntwo.txt\r\nthree.txt\r\n", "text/plain"});
    m_server->answer("/soft/one.txt", {"1", "text/plain"});
    m_server->answer("/soft/three.txt", {"3", "text/plain"});
    QTest::mouseClick(w->ui.Button1, Qt::LeftButton);
    QCOMPARE(w->errors, QStringList{u"HTTP/1.1 404 Not Found"_qs});
    QCOMPARE(readBytes(own(u"one.txt"_qs)), QByteArray("1"));
    QCOMPARE(readBytes(own(u"two.txt"_qs)), QByteArray("old two"));
    QVERIFY(!QFile::exists(own(u"three.txt"_qs)));
    QVERIFY(w->ui.Memo1->toPlainText().endsWith(u"one.txt скачан"_qs));
    QCOMPARE(w->ui.Label1->text(), u"Скачиваем файл two.txt"_qs);
    QCOMPARE(m_server->requests.last().target(), QByteArray("/soft/two.txt"));
}

void UpdateTest::newUpdaterSavedBeside()
{
    auto w = start("2\r\n");
    writeBytes(own(u"update.exe"_qs), "running updater");
    m_server->answer("/soft/filelist.txt", {"update_new.exe\n", "text/plain"});
    m_server->answer("/soft/update_new.exe", {"new updater", "application/octet-stream"});
    QTest::mouseClick(w->ui.Button1, Qt::LeftButton);
    QCOMPARE(readBytes(own(u"update_new.exe"_qs)), QByteArray("new updater"));
    QCOMPARE(readBytes(own(u"update.exe"_qs)), QByteArray("running updater"));
    QCOMPARE(QFile::permissions(own(u"update_new.exe"_qs)) & QFile::ExeOwner,
             QFile::permissions(QCoreApplication::applicationFilePath()) & QFile::ExeOwner);
}

void UpdateTest::parentStepEndsTheRun_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("parent step") << QByteArray("../escaped.txt");
    QTest::newRow("nested parent step") << QByteArray("sub/../../escaped.txt");
    QTest::newRow("backslash parent step") << QByteArray("..\\escaped.txt");
    QTest::newRow("absolute") << QByteArray("/tmp/escaped.txt");
}

void UpdateTest::parentStepEndsTheRun()
{
    QFETCH(QByteArray, name);
    auto w = start("2\r\n");
    m_server->answer("/soft/filelist.txt", {name + "\r\nafter.txt\r\n", "text/plain"});
    m_server->answer("/soft/", {"escaped", "text/plain"});
    QTest::mouseClick(w->ui.Button1, Qt::LeftButton);
    QCOMPARE(w->errors.size(), 1);
    QVERIFY(!QFile::exists(m_own->filePath(u"../escaped.txt"_qs)));
    QVERIFY(!QFile::exists(u"/tmp/escaped.txt"_qs));
    QVERIFY(!QFile::exists(own(u"after.txt"_qs)));
    QCOMPARE(m_server->requests.size(), 2); // the version and the list, no file
}

void UpdateTest::redirectNotFollowed()
{
    auto w = start("2\r\n");
    m_server->answer("/soft/filelist.txt", {"", "text/plain", 301, "Moved Permanently", (m_server->base() + u"/other"_qs).toUtf8()});
    QTest::mouseClick(w->ui.Button1, Qt::LeftButton);
    QCOMPARE(w->errors, QStringList{u"HTTP/1.1 301 Moved Permanently"_qs});
    QCOMPARE(m_server->requests.size(), 2);
}

void UpdateTest::cookiesSentBack()
{
    auto w = start("2\r\n");
    m_server->answer("/soft/filelist.txt", {"a.txt\r\n", "text/plain", 200, "OK", {}, "Set-Cookie: session=s42; Path=/\r\n"});
    m_server->answer("/soft/a.txt", {"A", "text/plain"});
    QTest::mouseClick(w->ui.Button1, Qt::LeftButton);
    QCOMPARE(m_server->requests.last().header("Cookie"), QByteArray("session=s42"));
}

QTEST_MAIN(UpdateTest)
#include "tst_update.moc"
