#include "dialogs.h"
#include "forms.h"
#include "handover.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class HandOverTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::setScripted(true); }
    void swapsUpdaterWhenNewOneIsPresent_data();
    void swapsUpdaterWhenNewOneIsPresent();
    void runsWhileMainWindowIsCreated();
    void updaterStillHeldKeepsNewFileForNextStart();
    void closesRealUpdaterWindowUnderX11();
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
    QCOMPARE(desktop.calls, QStringList{u"close Обновление программы Lorvane 5000"_qs});
}

void HandOverTest::runsWhileMainWindowIsCreated()
{
    struct Case {
        const char *name;
        bool newInWork, newInProgram, newIsFolder;
        bool swapped;
    };
    const Case cases[] = {
        {"no new updater", false, false, false, false},
        {"new updater only in the program folder", false, true, false, false},
        {"a folder named update_new.exe", false, false, true, false},
        {"new updater in the working folder", true, false, false, true},
    };
    for (const Case &c : cases) {
        TempFolders dirs;
        RecordingDesktop desktop;
        writeBytes(dirs.work(u"update.exe"_qs), "old");
        if (c.newInWork)
            writeBytes(dirs.work(u"update_new.exe"_qs), "new");
        if (c.newInProgram)
            writeBytes(dirs.program(u"update_new.exe"_qs), "new");
        if (c.newIsFolder)
            QDir(dirs.work()).mkdir(u"update_new.exe"_qs);
        createForms();
        destroyForms();
        QVERIFY2(readBytes(dirs.work(u"update.exe"_qs)) == (c.swapped ? "new" : "old"), c.name);
        QVERIFY2(desktop.calls.isEmpty() != c.swapped, c.name);
        QVERIFY2(Dialogs::shown().isEmpty(), c.name);
    }
}

void HandOverTest::updaterStillHeldKeepsNewFileForNextStart()
{
    TempFolders dirs;
    RecordingDesktop desktop;
    // An "update.exe" that cannot be deleted: a folder with content.
    QDir(dirs.work()).mkpath(u"update.exe/held"_qs);
    writeBytes(dirs.work(u"update_new.exe"_qs), "new");
    updateHandOver(dirs.work());
    QCOMPARE(readBytes(dirs.work(u"update_new.exe"_qs)), QByteArray("new"));
    QVERIFY(QFileInfo(dirs.work(u"update.exe"_qs)).isDir());
    QVERIFY(Dialogs::shown().isEmpty());
}

// A real updater window in another process, on a real X server, is closed by
// the start of the real main program, which then swaps the files.
void HandOverTest::closesRealUpdaterWindowUnderX11()
{
    const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_qs);
    if (xvfb.isEmpty())
        QSKIP("Xvfb is not installed: no X server for the window hand-over test");
    QProcess server;
    server.start(xvfb, {u"-displayfd"_qs, u"1"_qs, u"-screen"_qs, u"0"_qs, u"1280x1024x24"_qs, u"-nolisten"_qs, u"tcp"_qs});
    if (!server.waitForReadyRead(10000))
        QSKIP("Xvfb could not be started");
    const QString display = u":"_qs + QString::fromLatin1(server.readAllStandardOutput()).trimmed();
    auto cleanup = qScopeGuard([&] {
        server.terminate();
        server.waitForFinished(5000);
    });

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_qs, display);
    env.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);

    QProcess updater;
    updater.setProcessEnvironment(env);
    updater.start(QStringLiteral(TITLED_WINDOW), {updaterWindowTitle});
    QVERIFY(updater.waitForReadyRead(10000));
    QCOMPARE(updater.readLine().trimmed(), QByteArray("shown"));

    TempFolders dirs;
    writeBytes(dirs.work(u"update.exe"_qs), "old");
    writeBytes(dirs.work(u"update_new.exe"_qs), "new");
    QProcess lorvane;
    lorvane.setProcessEnvironment(env);
    lorvane.setWorkingDirectory(dirs.work());
    lorvane.start(QStringLiteral(LORVANE_EXE), {});
    QVERIFY(lorvane.waitForStarted(10000));
    auto stopLorvane = qScopeGuard([&] {
        lorvane.kill();
        lorvane.waitForFinished(5000);
    });

    QVERIFY2(updater.waitForFinished(10000), "the updater window was not asked to close");
    QCOMPARE(updater.exitStatus(), QProcess::NormalExit);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(dirs.work(u"update_new.exe"_qs)), 10000);
    QCOMPARE(readBytes(dirs.work(u"update.exe"_qs)), QByteArray("new"));
    QCOMPARE(lorvane.state(), QProcess::Running);
}

QTEST_MAIN(HandOverTest)
#include "tst_handover.moc"
