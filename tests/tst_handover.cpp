/*
 * Checks how the main program replaces its updater at the start: it asks the open updater window
 * to close, then puts update_new.exe in the place of update.exe. The first tests call
 * updateHandOver() directly or through createForms(), with a RecordingDesktop that notes the close
 * request instead of a real desktop. The last two run real processes on an X server of their own,
 * which VirtualDisplay starts, and they are skipped where none starts.
 */
#include "httpsserver.h"
#include "seams/dialogs.h"
#include "settings/folders.h"
#include "testsupport.h"
#include "testwindows.h"
#include "windows/createforms.h"
#include "windows/handover.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A private X server for one test; skips the test where none can be started.
class VirtualDisplay {
public:
    // False when no X server could be started (the test is then skipped).
    // Each display gets a number of its own, never one that a server that
    // has just ended may still be releasing; -noreset keeps the server from
    // restarting (and refusing connections) whenever its last client leaves.
    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_qs);
        if (xvfb.isEmpty())
            return false;
        // Sends the server's messages to the test's own error output, so that its standard output
        // carries nothing but the display number.
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Numbers start between 100 and 499 depending on the process, so test programs running
        // side by side seldom meet: process 12345 starts at 100 + 345 = 445. Being static, the
        // counter goes on from one display to the next.
        static int next = 100 + int(QCoreApplication::applicationPid() % 400);
        for (int attempt = 0; attempt < 20; ++attempt) {
            const int number = next++;
            // A lock file means that the number is taken or was left behind. Skipping it uses up
            // one of the 20 attempts.
            if (QFile::exists(u"/tmp/.X%1-lock"_qs.arg(number)))
                continue;
            m_server.start(xvfb, {u":%1"_qs.arg(number), u"-displayfd"_qs, u"1"_qs, u"-screen"_qs, u"0"_qs,
                                  u"1280x1024x24"_qs, u"-nolisten"_qs, u"tcp"_qs, u"-noreset"_qs});
            // With -displayfd 1 the server writes its number to standard output once it accepts
            // connections, so the first output is the sign that clients may start.
            if (m_server.waitForReadyRead(10000)) {
                name = u":"_qs + QString::fromLatin1(m_server.readAllStandardOutput()).trimmed();
                environment.insert(u"DISPLAY"_qs, name);
                environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
                return true;
            }
            // The same QProcess is used for the next attempt, and it cannot start again before the
            // failed server has ended.
            m_server.kill();
            m_server.waitForFinished(5000);
        }
        return false;
    }
    ~VirtualDisplay()
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    bool running() const { return m_server.state() == QProcess::Running; }
    QString name;
    // Handed to the child processes. start() changes this copy alone, so the test's own DISPLAY
    // stays as it was.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

private:
    QProcess m_server;
};

} // namespace

class HandOverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Set before each test, because two of them check Dialogs::shown() to prove that the hand-over
    // bothers the user with no message.
    void init() { Dialogs::setScripted(true); }
    void swapsUpdaterWhenNewOneIsPresent_data();
    void swapsUpdaterWhenNewOneIsPresent();
    void runsWhileMainWindowIsCreated_data();
    void runsWhileMainWindowIsCreated();
    void updaterStillHeldKeepsNewFileForNextStart();
    void closesRealUpdaterWindowUnderX11();
    void realUpdaterIsReplacedEndToEnd();
};

void HandOverTest::swapsUpdaterWhenNewOneIsPresent_data()
{
    QTest::addColumn<bool>("oldPresent");
    QTest::newRow("new and old updater") << true;
    QTest::newRow("new updater only") << false;
}

void HandOverTest::swapsUpdaterWhenNewOneIsPresent()
{
    QFETCH(bool, oldPresent);
    TempFolders dirs;
    RecordingDesktop desktop;
    writeBytes(dirs.work(u"update_new.exe"_qs), "new");
    if (oldPresent)
        writeBytes(dirs.work(u"update.exe"_qs), "old");
    updateHandOver(dirs.work());
    QCOMPARE(readBytes(dirs.work(u"update.exe"_qs)), QByteArray("new"));
    QVERIFY(!QFile::exists(dirs.work(u"update_new.exe"_qs)));
    // The close request goes out even when there is no old update.exe, since the file's absence
    // does not decide it.
    QCOMPARE(desktop.calls, QStringList{u"close Обновление программы Lorvane 5000"_qs});
}

