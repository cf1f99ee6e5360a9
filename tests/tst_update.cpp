/*
 * Runs the updater's window against an HTTPS server object living in the test, then checks the
 * files on disk, the log in Memo1, the recorded error messages and the requests that arrived. A
 * typical test calls start(), which serves versiya.txt, builds the window and runs FormCreate();
 * it then registers further answers and clicks Button1. The publisher key and a signed manifest
 * have to be in place before start(), because the key goes into the constructor and FormCreate()
 * already asks for the manifest to show the notes. Unsigned runs replace files one after another,
 * while signed runs put in place the whole release or nothing. The signing tool is run as a
 * separate process, and Installation is also driven directly where the failure has to fall between
 * two renames.
 */
#include "httpsserver.h"
#include "installation.h"
#include "localfiles.h"
#include "manifest.h"
#include "signature.h"
#include "testfiles.h"
#include "updatewindow.h"
#include "windowcheck.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QProcess>
#include <QScopeGuard>
#include <QStringEncoder>

#include <QDir>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The updater's window with its error boxes recorded instead of shown.
class Updater : public TForm1 {
public:
    using TForm1::TForm1;
    // Messages in the order they were reported. Tests check the count as well as the text, so a
    // failure reported twice is caught too.
    QStringList errors;

protected:
    // Returns at once, so a simulated click runs through to its end with nobody there to close a
    // box.
    void showError(const QString &message) override { errors << message; }
};

// The UTF-8 byte order mark. The server may send it before the version, and the copy of the notes
// saved in the start folder begins with it.
const QByteArray bom("\xEF\xBB\xBF");

// Lets a test state an expected version as text while the comparison is made on Version values:
// with versiya=1 in Setting.ini, LocalVersion equals version("1,0").
Version version(const QString &text)
{
    return versionNumber(text);
}

} // namespace

// Qt Test calls init() before and cleanup() after each test function, and for a test with a
// _data() slot once per row. Rows therefore share neither folders nor a server, but they do share
// this object, so a member that init() does not set must be reset in cleanup().
class UpdateTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Russian writes decimals with a comma, as versiya.txt does here. A test that changes the
    // default locale has to set this one again, since it is set once for the whole run.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void init();
    void cleanup();
    void windowControls();
    void startShowsVersionAndNotes();
    void noSettingsDownloadsEverything();
    void equalVersionsDoNothing();
    void versionsComparedByTheirNumbers_data();
    void versionsComparedByTheirNumbers();
    void versionThatIsNoNumberRefused_data();
    void versionThatIsNoNumberRefused();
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
    void captionsFitAndTabLeavesTheLog();
    void logFollowsNotesWithoutEmptyLine();
    void progressBarIdleAfterTransferOfUnknownSize();
    void silentServerTimesOut();
    void windowRespondsWhileStartWaits();
    void readOnlyTargetFails();
    void installedCopyLeavesUpdatesToThePackage();
    void signedUpdateInstalled();
    void signedUpdateWithReadOnlySettings();
    void signedUpdateRefused_data();
    void signedUpdateRefused();
    void signingToolRoundTrips();
    void installedVersionWrittenInPlace_data();
    void installedVersionWrittenInPlace();
    void oversizedBodiesStopped_data();
    void oversizedBodiesStopped();
    void olderSignedReleaseRefused_data();
    void olderSignedReleaseRefused();
    void targetThatCannotBeReplaced_data();
    void targetThatCannotBeReplaced();
    void failedRenamePutsBackWhatWasReplaced();
    void plainHttpRefused_data();
    void plainHttpRefused();
    void killedRunLeavesOnlyTheStagingFolder();
    void nameListedTwiceRefused();
    void noWriteThroughLinks_data();
    void noWriteThroughLinks();
    void setuidBitNotCarriedOver();
    void certificateFailureNamed();
    void notesShownOnlyWhenSigned_data();
    void notesShownOnlyWhenSigned();
    void signingToolRefusesWhatTheUpdaterWould_data();
    void signingToolRefusesWhatTheUpdaterWould();

private:
    // Returns an updater whose FormCreate() has finished, so its versions, log and start errors
    // can be checked at once. A null settings argument leaves Setting.ini absent; the default one
    // says that version 1 is installed.
    std::unique_ptr<Updater> start(const QByteArray &versionFile, const QByteArray &settings = "[Url]\r\nversiya=1\r\n",
                                   const Version &builtRelease = Version());
    // A signed release of the given version and files, served with its list.
    QByteArray serveSigned(const KeyPair &publisher, const QByteArray &version,
                           const QList<std::pair<QByteArray, QByteArray>> &files, const QByteArray &extraLines = {});
    // A path in the program folder, where updates are installed and both ini files lie.
    QString own(const QString &name) const { return m_own->filePath(name); }

    // Serves a release: its manifest and signature (none when null), the file list and the files.
    void serveRelease(const QByteArray &manifest, const QByteArray &signature, const QByteArray &fileList,
                      const QList<std::pair<QByteArray, QByteArray>> &files);

    // Two separate folders, because the updater is given two: m_own is the program folder, m_work
    // the start folder that receives the saved copy of versiya.txt. Resetting a pointer deletes
    // its folder with the contents.
    std::unique_ptr<QTemporaryDir> m_own, m_work;
    // New for each test, so its list of requests starts empty and can be compared as a whole.
    std::unique_ptr<HttpsServer> m_server;
    QByteArray m_key; // the publisher key the updater is built with
};

// The server has to exist before services.ini is written, because the file holds its address.
void UpdateTest::init()
{
    m_own = std::make_unique<QTemporaryDir>();
    m_work = std::make_unique<QTemporaryDir>();
    m_server = std::make_unique<HttpsServer>();
    // Besides the given text this makes the updater accept the server's certificate;
    // certificateFailureNamed() writes services.ini by hand to do without that.
    m_server->writeServices(m_own->path(), "[update]\r\nserver=" + m_server->base().toUtf8() + "\r\n");
}

// The key must be cleared here: the test object outlives the test, and an unsigned test running
// next would otherwise build an updater that demands a signed manifest.
void UpdateTest::cleanup()
{
    m_key.clear();
    m_server.reset();
    m_work.reset();
    m_own.reset();
}

// The order of the steps matters: settings and the version answer come first because FormCreate()
// reads both, and m_key is taken as it stands at the moment of construction.
std::unique_ptr<Updater> UpdateTest::start(const QByteArray &versionFile, const QByteArray &settings,
                                           const Version &builtRelease)
{
    // Tests for null, not for emptiness: QByteArray() means no file, whereas "" would create an
    // empty one.
    if (!settings.isNull())
        writeBytes(own(u"Setting.ini"_qs), settings);
    // Replaces an answer registered earlier for this path. Tests that need a silent or endless
    // versiya.txt therefore build the Updater themselves instead of calling start() again.
    m_server->answer("/soft/versiya.txt", {versionFile, "text/plain"});
    auto updater = std::make_unique<Updater>(m_own->path(), m_work->path(), m_key, builtRelease);
    updater->FormCreate();
    return updater;
}

// FormCreate() is not called, so no request is made and both versions still have their initial
// value 0,0. The sizes and positions are compared exactly; a change of the layout has to be made
// here as well.
void UpdateTest::windowControls()
{
    Updater w(m_own->path(), m_work->path(), QByteArray());
    QCOMPARE(w.windowTitle(), u"Обновление программы Lorvane"_qs);
    QCOMPARE(w.size(), QSize(764, 425));
    QCOMPARE(control<QPlainTextEdit>(&w, "Memo1")->geometry(), QRect(152, 40, 409, 105));
    QCOMPARE(control<QProgressBar>(&w, "ProgressBar1")->geometry(), QRect(152, 208, 409, 41));
    QCOMPARE(control<QPushButton>(&w, "Button1")->text(), u"Проверить наличие обновления"_qs);
    QCOMPARE(control<QPushButton>(&w, "Button1")->geometry(), QRect(152, 279, 265, 41));
    QCOMPARE(control<QPushButton>(&w, "Button2")->text(), u"Закрыть"_qs);
    QCOMPARE(control<QPushButton>(&w, "Button2")->geometry(), QRect(440, 279, 121, 41));
    QCOMPARE(control<QPushButton>(&w, "Button2")->font().pixelSize(), 16);
    QCOMPARE(control<QProgressBar>(&w, "ProgressBar1")->minimum(), 0);
    QCOMPARE(w.LocalVersion, version(u"0,0"_qs));
    QCOMPARE(w.RemoteVersion, version(u"0,0"_qs));
}

// The first line of versiya.txt is the version and the rest are the notes. The log shows both, the
// version behind "Версия"; the saved copy holds the notes alone.
void UpdateTest::startShowsVersionAndNotes()
{
    auto w = start(bom + u"1,3\r\nНовое: быстрее\nИсправлено\r\n"_qs.toUtf8());
    QCOMPARE(w->errors, QStringList());
    QCOMPARE(w->LocalVersion, version(u"1,0"_qs));
    QCOMPARE(w->RemoteVersion, version(u"1,3"_qs));
    QCOMPARE(control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText(), u"Версия 1,3\nНовое: быстрее\nИсправлено"_qs);
    // The served notes mix "\n" and "\r\n". The saved copy has "\r\n" after both lines, keeps the
    // byte order mark and leaves out the line with 1,3.
    QCOMPARE(readBytes(m_work->filePath(u"versiya.txt"_qs)), bom + u"Новое: быстрее\r\nИсправлено\r\n"_qs.toUtf8());
    QCOMPARE(m_server->requests.first().line, QByteArray("GET /soft/versiya.txt HTTP/1.1"));
    // The user agent is compared in full, so a library default slipping in would fail here.
    QCOMPARE(m_server->requests.first().header("User-Agent"), QByteArray("Mozilla/3.0 (compatible; Indy Library)"));
}

