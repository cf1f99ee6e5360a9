/*
 * Checks which folders startFolders() chooses for a portable and for an installed copy, and what
 * it puts into the user's folder. Before each test init() rebuilds a package tree under m_root and
 * an empty home under m_home; install() then turns the portable copy into an installed one. The
 * tests steer the outcome through HOME and XDG_DATA_HOME, and compare both the returned Folders
 * and the files left on disk.
 */
#include "error.h"
#include "settings/folders.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The folders of a portable copy and of an installed one, laid out as the
// package lays it out: <root>/lib/lorvane/ and <root>/share/lorvane/defaults/.
class FoldersTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void portableCopyKeepsItsFolder();
    void installedCopyMakesTheUserFolderOnce_data();
    void installedCopyMakesTheUserFolderOnce();
    void installedCopyKeepsWhatTheUserHas();
    void userFolderThatCannotBeMade();

private:
    QString root(const QString &name) const { return m_root.filePath(name); }
    QString binaries() const { return root(u"lib/lorvane"_qs); }
    void install();

    QTemporaryDir m_root;
    QTemporaryDir m_home;
};

void FoldersTest::init()
{
    // This deletes the temporary folder itself as well; the mkpath() below brings it back as a
    // parent of the binaries folder.
    QDir(m_root.path()).removeRecursively();
    QDir().mkpath(binaries());
    QDir().mkpath(root(u"share/lorvane/defaults"_qs));
    writeBytes(root(u"share/lorvane/defaults/Setting.ini"_qs), "[Url]\r\nxml=nety\r\n");
    writeBytes(root(u"share/lorvane/defaults/tz.txt"_qs), "Тема: [name]\r\n");
    writeBytes(root(u"share/lorvane/defaults/services.ini"_qs), "[search]\r\nxmlproxy_key=\r\n");
    // The default is readable by everyone on purpose: a plain copy would carry these bits over,
    // and the 0600 check later would catch it.
    QFile::setPermissions(root(u"share/lorvane/defaults/services.ini"_qs),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    QDir(m_home.path()).removeRecursively();
    QDir().mkpath(m_home.path());
    qputenv("HOME", m_home.path().toLocal8Bit());
    // Clears what the session or an earlier test row has set, since the environment lasts as long
    // as the process.
    qunsetenv("XDG_DATA_HOME");
}

void FoldersTest::install()
{
    // The mere presence of this empty file beside the binaries marks an installed copy.
    writeBytes(binaries() + u"/installed-copy"_qs, "");
}

void FoldersTest::portableCopyKeepsItsFolder()
{
    const Folders found = startFolders(binaries(), u"/somewhere"_qs);
    QCOMPARE(found.programDir, binaries());
    QCOMPARE(found.workDir, u"/somewhere"_qs);
    QCOMPARE(found.binaryDir, binaries());
    QVERIFY(!found.installed);
    QVERIFY(!QFile::exists(m_home.filePath(u".local/share/Lorvane"_qs)));
}

void FoldersTest::installedCopyMakesTheUserFolderOnce_data()
{
    QTest::addColumn<QByteArray>("xdgDataHome"); // empty: unset
    QTest::addColumn<QString>("expected");       // under HOME
    QTest::newRow("XDG_DATA_HOME unset") << QByteArray() << u".local/share/Lorvane"_qs;
    QTest::newRow("XDG_DATA_HOME set") << QByteArray("/data") << u"data/Lorvane"_qs;
    QTest::newRow("a relative XDG_DATA_HOME is ignored") << QByteArray("data") << u".local/share/Lorvane"_qs;
}

void FoldersTest::installedCopyMakesTheUserFolderOnce()
{
    QFETCH(QByteArray, xdgDataHome);
    QFETCH(QString, expected);
    // An absolute value is moved under the temporary home: "/data" becomes <home>/data, hence the
    // expected "data/Lorvane". The relative "data" is passed on as it is.
    if (!xdgDataHome.isEmpty())
        qputenv("XDG_DATA_HOME", xdgDataHome.startsWith('/') ? m_home.path().toLocal8Bit() + xdgDataHome : xdgDataHome);
    install();
    const Folders found = startFolders(binaries(), u"/somewhere"_qs);
    const QString user = m_home.filePath(expected);
    QCOMPARE(found.programDir, user);
    QCOMPARE(found.workDir, user);
    QCOMPARE(found.binaryDir, binaries());
    QVERIFY(found.installed);
    // QDir sorts by name ignoring case, so "services.ini" comes before "Setting.ini". The tz
    // folder is not among the defaults; the start itself has to make it.
    QCOMPARE(QDir(user).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{u"services.ini"_qs, u"Setting.ini"_qs, u"tz"_qs, u"tz.txt"_qs}));
    QCOMPARE(readBytes(user + u"/tz.txt"_qs), u"Тема: [name]\r\n"_qs.toUtf8());
    // The file of keys is its owner's alone from the start, whatever the default's bits.
    QCOMPARE(permissionBits(user + u"/services.ini"_qs), 0600);
    QCOMPARE(readBytes(user + u"/services.ini"_qs), QByteArray("[search]\r\nxmlproxy_key=\r\n"));
}

void FoldersTest::installedCopyKeepsWhatTheUserHas()
{
    install();
    const QString user = startFolders(binaries(), QString()).programDir;
    writeBytes(user + u"/Setting.ini"_qs, "[Url]\r\nxml=da\r\n");
    QFile::remove(user + u"/tz.txt"_qs);
    writeBytes(user + u"/tz/окна.txt"_qs, "brief");
    // A newer package brings a changed default.
    writeBytes(root(u"share/lorvane/defaults/Setting.ini"_qs), "[Url]\r\nxml=nety\r\nnew=1\r\n");

    // The second start may fill gaps but must not overwrite: the edited Setting.ini stays "da"
    // although the default has changed.
    startFolders(binaries(), QString());
    QCOMPARE(readBytes(user + u"/Setting.ini"_qs), QByteArray("[Url]\r\nxml=da\r\n"));
    QCOMPARE(readBytes(user + u"/tz.txt"_qs), u"Тема: [name]\r\n"_qs.toUtf8()); // a missing one comes back
    QCOMPARE(readBytes(user + u"/tz/окна.txt"_qs), QByteArray("brief"));
}

void FoldersTest::userFolderThatCannotBeMade()
{
    install();
    // A plain file stands where the parent folder should be, so making Lorvane below it fails
    // whatever rights the test runs with.
    writeBytes(m_home.filePath(u"file"_qs), "");
    qputenv("XDG_DATA_HOME", m_home.filePath(u"file"_qs).toLocal8Bit());
    try {
        startFolders(binaries(), QString());
        QFAIL("no error");
    } catch (const Error &error) {
        QCOMPARE(error.message(), u"Не удалось создать папку %1/Lorvane"_qs.arg(m_home.filePath(u"file"_qs)));
    }
}

QTEST_MAIN(FoldersTest)
#include "tst_folders.moc"