// A swap is expected in one case alone: a regular update_new.exe in the working folder of a copy
// that is not installed.
void HandOverTest::runsWhileMainWindowIsCreated_data()
{
    QTest::addColumn<bool>("newInWork");
    QTest::addColumn<bool>("newInProgram");
    QTest::addColumn<bool>("newIsFolder");
    QTest::addColumn<bool>("installed");
    QTest::addColumn<bool>("swapped");
    QTest::newRow("no new updater") << false << false << false << false << false;
    QTest::newRow("new updater only in the program folder") << false << true << false << false << false;
    QTest::newRow("a folder named update_new.exe") << false << false << true << false << false;
    QTest::newRow("new updater in the working folder") << true << false << false << false << true;
    QTest::newRow("an installed copy: updates come with the package") << true << false << false << true << false;
}

void HandOverTest::runsWhileMainWindowIsCreated()
{
    QFETCH(bool, newInWork);
    QFETCH(bool, newInProgram);
    QFETCH(bool, newIsFolder);
    QFETCH(bool, installed);
    QFETCH(bool, swapped);
    TempFolders dirs;
    // Must be set before createForms(), as the hand-over runs inside that call.
    folders().installed = installed;
    RecordingDesktop desktop;
    writeBytes(dirs.work(u"update.exe"_qs), "old");
    if (newInWork)
        writeBytes(dirs.work(u"update_new.exe"_qs), "new");
    if (newInProgram)
        writeBytes(dirs.program(u"update_new.exe"_qs), "new");
    if (newIsFolder)
        QDir(dirs.work()).mkdir(u"update_new.exe"_qs);
    createForms();
    destroyForms();
    QCOMPARE(readBytes(dirs.work(u"update.exe"_qs)), swapped ? QByteArray("new") : QByteArray("old"));
    // Without a swap no window may be asked to close either, so the conditions have to be checked
    // before the close request.
    QCOMPARE(desktop.calls.isEmpty(), !swapped);
    QVERIFY(Dialogs::shown().isEmpty());
}

void HandOverTest::updaterStillHeldKeepsNewFileForNextStart()
{
    TempFolders dirs;
    RecordingDesktop desktop;
    // An "update.exe" that cannot be deleted: a folder with content.
    QDir(dirs.work()).mkpath(u"update.exe/held"_qs);
    writeBytes(dirs.work(u"update_new.exe"_qs), "new");
    updateHandOver(dirs.work());
    // The new file must outlive the failed swap, or the next start would have nothing to put in
    // place.
    QCOMPARE(readBytes(dirs.work(u"update_new.exe"_qs)), QByteArray("new"));
    QVERIFY(QFileInfo(dirs.work(u"update.exe"_qs)).isDir());
    QVERIFY(Dialogs::shown().isEmpty());
}

// A real updater window in another process, on a real X server, is closed by
// the start of the real main program, which then swaps the files.
void HandOverTest::closesRealUpdaterWindowUnderX11()
{
    // Declared before the processes and so destroyed after them: the server outlives its clients.
    VirtualDisplay display;
    if (!display.start())
        QSKIP("Xvfb is not installed or does not start: no X server for the window hand-over test");
    const QProcessEnvironment env = display.environment;

    QProcess updater;
    updater.setProcessEnvironment(env);
    updater.start(QStringLiteral(TITLED_WINDOW), {updaterWindowTitle});
    // The helper prints "shown" when its window is up. Starting the main program sooner could let
    // it look for a window that is not there yet.
    QVERIFY(updater.waitForReadyRead(10000));
    QCOMPARE(updater.readLine().trimmed(), QByteArray("shown"));

    TempFolders dirs;
    writeBytes(dirs.work(u"update.exe"_qs), "old");
    writeBytes(dirs.work(u"update_new.exe"_qs), "new");
    QProcess lorvane;
    lorvane.setProcessEnvironment(env);
    // The hand-over looks for update_new.exe in the working folder, so this is what points the
    // program at the test files.
    lorvane.setWorkingDirectory(dirs.work());
    lorvane.start(QStringLiteral(LORVANE_EXE), {});
    QVERIFY(lorvane.waitForStarted(10000));
    // The main program goes on running after the swap, so it has to be killed on each way out, a
    // failed check included.
    auto stopLorvane = qScopeGuard([&] {
        lorvane.kill();
        lorvane.waitForFinished(5000);
    });

    QVERIFY2(updater.waitForFinished(10000), "the updater window was not asked to close");
    // Tells a window that closed on request from a process that crashed.
    QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
    // The files are swapped after the updater has gone, at a moment the test cannot see, so it
    // polls for up to 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(dirs.work(u"update_new.exe"_qs)), 10000);
    QCOMPARE(readBytes(dirs.work(u"update.exe"_qs)), QByteArray("new"));
    QCOMPARE(lorvane.state(), QProcess::Running);
}