// Without Setting.ini the installed version counts as 0,0, so even 0,5 is newer and the click
// downloads the whole list.
void UpdateTest::noSettingsDownloadsEverything()
{
    auto w = start("0,5\r\n", QByteArray());
    QCOMPARE(w->LocalVersion, version(u"0,0"_qs));
    m_server->answer("/soft/filelist.txt", {"a.txt\r\nb.txt\r\n", "text/plain"});
    m_server->answer("/soft/a.txt", {"A", "text/plain"});
    m_server->answer("/soft/b.txt", {"B", "text/plain"});
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(w->errors, QStringList());
    QCOMPARE(readBytes(own(u"a.txt"_qs)), QByteArray("A"));
    QCOMPARE(readBytes(own(u"b.txt"_qs)), QByteArray("B"));
    // One line per finished file, in the order of the list, and the closing line once they are all
    // done.
    QCOMPARE(control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText(),
             u"Версия 0,5\na.txt скачан\nb.txt скачан\nПрограмма обновлена"_qs);
    // The label names the file being fetched and is emptied after a full run; after a failed one
    // it keeps the name, as secondOfThreeFails() checks.
    QVERIFY(control<QLabel>(w.get(), "Label1")->text().isEmpty());
    // A new file that is no program gets no execute permission; newUpdaterSavedBeside() checks the
    // opposite case.
    QVERIFY(!(QFile::permissions(own(u"a.txt"_qs)) & QFile::ExeOwner));
}

// Setting.ini and the server both say 1, so the click must change nothing: no request for the
// list, no new log line, no error.
void UpdateTest::equalVersionsDoNothing()
{
    auto w = start("1\r\n");
    QCOMPARE(w->RemoteVersion, version(u"1,0"_qs));
    const QString memo = control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText();
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    // The one request is that of the start; the click added none.
    QCOMPARE(m_server->distinctLines(), QList<QByteArray>{"GET /soft/versiya.txt HTTP/1.1"});
    QCOMPARE(control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText(), memo);
    QVERIFY(w->errors.isEmpty());
}

// The parts are compared as whole numbers, not as a decimal fraction. Read as decimals, 3,10 would
// equal 3,1 and be older than 3,9; by parts 10 is greater than 9.
void UpdateTest::versionsComparedByTheirNumbers_data()
{
    QTest::addColumn<QString>("older");
    QTest::addColumn<QString>("newer"); // empty: the two are the same version
    QTest::newRow("comma") << u"3,9"_qs << u"3,10"_qs;
    QTest::newRow("point") << u"3.9"_qs << u"3.10"_qs;
    QTest::newRow("point and comma alike") << u"3.1"_qs << QString();
    QTest::newRow("a missing part is 0") << u"3"_qs << QString();
    // The first differing part decides: 2 is less than 3, so the 9 behind it does not count.
    QTest::newRow("three parts") << u"1,2,9"_qs << u"1,3"_qs;
    QTest::newRow("whole numbers") << u"9"_qs << u"10"_qs;
}

// Each pair is compared under a comma locale and under the C locale, because reading a version
// must not depend on the decimal separator of the system.
void UpdateTest::versionsComparedByTheirNumbers()
{
    QFETCH(QString, older);
    QFETCH(QString, newer);
    // Builds another spelling of the same version: "3.1" becomes "3,1,0" and "3" becomes "3,0".
    // That tests at once that point and comma are alike and that a missing last part is 0.
    const auto same = [](const QString &text) { return QString(text).replace(u'.', u',').append(u",0"_qs); };
    for (const QLocale &locale : {QLocale(QLocale::Russian, QLocale::Russia), QLocale::c()}) {
        QLocale::setDefault(locale);
        if (newer.isEmpty()) {
            QCOMPARE(version(older), version(same(older)));
        } else {
            QVERIFY(version(older) < version(newer));
            // Both directions are checked, so the two operators must agree with each other.
            QVERIFY(version(newer) > version(older));
        }
    }
    // Puts back what initTestCase() set, for the tests that follow.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

// The rows cover empty text, letters, an empty part before, between or after separators, a sign, a
// space, an exponent and a letter after a valid start. The last one requires that the text be read
// to its end.
void UpdateTest::versionThatIsNoNumberRefused_data()
{
    QTest::addColumn<QString>("text");
    for (const char *text : {"", "abc", "3,", ",3", "3,,1", "-1", "3 1", "1e3", "3,1a"})
        QTest::newRow(text) << QString::fromLatin1(text);
}

// nullopt keeps unreadable text apart from a real version 0; a caller that took it for 0 would
// treat a garbled number as a very old release.
void UpdateTest::versionThatIsNoNumberRefused()
{
    QFETCH(QString, text);
    QCOMPARE(parseVersion(text), std::nullopt);
}

void UpdateTest::versionWithPointUnderCommaLocale()
{
    // Written with a point under a comma locale, the installed version is read all the same.
    auto w = start("2,0\r\nnotes\r\n", "[Url]\r\nversiya=1.5\r\n");
    QCOMPARE(w->errors, QStringList());
    // The installed version comes out as 1,5 although the default locale would expect a comma.
    QCOMPARE(w->LocalVersion, version(u"1,5"_qs));
    QCOMPARE(w->RemoteVersion, version(u"2"_qs));
    m_server->answer("/soft/filelist.txt", {"", "text/plain"});
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    // The list is requested only when the server's version is newer, so this request shows that
    // 1.5 was compared as less than 2.
    QCOMPARE(m_server->distinctLines().last(), QByteArray("GET /soft/filelist.txt HTTP/1.1"));
}

// services.ini is rewritten before start() with a port on which nothing is expected to listen. The
// failed connection must give one error that names the file, no text in the log and no bytes in
// the saved copy.
void UpdateTest::serverUnreachableAtStart()
{
    m_server->writeServices(m_own->path(), "[update]\r\nserver=https://127.0.0.1:1\r\n");
    auto w = start("1\r\n");
    QCOMPARE(w->errors.size(), 1);
    QVERIFY(w->errors.first().contains(u"versiya.txt"_qs));
    QCOMPARE(readBytes(m_work->filePath(u"versiya.txt"_qs)), QByteArray());
    QVERIFY(control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText().isEmpty());
}

// An empty server setting is reported by naming the section to fill in. It is noticed early enough
// that not even an empty versiya.txt appears in the start folder, unlike after a failed request.
void UpdateTest::serverNotSet()
{
    writeBytes(own(u"services.ini"_qs), "[update]\r\nserver=\r\n");
    auto w = start("1\r\n");
    QCOMPARE(w->errors.size(), 1);
    QVERIFY(w->errors.first().contains(u"[update]"_qs));
    QVERIFY(!QFile::exists(m_work->filePath(u"versiya.txt"_qs)));
}

// A version without a line break and without notes is complete. The log gets no empty second line,
// and the saved copy holds nothing but the byte order mark.
void UpdateTest::versionFileWithOnlyLineOne()
{
    auto w = start(bom + "3");
    QVERIFY(w->errors.isEmpty());
    QCOMPARE(control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText(), u"Версия 3"_qs);
    QCOMPARE(readBytes(m_work->filePath(u"versiya.txt"_qs)), bom);
}

// A newer version whose list is empty counts as a successful update: the closing line is logged
// and no file is requested.
void UpdateTest::emptyFileList()
{
    auto w = start("2\r\n");
    m_server->answer("/soft/filelist.txt", {"", "text/plain"});
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QVERIFY(w->errors.isEmpty());
    QVERIFY(control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText().endsWith(u"\nПрограмма обновлена"_qs));
    QCOMPARE(m_server->distinctLines(),
             (QList<QByteArray>{"GET /soft/versiya.txt HTTP/1.1", "GET /soft/filelist.txt HTTP/1.1"}));
}

// Without a publisher key the files are fetched and replaced one at a time. A failure at the
// second leaves the first one new, the second as it was and the third not requested. A signed
// release behaves differently, see signedUpdateRefused().
void UpdateTest::secondOfThreeFails()
{
    auto w = start("2\r\n");
    // The server is given answers for the first and third file but none for this one, which is
    // what makes it reply 404.
    writeBytes(own(u"two.txt"_qs), "old two");
    m_server->answer("/soft/filelist.txt", {"one.txt\r\ntwo.txt\r\nthree.txt\r\n", "text/plain"});
    m_server->answer("/soft/one.txt", {"1", "text/plain"});
    m_server->answer("/soft/three.txt", {"3", "text/plain"});
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    // The error is the server's status line as it stands, without an added sentence.
    QCOMPARE(w->errors, QStringList{u"HTTP/1.1 404 Not Found"_qs});
    QCOMPARE(readBytes(own(u"one.txt"_qs)), QByteArray("1"));
    QCOMPARE(readBytes(own(u"two.txt"_qs)), QByteArray("old two"));
    QVERIFY(!QFile::exists(own(u"three.txt"_qs)));
    QVERIFY(control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText().endsWith(u"one.txt скачан"_qs));
    // The label still names the file at which the run stopped.
    QCOMPARE(control<QLabel>(w.get(), "Label1")->text(), u"Скачиваем файл two.txt"_qs);
    // The failed file is the last request, so the run did not go on to three.txt.
    QCOMPARE(m_server->requests.last().target(), QByteArray("/soft/two.txt"));
}

// A new updater arrives under its own name, update_new.exe, and is stored like other files. The
// program that is running, update.exe, must keep its bytes.
void UpdateTest::newUpdaterSavedBeside()
{
    auto w = start("2\r\n");
    writeBytes(own(u"update.exe"_qs), "running updater");
    m_server->answer("/soft/filelist.txt", {"update_new.exe\n", "text/plain"});
    m_server->answer("/soft/update_new.exe", {"new updater", "application/octet-stream"});
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(readBytes(own(u"update_new.exe"_qs)), QByteArray("new updater"));
    QCOMPARE(readBytes(own(u"update.exe"_qs)), QByteArray("running updater"));
    // The new program has to be executable if the running one is. The expected value is read from
    // the test's own program file, not written down as a constant.
    QCOMPARE(QFile::permissions(own(u"update_new.exe"_qs)) & QFile::ExeOwner,
             QFile::permissions(QCoreApplication::applicationFilePath()) & QFile::ExeOwner);
}

// Names that lead out of the program folder, in different spellings.
void UpdateTest::parentStepEndsTheRun_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("parent step") << QByteArray("../escaped.txt");
    // Begins with a harmless-looking folder: "sub/.." returns to the program folder and the second
    // ".." leaves it. A check of the beginning alone would let it pass.
    QTest::newRow("nested parent step") << QByteArray("sub/../../escaped.txt");
    // On Linux a backslash is an ordinary character in a file name, so this is refused only if the
    // updater treats it as a separator too.
    QTest::newRow("backslash parent step") << QByteArray("..\\escaped.txt");
    QTest::newRow("absolute") << QByteArray("/tmp/escaped.txt");
}

