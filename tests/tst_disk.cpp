#include "httpsserver.h"
#include "seams/dialogs.h"
#include "testsupport.h"
#include "testwindows.h"
#include "windows/createforms.h"
#include "windows/memolines.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>
#include <memory>

namespace {

const QByteArray bom("\xEF\xBB\xBF");

enum class Command { StopPhrase, SaveSettings, Brief, BukvarixImport, UniqueWords, Download };
enum class Failure { DiskFull, ReadOnly };

} // namespace

Q_DECLARE_METATYPE(Command)
Q_DECLARE_METATYPE(Failure)

class DiskTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failingDiskKeepsFilesAndWindows_data();
    void failingDiskKeepsFilesAndWindows();
};

void DiskTest::failingDiskKeepsFilesAndWindows_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QString>("file");    // the file the command would rewrite
    QTest::addColumn<QString>("message"); // how the failure is reported
    const struct {
        const char *name;
        Command command;
        const char *file;
        const char *message;
    } commands[] = {
        {"stop phrase", Command::StopPhrase, "W/deletestop.txt", "error: Cannot create file"},
        {"settings", Command::SaveSettings, "P/Setting.ini", "error: Unable to write to"},
        {"brief", Command::Brief, "P/tz/статья.txt", "error: Cannot create file"},
        {"bukvarix", Command::BukvarixImport, "W/buk.csv", "message: Ошибка: Cannot create file"},
        {"unique words", Command::UniqueWords, "W/in.txt", "error: Cannot create file"},
        // Found before the search is paid for.
        {"download", Command::Download, "W/yandex2.xml", "error: "},
    };
    for (const auto &c : commands) {
        for (const auto &[failure, label] :
             {std::pair{Failure::DiskFull, "full"}, std::pair{Failure::ReadOnly, "read-only"}}) {
            QTest::addRow("%s, %s", c.name, label)
                << c.command << failure << QString::fromUtf8(c.file) << QString::fromUtf8(c.message);
        }
    }
}

void DiskTest::failingDiskKeepsFilesAndWindows()
{
    QFETCH(Command, command);
    QFETCH(Failure, failure);
    QFETCH(QString, file);
    QFETCH(QString, message);
    TempFolders dirs;
    HttpsServer server;
    SmallDisks disks({dirs.program(), dirs.work()});
    if (!disks.ok)
        QSKIP("no right to mount a small file system here");

    // Every file a command rewrites holds an old version first.
    const QByteArray old = bom + "old\r\n";
    QDir(dirs.program()).mkdir(u"tz"_qs);
    for (const QString &name :
         {u"W/deletestop.txt"_qs, u"P/Setting.ini"_qs, u"P/tz/статья.txt"_qs, u"W/buk.csv"_qs, u"W/in.txt"_qs,
          u"W/yandex2.xml"_qs, u"W/stop.txt"_qs, u"W/stop-url.txt"_qs, u"W/tz.txt"_qs})
        writeBytes((name[0] == u'W' ? dirs.work() : dirs.program()) + name.mid(1), old);
    QFile::link(QStringLiteral(LORVANE_PROGRAM_DIR "/mystem.exe"), dirs.program(u"mystem.exe"_qs));
    server.writeServices(dirs.program(), "[search]\r\nxmlproxy_endpoint=" + server.base().toUtf8()
                                             + "/search/xml\r\nxmlproxy_user=u\r\nxmlproxy_key=k\r\n"
                                               "[keywords]\r\nbukvarix_base="
                                             + server.base().toUtf8() + "\r\nbukvarix_key=abcd\r\n");
    server.answer("/search/xml", {"<r><url>https://a.example/</url></r>"});
    server.answer("/v1/keywords/", {"k;a;b;c;d\r\nновый;1;2;3;4\r\n", "text/csv"});

    Dialogs::setScripted(true);
    createForms();
    const auto destroy = qScopeGuard(&destroyForms);
    const HeadingsControls headUi = headingsUi();
    mainUi().Memo1->setPlainText(u"купить окна"_qs);
    mainUi().Memo2->setPlainText(u"слово\n"_qs);
    headUi.Memo1->setPlainText(u"Отзывы"_qs);
    headUi.Memo1->selectAll();
    headUi.Edit1->setText(u"статья"_qs);
    importGrid().setCell(0, 1, u"мой ключ"_qs);

    if (failure == Failure::DiskFull)
        disks.fill();
    else
        disks.makeReadOnly();

    switch (command) {
    case Command::StopPhrase:
        QTest::mouseClick(headUi.Button7, Qt::LeftButton);
        break;
    case Command::SaveSettings:
        showWindow(settingsWindow());
        settingsUi().Edit1->setText(u"new"_qs);
        QTest::mouseClick(settingsUi().Button1, Qt::LeftButton);
        QVERIFY(settingsWindow()->isVisible());
        break;
    case Command::Brief:
        QTest::mouseClick(headUi.Button4, Qt::LeftButton);
        break;
    case Command::BukvarixImport:
        clickAndWait(importUi().Button1);
        break;
    case Command::UniqueWords:
        clickAndWait(mainUi().Button3);
        break;
    case Command::Download:
        download();
        break;
    }

    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY2(Dialogs::shown().first().startsWith(message), qPrintable(Dialogs::shown().first()));
    QCOMPARE(readBytes((file[0] == u'W' ? dirs.work() : dirs.program()) + file.mid(1)), old);
    QCOMPARE(mainUi().Memo1->toPlainText(), u"купить окна"_qs);
    QCOMPARE(mainUi().Memo2->toPlainText(), u"слово\n"_qs);
    QCOMPARE(headUi.Memo1->toPlainText(), u"Отзывы"_qs);
    QCOMPARE(importGrid().cell(0, 1), u"мой ключ"_qs);
    if (command == Command::Download)
        QVERIFY(server.requests.isEmpty()); // nothing was paid for in vain
}

QTEST_MAIN(DiskTest)
#include "tst_disk.moc"