// The real updater, open with its window in the program folder, is closed by
// the start of the real main program there and replaced by update_new.exe.
void HandOverTest::realUpdaterIsReplacedEndToEnd()
{
    VirtualDisplay display;
    if (!display.start())
        QSKIP("Xvfb is not installed or does not start: no X server for the updater hand-over test");
    QTemporaryDir folder;
    HttpsServer server;
    // Points the updater at the local server, so that the test needs no network.
    server.writeServices(folder.path(), "[update]\r\nserver=" + server.base().toUtf8() + "\r\n");
    server.answer("/soft/versiya.txt", {"2\r\nnotes\r\n", "text/plain"});
    // A copy, because this file is going to be replaced. The main program is merely run, so a link
    // is enough for it.
    QVERIFY(QFile::copy(QStringLiteral(UPDATE_EXE), folder.filePath(u"update.exe"_qs)));
    QVERIFY(QFile::link(QStringLiteral(LORVANE_EXE), folder.filePath(u"lorvane"_qs)));

    QProcess updater;
    updater.setProcessEnvironment(display.environment);
    updater.setWorkingDirectory(folder.path());
    updater.start(folder.filePath(u"update.exe"_qs), {});
    QVERIFY(updater.waitForStarted(10000));
    const QByteArray oldDisplay = qgetenv("DISPLAY");
    // x11WindowExists() is given a title and no display, so the private display has to be named in
    // this process's own environment. The guard below puts the old value back.
    qputenv("DISPLAY", display.name.toUtf8());
    const auto restoreDisplay = qScopeGuard([&] { qputenv("DISPLAY", oldDisplay); });
    // Polling keeps this process handling events while it waits. In the failure text arg() fills
    // the lowest marker first, so %5, though it stands at the front, receives the last value,
    // running().
    QTRY_VERIFY2_WITH_TIMEOUT(x11WindowExists(updaterWindowTitle),
                              qPrintable(QStringLiteral("xvfb %5, requests %1, updater %2, display %3: %4")
                                             .arg(server.requests.size())
                                             .arg(int(updater.state()))
                                             .arg(display.name, QString::fromLocal8Bit(updater.readAllStandardError()))
                                             .arg(display.running())),
                              15000);

    // Written once the updater's window is up, so that the old updater is open when the main
    // program finds the new file.
    writeBytes(folder.filePath(u"update_new.exe"_qs), "new updater");
    QProcess lorvane;
    lorvane.setProcessEnvironment(display.environment);
    lorvane.setWorkingDirectory(folder.path());
    lorvane.start(folder.filePath(u"lorvane"_qs), {});
    QVERIFY(lorvane.waitForStarted(10000));
    const auto stopLorvane = qScopeGuard([&] {
        lorvane.kill();
        lorvane.waitForFinished(5000);
    });
    // Polls instead of blocking in waitForFinished(), so that events are still handled while the
    // updater closes.
    QTRY_COMPARE_WITH_TIMEOUT(updater.state(), QProcess::NotRunning, 15000);
    QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
    QTRY_COMPARE_WITH_TIMEOUT(readBytes(folder.filePath(u"update.exe"_qs)), QByteArray("new updater"), 10000);
    QVERIFY(!QFile::exists(folder.filePath(u"update_new.exe"_qs)));
}

QTEST_MAIN(HandOverTest)
#include "tst_handover.moc"