// A bad name ends the run instead of being skipped: after.txt, a proper name behind it, must not
// be installed either.
void UpdateTest::parentStepEndsTheRun()
{
    QFETCH(QByteArray, name);
    auto w = start("2\r\n");
    m_server->answer("/soft/filelist.txt", {name + "\r\nafter.txt\r\n", "text/plain"});
    m_server->answer("/soft/", {"escaped", "text/plain"});
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(w->errors.size(), 1);
    // Both places to which the rows point are looked at, the folder above the program folder and
    // /tmp.
    QVERIFY(!QFile::exists(m_own->filePath(u"../escaped.txt"_qs)));
    QVERIFY(!QFile::exists(u"/tmp/escaped.txt"_qs));
    QVERIFY(!QFile::exists(own(u"after.txt"_qs)));
    // The version and the list, no file.
    QCOMPARE(m_server->distinctLines(),
             (QList<QByteArray>{"GET /soft/versiya.txt HTTP/1.1", "GET /soft/filelist.txt HTTP/1.1"}));
}

// The answer carries status 301 and a new address. The updater reports the status line as an
// error, and the address is not requested.
void UpdateTest::redirectNotFollowed()
{
    auto w = start("2\r\n");
    m_server->answer("/soft/filelist.txt",
                     {"", "text/plain", 301, "Moved Permanently", (m_server->base() + u"/other"_qs).toUtf8()});
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(w->errors, QStringList{u"HTTP/1.1 301 Moved Permanently"_qs});
    QCOMPARE(m_server->distinctLines(),
             (QList<QByteArray>{"GET /soft/versiya.txt HTTP/1.1", "GET /soft/filelist.txt HTTP/1.1"}));
}

// The cookie set with the list has to come back with the request for the file. Only name and value
// return; the Path attribute is an instruction to the client and is not sent.
void UpdateTest::cookiesSentBack()
{
    auto w = start("2\r\n");
    m_server->answer("/soft/filelist.txt",
                     {"a.txt\r\n", "text/plain", 200, "OK", {}, "Set-Cookie: session=s42; Path=/\r\n"});
    m_server->answer("/soft/a.txt", {"A", "text/plain"});
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(m_server->requests.last().header("Cookie"), QByteArray("session=s42"));
}

// Checks the captions twice, on the fresh window and after a run that leaves a long file name in
// the label.
void UpdateTest::captionsFitAndTabLeavesTheLog()
{
    auto w = start("2\r\n");
    const QString longName = u"очень-длинное-имя-файла-программы-lorvane-с-подпапкой.dat"_qs;
    // The list names this file but the server has no answer for it. The run therefore fails with
    // the name still in Label1, which the later checks of the label rely on.
    m_server->answer("/soft/filelist.txt", {longName.toUtf8() + "\r\n", "text/plain"});
    w->show();
    // Captions are measured and the screenshot is taken once the window is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    saveScreenshot(w.get(), u"updater"_qs);
    QCOMPARE(clippedCaptions(w.get()), QStringList());
    QCOMPARE(w->font().family(), u"Tahoma"_qs);
    // The font asked for is Tahoma, but the one drawn must be the one that Liberation Sans
    // resolves to; the widths of the captions depend on it.
    QCOMPARE(QFontInfo(w->font()).family(), QFontInfo(QFont(u"Liberation Sans"_qs)).family());

    // Tab in the log moves on to the next control instead of typing a tab.
    w->activateWindow();
    control<QPlainTextEdit>(w.get(), "Memo1")->setFocus();
    const QString log = control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText();
    // The log is an ordinary text edit, which would take Tab as input. Both the new focus and the
    // unchanged text are checked, since either alone could be right by accident.
    QTest::keyClick(control<QPlainTextEdit>(w.get(), "Memo1"), Qt::Key_Tab);
    QCOMPARE(w->focusWidget(), control<QPushButton>(w.get(), "Button1"));
    QCOMPARE(control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText(), log);

    // The label naming a long file grows with it.
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(control<QLabel>(w.get(), "Label1")->text(), u"Скачиваем файл "_qs + longName);
    saveScreenshot(w.get(), u"updater-failed-run"_qs);
    QCOMPARE(clippedCaptions(w.get()), QStringList());
}

// The served text ends with a line break. If that break were kept in the log, an empty line would
// stand between the notes and the first "скачан" line.
void UpdateTest::logFollowsNotesWithoutEmptyLine()
{
    auto w = start(bom + u"2\r\nНовое\r\n\r\nИсправлено\r\n"_qs.toUtf8());
    m_server->answer("/soft/filelist.txt", {"a.txt\r\n", "text/plain"});
    m_server->answer("/soft/a.txt", {"A", "text/plain"});
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(w->errors, QStringList());
    // The empty line inside the notes is theirs; none stands before the log.
    QCOMPARE(control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText(),
             u"Версия 2\nНовое\n\nИсправлено\na.txt скачан\nПрограмма обновлена"_qs);
}

// A transfer whose size is not announced must not leave the progress bar in its moving, busy
// state.
void UpdateTest::progressBarIdleAfterTransferOfUnknownSize()
{
    auto w = start("2\r\n");
    const QByteArray body(30, 'A');
    HttpsServer::Answer unsized(body, "application/octet-stream");
    // A chunked body has no Content-Length, so Qt reports the total as -1 while bytes arrive.
    // Without this the size would be known and the case not reached.
    unsized.chunked = true;
    unsized.trickleMs = 20; // long enough for Qt to report progress with the size unknown
    m_server->answer("/soft/filelist.txt", {"a.dat\r\n", "text/plain"});
    m_server->answer("/soft/a.dat", unsized);
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(w->errors, QStringList());
    QCOMPARE(readBytes(own(u"a.dat"_qs)), body);
    // Qt draws a bar whose minimum and maximum are both 0 as busy.
    QVERIFY(control<QProgressBar>(w.get(), "ProgressBar1")->maximum()
            > control<QProgressBar>(w.get(), "ProgressBar1")->minimum());
    // The bar also returns to its beginning, not to the last position reached.
    QCOMPARE(control<QProgressBar>(w.get(), "ProgressBar1")->value(), 0);
}

// Two waits are tested, the one for versiya.txt at start and the one for filelist.txt after a
// click. The limit of one second in services.ini keeps the test short.
void UpdateTest::silentServerTimesOut()
{
    m_server->writeServices(m_own->path(),
                            "[update]\r\nserver=" + m_server->base().toUtf8() + "\r\n[network]\r\ntimeout_s=1\r\n");
    // At start: the version file stays empty, which the start reports.
    auto w = start(QByteArray());
    // Status 0 makes the server take the request and send no reply, so the time-out is what ends
    // the wait.
    m_server->answer("/soft/versiya.txt", {QByteArray(), "text/plain", 0});
    // Built by hand, because start() would register an ordinary answer for versiya.txt in place of
    // the silent one.
    w = std::make_unique<Updater>(m_own->path(), m_work->path(), QByteArray());
    w->FormCreate();
    QCOMPARE(w->errors.size(), 1);
    QVERIFY(w->errors.first().contains(u"versiya.txt"_qs));
    // A failed start leaves the server's version at 0,0, which is not newer than an installed one.
    QCOMPARE(w->RemoteVersion, version(u"0,0"_qs));

    // During a run: the list request fails with the time-out, named by host.
    m_server->answer("/soft/versiya.txt", {"2\r\n", "text/plain"});
    // A third updater that sees version 2 is needed; without a newer version the click would not
    // request the list.
    w = std::make_unique<Updater>(m_own->path(), m_work->path(), QByteArray());
    w->FormCreate();
    m_server->answer("/soft/filelist.txt", {QByteArray(), "text/plain", 0});
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    // The message names the host without its port and gives the limit from services.ini, not the
    // time measured.
    QCOMPARE(w->errors, QStringList{u"Ошибка соединения с 127.0.0.1: время ожидания истекло (1 с)"_qs});
    QVERIFY(!control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText().contains(u"Программа обновлена"_qs));
}

// FormCreate() returns only after the answer or the time-out, yet the window must react meanwhile.
// The click on Button2 comes from a timer, which can fire only if the wait keeps the event loop
// turning.
void UpdateTest::windowRespondsWhileStartWaits()
{
    m_server->writeServices(m_own->path(),
                            "[update]\r\nserver=" + m_server->base().toUtf8() + "\r\n[network]\r\ntimeout_s=5\r\n");
    m_server->answer("/soft/versiya.txt", {QByteArray(), "text/plain", 0});
    // Built and shown by hand, since start() returns only after FormCreate() and would leave no
    // moment to act during the wait.
    Updater w(m_own->path(), m_work->path(), QByteArray());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool closedDuringWait = false;
    // Once the start is waiting for the server (its request arrived), the window is closed.
    QTimer arrived;
    // Looks every 10 ms whether the request has arrived, so the click falls into the wait and not
    // before it.
    arrived.setInterval(10);
    connect(&arrived, &QTimer::timeout, &w, [&] {
        if (m_server->requests.isEmpty())
            return;
        // Stopped first, so that the click is made once.
        arrived.stop();
        QTest::mouseClick(control<QPushButton>(&w, "Button2"), Qt::LeftButton);
        closedDuringWait = !w.isVisible();
        QTimer::singleShot(0, &w, [] {}); // keeps the loop turning
    });
    arrived.start();
    QElapsedTimer clock;
    clock.start();
    w.FormCreate();
    QVERIFY(closedDuringWait);
    // 4000 ms against a limit of 5000 ms leaves room for inexact timers, while a wait broken off
    // by closing the window would end far earlier.
    QVERIFY(clock.elapsed() >= 4000); // the run went on to its time-out...
    QVERIFY(w.errors.isEmpty());      // ...and, the window being closed, showed nothing
}

// Renaming over a read-only file succeeds on Linux if its folder is writable, so the refusal has
// to come from looking at the file itself. The run stops there: the old bytes stay and b.txt is
// not installed.
void UpdateTest::readOnlyTargetFails()
{
    auto w = start("2\r\n");
    writeBytes(own(u"a.txt"_qs), "old");
    QFile::setPermissions(own(u"a.txt"_qs), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    m_server->answer("/soft/filelist.txt", {"a.txt\r\nb.txt\r\n", "text/plain"});
    m_server->answer("/soft/a.txt", {"new", "text/plain"});
    m_server->answer("/soft/b.txt", {"B", "text/plain"});
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    // The message names the full path and ends with the system's reason.
    QCOMPARE(w->errors, QStringList{u"Не удалось записать файл "_qs + QDir::toNativeSeparators(own(u"a.txt"_qs))
                                    + u": Permission denied"_qs});
    QCOMPARE(readBytes(own(u"a.txt"_qs)), QByteArray("old"));
    QVERIFY(!QFile::exists(own(u"b.txt"_qs)));
    QVERIFY(!control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText().contains(u"Программа обновлена"_qs));
}

// A file called installed-copy beside the program marks a copy that a package manager keeps up to
// date. Although the server offers 9 and Setting.ini says 1, neither the start nor the click may
// send a request; the log says where updates come from instead.
void UpdateTest::installedCopyLeavesUpdatesToThePackage()
{
    writeBytes(own(u"installed-copy"_qs), "");
    m_server->answer("/soft/filelist.txt", {"update.exe\r\n", "text/plain"});
    auto w = start("9\r\n");
    const QString says = control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText();
    QVERIFY2(says.contains(u"Обновления приходят вместе с пакетом"_qs), qPrintable(says));
    saveScreenshot(w.get(), u"updater-installed-copy"_qs);
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText(), says);
    QCOMPARE(w->errors, QStringList());
    QCOMPARE(m_server->distinctLines(), QList<QByteArray>());
    QStringList files = QDir(m_own->path()).entryList(QDir::Files);
    // Sorted by character code, which puts the capital S of Setting.ini before the small letters.
    files.sort();
    QCOMPARE(files, (QStringList{u"Setting.ini"_qs, u"installed-copy"_qs, u"services.ini"_qs})); // nothing downloaded
}

namespace {

// Lower-case hexadecimal, 64 characters, the form in which a manifest line carries the hash.
QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// A manifest line for a file, written as a publisher would by hand.
QByteArray fileLine(const QByteArray &name, const QByteArray &bytes)
{
    // For "a.txt" with the bytes "new a" this gives "file", the hash, 5 and a.txt, parted by
    // single spaces. The name stands last.
    return "file " + sha256(bytes) + ' ' + QByteArray::number(bytes.size()) + ' ' + name + '\n';
}

// A date counted from today in UTC and written as YYYY-MM-DD. A negative number gives a past date,
// so expiry(-1) is yesterday and the manifest has run out.
QByteArray expiry(int days)
{
    return QDateTime::currentDateTimeUtc().date().addDays(days).toString(Qt::ISODate).toLatin1();
}

// The files of a folder, the updater's temporary files among them.
QStringList filesIn(const QString &folder)
{
    // Hidden is needed because names that begin with a dot would otherwise be missing from the
    // list. Folders are not listed, so tests look for .update-staging separately.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files.sort();
    return files;
}

} // namespace

// Null and empty differ here: for a null manifest or signature no answer is registered and the
// server says 404, while an empty one would be served as an empty body.
void UpdateTest::serveRelease(const QByteArray &manifest, const QByteArray &signature, const QByteArray &fileList,
                              const QList<std::pair<QByteArray, QByteArray>> &files)
{
    if (!manifest.isNull())
        m_server->answer("/soft/manifest.txt", {manifest, "text/plain"});
    if (!signature.isNull())
        m_server->answer("/soft/manifest.sig", {signature, "text/plain"});
    m_server->answer("/soft/filelist.txt", {fileList, "text/plain"});
    // Registers the bytes as given, whether or not they match the manifest; the refusal tests
    // depend on that freedom.
    for (const auto &[name, bytes] : files)
        m_server->answer("/soft/" + name, {bytes, "application/octet-stream"});
}

// Follows a correctly signed release from the first request to the record of the installed
// version, then clicks again to see that nothing is left to do.
void UpdateTest::signedUpdateInstalled()
{
    const KeyPair publisher = makeKeyPair();
    // Set before start(), which hands it to the updater; with a key the updater demands a signed
    // manifest.
    m_key = publisher.publicKey;
    writeBytes(own(u"a.txt"_qs), "old a");
    // Three header lines, the format, the version and the expiry, then one line per file. The
    // signature is made over exactly these bytes, so the text must be served unchanged.
    const QByteArray manifest = "Lorvane update 1\nversion 3\nexpires " + expiry(30) + "\n" + fileLine("a.txt", "new a")
                                + fileLine("update_new.exe", "new updater");
    serveRelease(manifest, signatureText(publisher.publicKey, signDetached(manifest, publisher.secretKey)),
                 "a.txt\r\nupdate_new.exe\r\n", {{"a.txt", "new a"}, {"update_new.exe", "new updater"}});
    // The xml key is there to show that writing the version keeps the other settings.
    auto w = start("3\r\n", "[Url]\r\nxml=https://x.example/\r\nversiya=1\r\n");
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(w->errors, QStringList());
    QCOMPARE(readBytes(own(u"a.txt"_qs)), QByteArray("new a"));
    // The installed version is now the signed one: the same update is not offered again.
    QCOMPARE(readBytes(own(u"Setting.ini"_qs)), QByteArray("[Url]\r\nxml=https://x.example/\r\nversiya=3\r\n"));
    QCOMPARE(w->LocalVersion, version(u"3,0"_qs));
    QCOMPARE(readBytes(own(u"update_new.exe"_qs)), QByteArray("new updater"));
    // The signed manifest stays beside what it installed.
    QCOMPARE(filesIn(m_own->path()), (QStringList{u"Setting.ini"_qs, u"a.txt"_qs, u"manifest.sig"_qs,
                                                  u"manifest.txt"_qs, u"services.ini"_qs, u"update_new.exe"_qs}));
    // Kept byte for byte, because a signature can be checked again only against the bytes that
    // were signed. The next start may read the version from it, see olderSignedReleaseRefused().
    QCOMPARE(readBytes(own(u"manifest.txt"_qs)), manifest);
    QCOMPARE(control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText(),
             u"Версия 3\nПодпись верна: версия 3\na.txt скачан\nupdate_new.exe скачан\nПрограмма обновлена"_qs);
    saveScreenshot(w.get(), u"updater-signed"_qs);
    const qsizetype requests = m_server->requests.size();
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    // LocalVersion is now 3, equal to the server's, so the second click sends no request.
    QCOMPARE(m_server->requests.size(), requests);
    // The manifest and its signature first, then the list, then the files.
    QCOMPARE(m_server->distinctLines(),
             (QList<QByteArray>{"GET /soft/versiya.txt HTTP/1.1", "GET /soft/manifest.txt HTTP/1.1",
                                "GET /soft/manifest.sig HTTP/1.1", "GET /soft/filelist.txt HTTP/1.1",
                                "GET /soft/a.txt HTTP/1.1", "GET /soft/update_new.exe HTTP/1.1"}));
}

void UpdateTest::signedUpdateWithReadOnlySettings()
{
    // The files are in place; that the version could not be written is told, not hidden.
    const KeyPair publisher = makeKeyPair();
    m_key = publisher.publicKey;
    // Expires tomorrow, so it is still valid however late today the test runs.
    const QByteArray manifest = "Lorvane update 1\nversion 3\nexpires " + expiry(1) + "\n" + fileLine("a.txt", "new a");
    serveRelease(manifest, signatureText(publisher.publicKey, signDetached(manifest, publisher.secretKey)), "a.txt\r\n",
                 {{"a.txt", "new a"}});
    auto w = start("3\r\n");
    // Only after start(), which writes the file itself and could not do so if it were read-only
    // already.
    QVERIFY(QFile::setPermissions(own(u"Setting.ini"_qs), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    // The release stays installed although the version could not be recorded; the files are not
    // put back for that.
    QCOMPARE(readBytes(own(u"a.txt"_qs)), QByteArray("new a"));
    QCOMPARE(
        w->errors,
        QStringList{u"Файлы версии 3 установлены, но версия не записана в Setting.ini: Не удалось записать файл "_qs
                    + QDir::toNativeSeparators(own(u"Setting.ini"_qs)) + u": Permission denied"_qs});
    // The old number remains, and the message therefore tells that the record is behind the files.
    QCOMPARE(readBytes(own(u"Setting.ini"_qs)), QByteArray("[Url]\r\nversiya=1\r\n"));
}

// Each row names one fault and the beginning of the error expected for it. Where two checks could
// refuse the same release, the text shows which of them comes first.
void UpdateTest::signedUpdateRefused_data()
{
    // What the server holds: a release of version 3 (the installed one is 2),
    // a.txt and b.txt, signed by the publisher unless the row says otherwise.
    QTest::addColumn<QString>("fault");
    // Only the beginning is given; the closing sentence, that nothing was replaced, is the same
    // for each row and is checked in the test.
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("filesFetched"); // the fault is seen only on a program file
    // The right key, but a signature made over other bytes.
    QTest::newRow("a signature of other bytes") << u"signature"_qs << u"Подпись manifest.txt неверна"_qs << false;
    QTest::newRow("signed by another key") << u"key"_qs << u"manifest.txt подписан другим ключом"_qs << false;
    QTest::newRow("a signature that cannot be read")
        << u"garbled"_qs << u"Подпись manifest.sig не читается"_qs << false;
    QTest::newRow("no manifest") << u"no manifest"_qs
                                 << u"Не получен manifest.txt с сервера обновлений: HTTP/1.1 404 Not Found"_qs << false;
    QTest::newRow("no signature") << u"no signature"_qs
                                  << u"Не получен manifest.sig с сервера обновлений: HTTP/1.1 404 Not Found"_qs
                                  << false;
    // 2,5 is newer than the installed 2, so only the comparison with versiya.txt can refuse it.
    QTest::newRow("a version other than versiya.txt")
        << u"version"_qs << u"Версия в manifest.txt (2,5) не совпадает с опубликованной в versiya.txt (3)"_qs << false;
    // 1,5 differs from the 3 of versiya.txt as well, but the error speaks of the installed
    // version: that check comes first.
    QTest::newRow("an older signed version served again")
        << u"replay"_qs << u"Версия 1,5 в manifest.txt не новее установленной (2)"_qs << false;
    QTest::newRow("expired") << u"expired"_qs << u"Срок manifest.txt истёк "_qs + QString::fromLatin1(expiry(-1))
                             << false;
    // The list and the manifest must name the same files, in both directions; this row and the
    // next test one direction each.
    QTest::newRow("one more file than the list")
        << u"more"_qs << u"В manifest.txt есть файл «c.txt», которого нет в filelist.txt"_qs << false;
    QTest::newRow("one fewer file than the list")
        << u"fewer"_qs << u"Файла «b.txt» из filelist.txt нет в manifest.txt"_qs << false;
    // The fault is in the first file line, which is the fourth line behind the three header lines.
    QTest::newRow("a line that cannot be read") << u"line"_qs << u"manifest.txt, строка 4: SHA-256"_qs << false;
    // "NEW b" is as long as the signed "new b", so the size agrees and the hash alone tells them
    // apart.
    QTest::newRow("a file changed after signing")
        << u"changed"_qs << u"Файл «b.txt» не тот, что подписан: SHA-256 не совпадает"_qs << true;
    // Six bytes arrive where five are signed. The message speaks of too many bytes, not of the
    // hash.
    QTest::newRow("a file of another size")
        << u"size"_qs << u"Файл «b.txt» не тот, что подписан: больше подписанных 5 байт"_qs << true;
    // Four bytes arrive where five are signed, which is known only when the transfer has ended.
    QTest::newRow("a file shorter than signed")
        << u"short"_qs << u"Файл «b.txt» не тот, что подписан: 4 байт, а подписано 5"_qs << true;
    // Refused from the list alone, before a program file is requested.
    QTest::newRow("a name listed twice") << u"twice"_qs << u"Файл «a.txt» назван в filelist.txt второй раз"_qs << false;
}

// Builds the release with the one fault of the row, clicks, and compares the folder with what it
// held before. Whatever the fault, the old files, the settings and the list of file names must be
// unchanged.
void UpdateTest::signedUpdateRefused()
{
    QFETCH(QString, fault);
    QFETCH(QString, message);
    QFETCH(bool, filesFetched);
    const KeyPair publisher = makeKeyPair();
    m_key = publisher.publicKey;
    // Old files that differ from the released ones make a replacement visible.
    writeBytes(own(u"a.txt"_qs), "old a");
    writeBytes(own(u"b.txt"_qs), "old b");

    // Hides the helper function of the same name for the rest of this method.
    const QByteArray version = fault == u"version" ? "2,5" : fault == u"replay" ? "1,5" : "3";
    QByteArray manifest = "Lorvane update 1\nversion " + version + "\nexpires " + expiry(fault == u"expired" ? -1 : 30)
                          + "\n" + (fault == u"line" ? "file 12 4 a.txt\n" : fileLine("a.txt", "new a"));
    if (fault != u"fewer")
        manifest += fileLine("b.txt", "new b");
    if (fault == u"more")
        manifest += fileLine("c.txt", "new c");
    // For the "key" row the manifest is signed correctly, but by a pair the updater does not know.
    // The signature text carries the signer's public key, which is how another key is told from a
    // false signature.
    const KeyPair signer = fault == u"key" ? makeKeyPair() : publisher;
    QByteArray signature = signatureText(signer.publicKey, signDetached(manifest, signer.secretKey));
    // Signed with the publisher's own key over four more bytes, so the key agrees and the check of
    // the bytes has to fail.
    if (fault == u"signature")
        signature = signatureText(publisher.publicKey, signDetached(manifest + "file", publisher.secretKey));
    // Put together by hand rather than by signatureText(), so that reading it fails before there
    // is a signature to check.
    if (fault == u"garbled")
        signature = "signature " + signDetached(manifest, publisher.secretKey).toHex() + '\n';
    // What is served for b.txt; the manifest keeps the hash and size of "new b" in these rows.
    const QByteArray b = fault == u"changed" ? "NEW b"
                         : fault == u"size"  ? "new b!"
                         : fault == u"short" ? "new "
                                             : "new b";
    serveRelease(fault == u"no manifest" ? QByteArray() : manifest, fault == u"no signature" ? QByteArray() : signature,
                 fault == u"twice" ? "a.txt\r\nb.txt\r\na.txt\r\n" : "a.txt\r\nb.txt\r\n",
                 {{"a.txt", "new a"}, {"b.txt", b}, {"c.txt", "new c"}});

    auto w = start("3\r\n", "[Url]\r\nversiya=2\r\n");
    // Taken after start(), which has written Setting.ini by then. The comparison also covers
    // manifest.txt and manifest.sig, which must not be kept from a refused release.
    const QStringList before = filesIn(m_own->path());
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(w->errors.size(), 1);
    QVERIFY2(w->errors.first().startsWith(message), qPrintable(w->errors.first()));
    QVERIFY(w->errors.first().endsWith(u"\nОбновление не установлено: ни один файл не заменён."_qs));
    // Nothing replaced, no temporary file left, the installed version as it was.
    QCOMPARE(readBytes(own(u"a.txt"_qs)), QByteArray("old a"));
    QCOMPARE(readBytes(own(u"b.txt"_qs)), QByteArray("old b"));
    QCOMPARE(filesIn(m_own->path()), before);
    QCOMPARE(readBytes(own(u"Setting.ini"_qs)), QByteArray("[Url]\r\nversiya=2\r\n"));
    QVERIFY(!control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText().contains(u"Программа обновлена"_qs));
    const QList<QByteArray> requests = m_server->distinctLines();
    // With a fault in b.txt, a.txt was already fetched and found correct, and still its old bytes
    // stand. For the other rows no program file was requested at all.
    QCOMPARE(requests.contains("GET /soft/a.txt HTTP/1.1"), filesFetched);
}

void UpdateTest::signingToolRoundTrips()
{
    // The publisher's tool makes the key, signs a release folder and checks it;
    // the updater built with that key installs the release.
    QTemporaryDir publisher;
    const QString secret = publisher.filePath(u"secret.key"_qs);
    // Writes the secret key to the given path and prints the public one on standard output.
    QProcess keygen;
    keygen.start(QStringLiteral(SIGN_UPDATE_EXE), {u"keygen"_qs, secret});
    QVERIFY(keygen.waitForFinished());
    QCOMPARE(keygen.exitCode(), 0);
    const QByteArray publicKey = keygen.readAllStandardOutput().trimmed();
    // Takes away the owner's read and write bits and expects nothing to remain, so access for the
    // group or others would fail the test.
    QCOMPARE(QFile::permissions(secret) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFile::Permissions());

    const QString release = publisher.filePath(u"release"_qs);
    // The release contains a file in a subfolder, so names with a slash pass through signing,
    // serving and installing.
    QVERIFY(QDir().mkpath(release + u"/morphology"_qs));
    writeBytes(release + u"/versiya.txt"_qs, "3\r\nИсправлено\r\n");
    writeBytes(release + u"/filelist.txt"_qs, "lorvane.exe\r\nmorphology/words.dawg\r\n");
    writeBytes(release + u"/lorvane.exe"_qs, "program");
    writeBytes(release + u"/morphology/words.dawg"_qs, "dictionary");
    // Runs the tool to its end and returns its exit status and its standard error, which is where
    // it explains a refusal.
    const auto tool = [](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral(SIGN_UPDATE_EXE), arguments);
        process.waitForFinished();
        return std::pair{process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
    };
    QCOMPARE(tool({u"sign"_qs, secret, release}).first, 0);
    // A successful check has status 0 and writes nothing to standard error.
    QCOMPARE(tool({u"verify"_qs, QString::fromLatin1(publicKey), release}), std::pair(0, QString()));

    QVERIFY(QDir(m_own->path()).mkpath(u"morphology"_qs));
    // The tool prints the key in Base64; the updater takes the raw bytes, as makeKeyPair()
    // delivers them.
    m_key = QByteArray::fromBase64(publicKey);
    // Serves the files that the tool wrote, not ones built by the test's own helpers, so the tool
    // and the updater have to agree on the format.
    serveRelease(readBytes(release + u"/manifest.txt"_qs), readBytes(release + u"/manifest.sig"_qs),
                 readBytes(release + u"/filelist.txt"_qs),
                 {{"lorvane.exe", "program"}, {"morphology/words.dawg", "dictionary"}});
    auto w = start(readBytes(release + u"/versiya.txt"_qs));
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(w->errors, QStringList());
    QCOMPARE(readBytes(own(u"morphology/words.dawg"_qs)), QByteArray("dictionary"));

    // A file changed after signing: the publisher's check says so, with status 1.
    writeBytes(release + u"/lorvane.exe"_qs, "altered");
    const auto [status, reason] = tool({u"verify"_qs, QString::fromLatin1(publicKey), release});
    QCOMPARE(status, 1);
    // The same sentence as the updater's own for such a file, followed by a line break.
    QCOMPARE(reason, u"Файл «lorvane.exe» не тот, что подписан: SHA-256 не совпадает\n"_qs);
}

// The rows cover a key that exists, a section without the key, a file without the section, no
// file, and a UTF-16 file. The other lines must come out with their text unchanged.
void UpdateTest::installedVersionWrittenInPlace_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // Section and key are found whatever their case and the spaces around "=". The section line
    // stays as it was, while the key's line is written anew as versiya=3,1, and the last line gets
    // the line break it lacked.
    QTest::newRow("the key's line") << QByteArray("; настройки\r\n[url]\r\nVersiya = 1\r\n[Other]\r\nk=v")
                                    << QByteArray("; настройки\r\n[url]\r\nversiya=3,1\r\n[Other]\r\nk=v\r\n");
    // The new line goes behind xml=a and before the empty line, so the gap between the sections
    // remains. Line ends become "\r\n" throughout.
    QTest::newRow("no key: at the end of the section")
        << QByteArray("[Url]\nxml=a\n\n[Other]\nk=v\n")
        << QByteArray("[Url]\r\nxml=a\r\nversiya=3,1\r\n\r\n[Other]\r\nk=v\r\n");
    QTest::newRow("no section") << QByteArray("[Other]\r\nk=v\r\n")
                                << QByteArray("[Other]\r\nk=v\r\n[Url]\r\nversiya=3,1\r\n");
    QTest::newRow("no file") << QByteArray() << QByteArray("[Url]\r\nversiya=3,1\r\n");
    // Puts the mark FF FE before the text's 16-bit units, two bytes for each.
    const auto utf16 = [](const QString &text) {
        return "\xFF\xFE" + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    };
    // A file that starts as UTF-16 stays UTF-16; the Cyrillic value would show a wrong conversion.
    QTest::newRow("UTF-16") << utf16(u"[Url]\r\nxml=путь\r\n"_qs) << utf16(u"[Url]\r\nxml=путь\r\nversiya=3,1\r\n"_qs);
}

void UpdateTest::installedVersionWrittenInPlace()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    const QString path = own(u"Setting.ini"_qs);
    // The rows are written in UTF-8 here; Setting.ini is Windows-1251 unless it starts as UTF-16.
    const auto onDisk = [](const QByteArray &text) {
        // Converts a row to the bytes expected on disk, so the Cyrillic comment of the first row
        // is one byte per letter there.
        return text.startsWith("\xFF\xFE") ? text
                                           : QByteArray(QStringEncoder("windows-1251").encode(QString::fromUtf8(text)));
    };
    // An empty row stands for a missing file, which writeIniValue() has to create.
    if (!before.isEmpty())
        writeBytes(path, onDisk(before));
    writeIniValue(path, u"Url"_qs, u"versiya"_qs, u"3,1"_qs);
    QCOMPARE(readBytes(path), onDisk(after));
    // Reading back checks that writer and reader agree on names and encoding.
    QCOMPARE(readIniValue(path, u"Url"_qs, u"versiya"_qs), u"3,1"_qs);
}

namespace {

// A figure of /proc/self/status in KiB ("VmHWM": the peak resident memory
// since the last resetPeak(), "VmRSS": what is resident now); -1 without it.
qint64 statusKib(const QByteArray &field)
{
    // Linux keeps these figures as text, one field to a line.
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The colon belongs to the match, so a field whose name merely begins alike is not taken.
        // From "VmRSS:   5120 kB" the number 5120 remains after cutting the name, trimming and
        // splitting at the space.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Sets the peak back to what is resident now; false where the system cannot.
bool resetPeak()
{
    QFile clear(u"/proc/self/clear_refs"_qs);
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// An answer that repeats the piece instead of ending after it. With a length it is announced in
// advance, and the 100 MiB row expects exactly that many bytes; without one the body is sent
// chunked and the receiver has to stop it.
HttpsServer::Answer endless(const QByteArray &piece, qint64 length = -1)
{
    HttpsServer::Answer answer(piece, "application/octet-stream");
    answer.endless = true;
    answer.declaredLength = length;
    answer.chunked = length < 0;
    return answer;
}

// Whether the system could set the immutable flag (root on a file system that has it).
bool setImmutable(const QString &path, bool on)
{
    // Opening for reading is enough, since the flags are read and set through the descriptor
    // without writing to the file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Changes this one flag in the value just read, so the file's other flags are written back as
    // they were.
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    return done;
}

} // namespace

// Builds the manifest and the list from the same files in the same order, so the two agree. The
// extra lines are added before signing and are therefore covered by the signature. Returns the
// manifest as served.
QByteArray UpdateTest::serveSigned(const KeyPair &publisher, const QByteArray &version,
                                   const QList<std::pair<QByteArray, QByteArray>> &files, const QByteArray &extraLines)
{
    QByteArray manifest = "Lorvane update 1\nversion " + version + "\nexpires " + expiry(30) + "\n";
    QByteArray list;
    for (const auto &[name, bytes] : files) {
        manifest += fileLine(name, bytes);
        list += name + "\r\n";
    }
    manifest += extraLines;
    serveRelease(manifest, signatureText(publisher.publicKey, signDetached(manifest, publisher.secretKey)), list,
                 files);
    return manifest;
}

// Answers far longer than they should be. The texts of the protocol have a limit of 65536 bytes; a
// signed program file is limited by the size in its manifest line.
void UpdateTest::oversizedBodiesStopped_data()
{
    QTest::addColumn<QString>("oversized");
    QTest::addColumn<QString>("message"); // how the error starts; empty: the update is installed
    const QString notReceived = u"Не получен %1 с сервера обновлений: ответ длиннее 65536 байт"_qs;
    QTest::newRow("endless versiya.txt") << u"versiya.txt"_qs << notReceived.arg(u"versiya.txt"_qs);
    QTest::newRow("endless manifest.txt") << u"manifest.txt"_qs << notReceived.arg(u"manifest.txt"_qs);
    QTest::newRow("endless manifest.sig") << u"manifest.sig"_qs << notReceived.arg(u"manifest.sig"_qs);
    // Fails in the middle of a run rather than while the manifest is fetched, and the message
    // lacks the introduction of the rows above.
    QTest::newRow("endless filelist.txt") << u"filelist.txt"_qs << u"ответ длиннее 65536 байт"_qs;
    QTest::newRow("a signed file, then endless bytes")
        << u"endless file"_qs << u"Файл «a.txt» не тот, что подписан: больше подписанных 5 байт"_qs;
    // Five bytes are signed and 3 GiB announced. Memory must not be reserved by the announced
    // length.
    QTest::newRow("a signed file announced as 3 GiB")
        << u"announced"_qs << u"Файл «a.txt» не тот, что подписан: больше подписанных 5 байт"_qs;
    // Here the manifest itself names 31 MiB, so the size is no obstacle. The expected text ends
    // before the reason, which leaves open which check refuses it.
    QTest::newRow("a signed file sent compressed 31:1")
        << u"compressed"_qs << u"Файл «a.txt» не тот, что подписан: "_qs;
    // Without a key there is no signed size to stop at, and the update is meant to succeed. What
    // the row tests is that the body is not gathered in memory.
    QTest::newRow("an unsigned file of 100 MiB, kept on disk as it arrives") << u"unsigned"_qs << QString();
}

// Measures how far the resident memory rises above its level before the run, besides checking the
// error and the folder.
void UpdateTest::oversizedBodiesStopped()
{
    QFETCH(QString, oversized);
    QFETCH(QString, message);
    const KeyPair publisher = makeKeyPair();
    // An empty key makes this row an unsigned update; the manifest served below is then not
    // needed.
    m_key = oversized == u"unsigned" ? QByteArray() : publisher.publicKey;
    const QByteArray zeros(31 << 20, '\0');
    const QByteArray a = oversized == u"compressed" ? zeros : QByteArray("new a");
    serveSigned(publisher, "3", {{"a.txt", a}});
    const QByteArray piece(64 << 10, 'x');
    // The names of the rows that end like this are file names on the server, so the endless answer
    // takes the place of the one registered by serveSigned().
    if (oversized.endsWith(u".txt"_qs) || oversized.endsWith(u".sig"_qs))
        m_server->answer("/soft/" + oversized.toUtf8(), endless(piece));
    // The first five bytes are exactly the signed ones, so a check that stopped reading there
    // would find nothing wrong.
    if (oversized == u"endless file")
        m_server->answer("/soft/a.txt", endless("new a" + piece));
    if (oversized == u"announced")
        m_server->answer("/soft/a.txt", endless(piece, qint64(3) << 30));
    if (oversized == u"compressed") {
        // qCompress() puts the length in four bytes before the zlib stream. They are cut off
        // because the HTTP coding "deflate" is the plain zlib stream.
        HttpsServer::Answer packed(qCompress(zeros, 9).mid(4), "application/octet-stream");
        packed.extraHeaders = "Content-Encoding: deflate\r\n";
        m_server->answer("/soft/a.txt", packed);
    }
    if (oversized == u"unsigned") {
        m_server->answer("/soft/filelist.txt", {"big.bin\r\n", "text/plain"});
        m_server->answer("/soft/big.bin", endless(piece, qint64(100) << 20));
    }
    if (!resetPeak())
        QSKIP("this system cannot reset the peak of resident memory");
    // Taken after the test's own large buffers are filled, so they are part of the starting level
    // and do not count as growth.
    const qint64 before = statusKib("VmRSS");
    std::unique_ptr<Updater> w;
    // This row needs the endless versiya.txt at start, and start() would put an ordinary answer in
    // its place.
    if (oversized == u"versiya.txt") {
        w = std::make_unique<Updater>(m_own->path(), m_work->path(), m_key);
        w->FormCreate();
    } else {
        w = start("3\r\n", "[Url]\r\nversiya=2\r\n");
        QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    }
    // The peak rather than the present figure, because memory used during the transfer may be
    // given back by now.
    const qint64 grownMib = (statusKib("VmHWM") - before) / 1024;
    qInfo("memory grown by %lld MiB", grownMib);
    // The bound of 64 MiB lies below the 100 MiB of the unsigned file, so a body held whole in
    // memory exceeds it.
    QVERIFY2(grownMib < 64, qPrintable(QString::number(grownMib)));
    if (message.isEmpty()) {
        QCOMPARE(w->errors, QStringList());
        QCOMPARE(QFileInfo(own(u"big.bin"_qs)).size(), qint64(100) << 20);
    } else {
        QCOMPARE(w->errors.size(), 1);
        QVERIFY2(w->errors.first().startsWith(message), qPrintable(w->errors.first()));
        QVERIFY(!QFile::exists(own(u"a.txt"_qs)));
    }
    // After success and refusal alike, the folder for files on their way is removed.
    QVERIFY(!QFile::exists(own(u".update-staging"_qs)));
}

// The installed version is the highest of three sources: Setting.ini, the release the updater was
// built as, and a kept manifest if the publisher signed it. With 1 in Setting.ini and 2 built in,
// 2 counts.
void UpdateTest::olderSignedReleaseRefused_data()
{
    QTest::addColumn<QByteArray>("settings"); // null: no Setting.ini
    QTest::addColumn<QString>("built");       // the release the updater is built as
    QTest::addColumn<QString>("recorded");    // the manifest kept from the last update: its version, and who signed it
    QTest::addColumn<QString>("installed");   // what the updater takes as installed
    QTest::newRow("a fresh copy: the shipped Setting.ini says 1")
        << QByteArray("[Url]\r\nversiya=1\r\n") << u"2"_qs << QString() << u"2"_qs;
    QTest::newRow("no Setting.ini") << QByteArray() << u"2"_qs << QString() << u"2"_qs;
    // The kept manifest says 3 and its signature fits the publisher's key, so it outweighs the 1
    // in Setting.ini.
    QTest::newRow("Setting.ini behind the last update")
        << QByteArray("[Url]\r\nversiya=1\r\n") << u"0"_qs << u"3 publisher"_qs << u"3"_qs;
    // The same manifest signed with another key is passed over, and the 1 of Setting.ini remains.
    QTest::newRow("a kept manifest someone else signed says nothing")
        << QByteArray("[Url]\r\nversiya=1\r\n") << u"0"_qs << u"3 other"_qs << u"1"_qs;
}

// Offers a correctly signed release 1,5 and expects a refusal whichever source gave the installed
// version.
void UpdateTest::olderSignedReleaseRefused()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, built);
    QFETCH(QString, recorded);
    QFETCH(QString, installed);
    const KeyPair publisher = makeKeyPair();
    m_key = publisher.publicKey;
    if (!recorded.isEmpty()) {
        const KeyPair signer = recorded.endsWith(u"publisher"_qs) ? publisher : makeKeyPair();
        // Expired long ago on purpose: the expiry limits how long a release may be installed, not
        // whether it was, so the version still counts. The text before the space, 3, is that
        // version.
        const QByteArray kept =
            "Lorvane update 1\nversion " + recorded.section(u' ', 0, 0).toUtf8() + "\nexpires " + expiry(-100) + "\n";
        writeBytes(own(u"manifest.txt"_qs), kept);
        writeBytes(own(u"manifest.sig"_qs), signatureText(signer.publicKey, signDetached(kept, signer.secretKey)));
    }
    // An older release, still within its expiry, served under a raised versiya.txt.
    serveSigned(publisher, "1,5", {{"a.txt", "old release"}});
    // The unsigned versiya.txt says 9 so that the click goes on to the manifest; with a lower
    // number the run would end before it.
    auto w = start("9\r\n", settings, version(built));
    QCOMPARE(w->LocalVersion, version(installed));
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(w->errors.size(), 1);
    // Against an installed 1 the signed 1,5 is newer, so it is the difference from the published 9
    // that refuses it. Against 2 or 3 the check for a newer version does.
    const QString expected = installed == u"1"_qs
                                 ? u"Версия в manifest.txt (1,5) не совпадает с опубликованной в versiya.txt (9)"_qs
                                 : u"Версия 1,5 в manifest.txt не новее установленной (%1)"_qs.arg(installed);
    QVERIFY2(w->errors.first().startsWith(expected), qPrintable(w->errors.first()));
    QVERIFY(!QFile::exists(own(u"a.txt"_qs)));
}

// Two obstacles that can be found before the first file is replaced.
void UpdateTest::targetThatCannotBeReplaced_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    // Such a file cannot be replaced even by root, so the refusal comes from the system.
    QTest::newRow("an immutable file") << u"immutable"_qs << u"Operation not permitted"_qs;
    QTest::newRow("a folder where a file was") << u"folder"_qs << u"на его месте не обычный файл"_qs;
}

// The obstacle is the second of three files. The first must not have been replaced when it is
// noticed, and the third shows that the run does not carry on behind it.
void UpdateTest::targetThatCannotBeReplaced()
{
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    const KeyPair publisher = makeKeyPair();
    m_key = publisher.publicKey;
    writeBytes(own(u"a.txt"_qs), "old a");
    writeBytes(own(u"c.txt"_qs), "old c");
    if (fault == u"folder") {
        QVERIFY(QDir(m_own->path()).mkdir(u"b.txt"_qs));
    } else {
        writeBytes(own(u"b.txt"_qs), "old b");
        if (!setImmutable(own(u"b.txt"_qs), true))
            QSKIP("the immutable flag needs root and a file system that has it");
    }
    // Without this the immutable file would keep the temporary folder from being deleted in
    // cleanup(). It takes effect when the method is left, which is before cleanup() is called,
    // also after a failed check.
    const auto mutableAgain = qScopeGuard([&] { setImmutable(own(u"b.txt"_qs), false); });
    serveSigned(publisher, "3", {{"a.txt", "new a"}, {"b.txt", "new b"}, {"c.txt", "new c"}});
    auto w = start("3\r\n", "[Url]\r\nversiya=2\r\n");
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(w->errors.size(), 1);
    QVERIFY2(w->errors.first().startsWith(u"Не удалось записать файл "_qs + QDir::toNativeSeparators(own(u"b.txt"_qs))
                                          + u": "_qs + reason),
             qPrintable(w->errors.first()));
    // This sentence, unlike the one about files put back, says that no replacement had begun.
    QVERIFY(w->errors.first().endsWith(u"\nОбновление не установлено: ни один файл не заменён."_qs));
    QCOMPARE(readBytes(own(u"a.txt"_qs)), QByteArray("old a"));
    QCOMPARE(readBytes(own(u"c.txt"_qs)), QByteArray("old c"));
    QCOMPARE(readBytes(own(u"Setting.ini"_qs)), QByteArray("[Url]\r\nversiya=2\r\n"));
    QVERIFY(!QFile::exists(own(u".update-staging"_qs)));
}

// Uses Installation without a window, because the obstacle has to appear between the check of the
// targets and the renames. The order is stage(), checkTargets(), putInPlace().
void UpdateTest::failedRenamePutsBackWhatWasReplaced()
{
    writeBytes(own(u"a.txt"_qs), "old a");
    {
        Installation installation(m_own->path());
        installation.stage(u"a.txt"_qs).write("new a");
        // Its folder does not exist in the program folder beforehand; by the end of checkTargets()
        // it does, or the rmdir() below would fail.
        installation.stage(u"sub/b.txt"_qs).write("new b");
        installation.checkTargets();
        // The folder of the second file turns into a file after the checks: its rename fails.
        QVERIFY(QDir(m_own->path()).rmdir(u"sub"_qs));
        // A file now has the name of the folder, so sub/b.txt cannot come into being.
        writeBytes(own(u"sub"_qs), "in the way");
        try {
            // a.txt is first in line and already replaced when the second rename fails, so its old
            // bytes have to be fetched back.
            installation.putInPlace();
            QFAIL("the second rename cannot succeed");
        } catch (const UpdateFailure &failure) {
            QVERIFY2(failure.text.startsWith(u"Не удалось записать файл "_qs
                                             + QDir::toNativeSeparators(own(u"sub/b.txt"_qs))),
                     qPrintable(failure.text));
            // The wording says that files had been replaced and were returned, which differs from
            // the message of a refusal before the first rename.
            QVERIFY2(failure.text.endsWith(
                         u"\nОбновление не установлено: заменённые файлы возвращены, в папке прежняя версия."_qs),
                     qPrintable(failure.text));
        }
        QCOMPARE(readBytes(own(u"a.txt"_qs)), QByteArray("old a"));
    }
    // Checked outside the block, after the Installation has been destroyed: neither b.txt nor a
    // saved old copy remains. The "sub" listed is the file written above.
    QCOMPARE(filesIn(m_own->path()), (QStringList{u"a.txt"_qs, u"services.ini"_qs, u"sub"_qs}));
    QVERIFY(!QFile::exists(own(u".update-staging"_qs)));
}

// The rule holds with and without signatures, so a valid key does not make plain HTTP acceptable.
void UpdateTest::plainHttpRefused_data()
{
    QTest::addColumn<bool>("withKey");
    QTest::newRow("without a key") << false;
    QTest::newRow("with a key") << true;
}

void UpdateTest::plainHttpRefused()
{
    QFETCH(bool, withKey);
    if (withKey)
        m_key = makeKeyPair().publicKey;
    // The same host and port, with only the scheme changed, so the refusal is due to the scheme.
    const QString plain = m_server->base().replace(u"https://"_qs, u"http://"_qs);
    m_server->writeServices(m_own->path(), "[update]\r\nserver=" + plain.toUtf8() + "\r\n");
    auto w = start("2\r\n");
    QCOMPARE(w->errors.size(), 1);
    QVERIFY2(w->errors.first().startsWith(
                 u"Не получен versiya.txt с сервера обновлений: Сервер обновлений должен быть https://…"_qs),
             qPrintable(w->errors.first()));
    // The address is turned down before a request is sent, not after an answer.
    QVERIFY(m_server->requests.isEmpty());
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QVERIFY(m_server->requests.isEmpty());
}

void UpdateTest::killedRunLeavesOnlyTheStagingFolder()
{
    // While a file is on its way, nothing new stands in the program folder
    // itself: all a kill could leave is in the staging folder...
    auto w = start("2\r\n");
    // Taken after start(), so the files which the start itself leaves are not mistaken for parts
    // of the download.
    const QStringList before = filesIn(m_own->path());
    HttpsServer::Answer slow(QByteArray(40, 'B'), "application/octet-stream");
    // Stretches the transfer, so that the 50 ms timer below gets its look while the file is
    // incomplete.
    slow.trickleMs = 10;
    m_server->answer("/soft/filelist.txt", {"big.bin\r\n", "text/plain"});
    m_server->answer("/soft/big.bin", slow);
    QStringList duringDownload;
    QStringList staged;
    QTimer look;
    look.setInterval(50);
    connect(&look, &QTimer::timeout, this, [&] {
        // Waits until the file has been requested and then takes one picture only; a later one
        // could show the finished state.
        if (m_server->requestsTo("/soft/big.bin").isEmpty() || !duringDownload.isEmpty())
            return;
        duringDownload = filesIn(m_own->path());
        // The unfinished file lies here under a name that begins with "file-", not under its final
        // name.
        staged = filesIn(own(u".update-staging"_qs));
    });
    look.start();
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(w->errors, QStringList());
    QCOMPARE(duringDownload, before);
    QCOMPARE(staged.size(), 1);
    QVERIFY(staged.first().startsWith(u"file-"_qs));

    // ...and the next start clears it.
    QVERIFY(QDir(m_own->path()).mkdir(u".update-staging"_qs));
    // Plays the remains of a run that was killed.
    writeBytes(own(u".update-staging/file-Ab12Cd"_qs), "half a program");
    // The updater returned is dropped at once: the start alone has to clear the folder, without a
    // click.
    start("2\r\n");
    QVERIFY(!QFile::exists(own(u".update-staging"_qs)));
}

// The same rule as for signed releases, here without a key. The whole list is checked before the
// first download, as the missing request for a.txt shows.
void UpdateTest::nameListedTwiceRefused()
{
    auto w = start("2\r\n");
    m_server->answer("/soft/filelist.txt", {"a.txt\r\nb.txt\r\na.txt\r\n", "text/plain"});
    m_server->answer("/soft/a.txt", {"A", "text/plain"});
    m_server->answer("/soft/b.txt", {"B", "text/plain"});
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(w->errors, QStringList{u"Файл «a.txt» назван в filelist.txt второй раз"_qs});
    QCOMPARE(m_server->requestsTo("/soft/a.txt").size(), 0);
}

// A link may stand in for the saved notes, for a program file or for a whole folder. Following it
// would write outside the folders given to the updater.
void UpdateTest::noWriteThroughLinks_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("versiya.txt in the start folder") << u"versiya"_qs;
    QTest::newRow("a program file") << u"file"_qs;
    QTest::newRow("a folder of the program, signed") << u"folder"_qs;
}

// The links lead to a folder of their own with one file in it. Whichever way the row goes, that
// folder must hold the same file with the same bytes at the end.
void UpdateTest::noWriteThroughLinks()
{
    QFETCH(QString, link);
    QTemporaryDir elsewhere;
    writeBytes(elsewhere.filePath(u"kept.txt"_qs), "kept");
    if (link == u"versiya") {
        // The first argument is what the link points to, the second is where the link is made.
        QVERIFY(QFile::link(elsewhere.filePath(u"kept.txt"_qs), m_work->filePath(u"versiya.txt"_qs)));
        auto w = start("2\r\nnotes\r\n");
        QCOMPARE(w->errors.size(), 1);
        QVERIFY2(w->errors.first().contains(u"на его месте не обычный файл"_qs), qPrintable(w->errors.first()));
    } else if (link == u"file") {
        QVERIFY(QFile::link(elsewhere.filePath(u"kept.txt"_qs), own(u"a.txt"_qs)));
        auto w = start("2\r\n");
        m_server->answer("/soft/filelist.txt", {"a.txt\r\n", "text/plain"});
        m_server->answer("/soft/a.txt", {"A", "text/plain"});
        QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
        QCOMPARE(w->errors.size(), 1);
        QVERIFY2(w->errors.first().contains(u"на его месте не обычный файл"_qs), qPrintable(w->errors.first()));
        // The link is also left in place; it is not replaced by the downloaded file.
        QVERIFY(QFileInfo(own(u"a.txt"_qs)).isSymLink());
    } else {
        const KeyPair publisher = makeKeyPair();
        m_key = publisher.publicKey;
        // The link is a parent folder here, so a look at the last part of the name, words.dawg,
        // would not reveal it.
        QVERIFY(QFile::link(elsewhere.path(), own(u"morphology"_qs)));
        serveSigned(publisher, "3", {{"lorvane.exe", "program"}, {"morphology/words.dawg", "dictionary"}});
        auto w = start("3\r\n", "[Url]\r\nversiya=2\r\n");
        QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
        QCOMPARE(w->errors.size(), 1);
        QVERIFY2(w->errors.first().contains(u"не папка, а ссылка или файл"_qs), qPrintable(w->errors.first()));
        QVERIFY(w->errors.first().endsWith(u"ни один файл не заменён."_qs));
        // Listed before the file with the bad folder and still not installed: folders are checked
        // before the first replacement.
        QVERIFY(!QFile::exists(own(u"lorvane.exe"_qs)));
    }
    QCOMPARE(filesIn(elsewhere.path()), QStringList{u"kept.txt"_qs});
    QCOMPARE(readBytes(elsewhere.filePath(u"kept.txt"_qs)), QByteArray("kept"));
}

// A replaced file takes over the permissions of the old one, except for those that would let the
// new bytes run as another user or group.
void UpdateTest::setuidBitNotCarriedOver()
{
    writeBytes(own(u"tool.exe"_qs), "old tool");
    // 06755 is 0755 with the setuid bit (04000) and the setgid bit (02000).
    QVERIFY(::chmod(QFile::encodeName(own(u"tool.exe"_qs)).constData(), 06755) == 0);
    auto w = start("2\r\n");
    m_server->answer("/soft/filelist.txt", {"tool.exe\r\n", "text/plain"});
    m_server->answer("/soft/tool.exe", {"new tool", "application/octet-stream"});
    QTest::mouseClick(control<QPushButton>(w.get(), "Button1"), Qt::LeftButton);
    QCOMPARE(w->errors, QStringList());
    QCOMPARE(readBytes(own(u"tool.exe"_qs)), QByteArray("new tool"));
    struct stat status = {};
    QCOMPARE(::stat(QFile::encodeName(own(u"tool.exe"_qs)).constData(), &status), 0);
    // The mask 07777 keeps the special bits in the comparison; with 0777 a surviving setuid bit
    // would go unnoticed.
    QCOMPARE(status.st_mode & 07777, mode_t(0755));
}

void UpdateTest::certificateFailureNamed()
{
    // Without the tests' authority the server's certificate is not trusted.
    writeBytes(own(u"services.ini"_qs), "[update]\r\nserver=" + m_server->base().toUtf8() + "\r\n");
    auto w = start("2\r\n");
    // A failed TLS check has its own wording with the host's name, so it can be told from a server
    // that does not answer.
    QCOMPARE(w->errors.size(), 1);
    QVERIFY2(w->errors.first().startsWith(
                 u"Не получен versiya.txt с сервера обновлений: Ошибка TLS при соединении с 127.0.0.1: "
                 "сертификат сервера не прошёл проверку"_qs),
             qPrintable(w->errors.first()));
}

// With a key, the notes of versiya.txt are not shown; those in the manifest's "note" lines take
// their place once the signature and the version have been checked. A valid manifest without notes
// gives the version alone, without the remark about an unsigned description.
void UpdateTest::notesShownOnlyWhenSigned_data()
{
    QTest::addColumn<QString>("manifest");
    QTest::addColumn<QString>("shown");
    const QString notShown = u"Версия 3\n(описание не подписано и не показано)"_qs;
    // A line with nothing but "note" is an empty line in the log.
    QTest::newRow("signed notes") << u"notes"_qs << u"Версия 3\nНовое: подписано\n\nИсправлено"_qs;
    QTest::newRow("a manifest without notes") << u"plain"_qs << u"Версия 3"_qs;
    QTest::newRow("signed by someone else") << u"other key"_qs << notShown;
    QTest::newRow("a manifest of another version") << u"other version"_qs << notShown;
    QTest::newRow("no manifest") << u"none"_qs << notShown;
}

// The notes are fetched and checked at start, so no click is needed here.
void UpdateTest::notesShownOnlyWhenSigned()
{
    QFETCH(QString, manifest);
    QFETCH(QString, shown);
    const KeyPair publisher = makeKeyPair();
    m_key = publisher.publicKey;
    const QByteArray notes = u"note Новое: подписано\nnote\nnote Исправлено\n"_qs.toUtf8();
    // With "none" nothing is registered and the request for the manifest gets a 404.
    if (manifest != u"none")
        serveSigned(manifest == u"other key" ? makeKeyPair() : publisher, manifest == u"other version" ? "2" : "3",
                    {{"a.txt", "new a"}}, manifest == u"plain" ? QByteArray() : notes);
    auto w = start(u"3\r\nНеподписанное описание\r\n"_qs.toUtf8());
    // A manifest that is missing or does not fit is no error at the start; it only costs the
    // notes. A click would report it.
    QCOMPARE(w->errors, QStringList());
    QCOMPARE(control<QPlainTextEdit>(w.get(), "Memo1")->toPlainText(), shown);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // Turns "other key" into "other-key" for the file name of the screenshot.
    saveScreenshot(w.get(), u"updater-notes-"_qs + QString(manifest).replace(u' ', u'-'));
    // The log does not wrap: every line fits its width.
    QVERIFY(!control<QPlainTextEdit>(w.get(), "Memo1")->horizontalScrollBar()->isVisible());
}

// The tool should turn down a release that the updater would refuse later, while the publisher can
// still correct it.
void UpdateTest::signingToolRefusesWhatTheUpdaterWould_data()
{
    QTest::addColumn<QByteArray>("versionFile");
    QTest::addColumn<QByteArray>("fileList");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says"); // in the manifest when signed, else on standard error
    QTest::newRow("a version that is no number")
        << QByteArray("3 beta\r\n") << QByteArray("a.txt\r\n") << 1 << u"«3 beta» — не номер версии"_qs;
    QTest::newRow("a name listed twice") << QByteArray("3\r\n") << QByteArray("a.txt\r\na.txt\r\n") << 1
                                         << u"Файл «a.txt» назван в filelist.txt второй раз"_qs;
    // The notes below the version become "note" lines of the manifest.
    QTest::newRow("the release notes are signed")
        << u"3,1\r\nИсправлено\r\n"_qs.toUtf8() << QByteArray("a.txt\r\n") << 0 << u"note Исправлено\n"_qs;
}

// Each row is a small release folder made for the purpose, signed with a new key.
void UpdateTest::signingToolRefusesWhatTheUpdaterWould()
{
    QFETCH(QByteArray, versionFile);
    QFETCH(QByteArray, fileList);
    QFETCH(int, status);
    QFETCH(QString, says);
    QTemporaryDir publisher;
    const QString secret = publisher.filePath(u"secret.key"_qs);
    QProcess tool;
    // One QProcess serves for both runs, so the first has to be finished before the second is
    // started.
    tool.start(QStringLiteral(SIGN_UPDATE_EXE), {u"keygen"_qs, secret});
    QVERIFY(tool.waitForFinished());
    writeBytes(publisher.filePath(u"versiya.txt"_qs), versionFile);
    writeBytes(publisher.filePath(u"filelist.txt"_qs), fileList);
    writeBytes(publisher.filePath(u"a.txt"_qs), "A");
    tool.start(QStringLiteral(SIGN_UPDATE_EXE), {u"sign"_qs, secret, publisher.path()});
    QVERIFY(tool.waitForFinished());
    QCOMPARE(tool.exitCode(), status);
    if (status == 0) {
        // The note lines come after the file lines, so the last note ends the manifest.
        QVERIFY(QString::fromUtf8(readBytes(publisher.filePath(u"manifest.txt"_qs))).endsWith(says));
    } else {
        QVERIFY(QString::fromUtf8(tool.readAllStandardError()).contains(says));
        // A refusal leaves no manifest behind that could be published by mistake.
        QVERIFY(!QFile::exists(publisher.filePath(u"manifest.txt"_qs)));
    }
}

// Supplies main() and runs the slots. The class is declared in a .cpp file, so its generated
// meta-object code has to be included below.
QTEST_MAIN(UpdateTest)
#include "tst_update.moc"
