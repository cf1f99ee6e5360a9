// The command line read and run inside the test process: each command's
// options into one value, the usage errors as `lorvane` prints them, and a
// command run on its own options.
#include "batch/commandline.h"
#include "batch/console.h"
#include "brief/briefdata.h"
#include "httpsserver.h"
#include "testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>

class CommandLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void commands_data();
    void commands();
    void usageErrors_data();
    void usageErrors();
    void helpAndVersion();
    void checkRunsOnItsOptions();
    void batchRunsOnItsOptions();
    void wordstatRunsOnItsOptions();
};

namespace {

CommandLineOptions parsed(const QStringList &arguments)
{
    return parseCommandLine(QStringList{u"lorvane"_qs} + arguments);
}

} // namespace

void CommandLineTest::initTestCase()
{
    QCoreApplication::setApplicationName(u"lorvane"_qs);
    QCoreApplication::setApplicationVersion(u"1.0"_qs);
}

void CommandLineTest::commands_data()
{
    using Command = CommandLineOptions::Command;
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("summary");
    QTest::newRow("batch") << QStringList{u"--batch"_qs, u"q.txt"_qs} << int(Command::Batch)
                           << u"q.txt force=0 pause=0 terms=0 themes=0"_qs;
    QTest::newRow("batch with every option")
        << QStringList{u"--batch"_qs, u"q.txt"_qs, u"--force"_qs, u"--pause"_qs, u"1.5"_qs,
                       u"--terms"_qs, u"12"_qs,    u"--plan"_qs,  u"themes"_qs}
        << int(Command::Batch) << u"q.txt force=1 pause=1500 terms=12 themes=1"_qs;
    QTest::newRow("check") << QStringList{u"--check"_qs, u"t.docx"_qs, u"--brief"_qs, u"b.json"_qs}
                           << int(Command::Check) << u"t.docx b.json json=0"_qs;
    QTest::newRow("check as JSON") << QStringList{u"--json"_qs, u"--brief"_qs, u"b.json"_qs, u"--check"_qs, u"t"_qs}
                                   << int(Command::Check) << u"t b.json json=1"_qs;
    QTest::newRow("cluster") << QStringList{u"--cluster"_qs, u"k.txt"_qs} << int(Command::Cluster)
                             << u"k.txt soft shared=4 pause=0 out=clusters.csv"_qs;
    QTest::newRow("cluster with every option")
        << QStringList{u"--cluster"_qs, u"k.txt"_qs,   u"--method"_qs, u"hard"_qs,  u"--shared"_qs,
                       u"7"_qs,         u"--pause"_qs, u"0"_qs,        u"--out"_qs, u"-"_qs}
        << int(Command::Cluster) << u"k.txt hard shared=7 pause=0 out=-"_qs;
    QTest::newRow("batch deferred") << QStringList{u"--batch"_qs, u"q.txt"_qs, u"--deferred"_qs} << int(Command::Batch)
                                    << u"q.txt force=0 pause=0 terms=0 themes=0 deferred"_qs;
    QTest::newRow("cluster deferred") << QStringList{u"--cluster"_qs, u"k.txt"_qs, u"--deferred"_qs}
                                      << int(Command::Cluster)
                                      << u"k.txt soft shared=4 pause=0 out=clusters.csv deferred"_qs;
    QTest::newRow("wordstat") << QStringList{u"--wordstat"_qs, u"окна пвх"_qs} << int(Command::Wordstat)
                              << u"окна пвх out=-"_qs;
    QTest::newRow("wordstat into a file") << QStringList{u"--wordstat"_qs, u"окна"_qs, u"--out"_qs, u"w.csv"_qs}
                                          << int(Command::Wordstat) << u"окна out=w.csv"_qs;
}

void CommandLineTest::commands()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, command);
    QFETCH(QString, summary);
    const CommandLineOptions options = parsed(arguments);
    QCOMPARE(int(options.command), command);
    QString seen;
    switch (options.command) {
    case CommandLineOptions::Command::Batch: {
        const BatchOptions &b = options.batch.batch;
        seen = u"%1 force=%2 pause=%3 terms=%4 themes=%5"_qs.arg(options.batch.listFile)
                   .arg(int(b.force))
                   .arg(b.pauseMs)
                   .arg(b.brief.terms)
                   .arg(int(b.brief.planFromThemes));
        if (b.deferred)
            seen += u" deferred"_qs;
        break;
    }
    case CommandLineOptions::Command::Check:
        seen = u"%1 %2 json=%3"_qs.arg(options.check.textFile, options.check.briefFile).arg(int(options.check.json));
        break;
    case CommandLineOptions::Command::Cluster: {
        const ClusterOptions &c = options.cluster;
        seen = u"%1 %2 shared=%3 pause=%4 out=%5"_qs.arg(c.keysFile)
                   .arg(c.method == ClusterMethod::Hard ? u"hard"_qs : u"soft"_qs)
                   .arg(c.shared)
                   .arg(c.pauseMs)
                   .arg(c.out);
        if (c.deferred)
            seen += u" deferred"_qs;
        break;
    }
    case CommandLineOptions::Command::Wordstat:
        seen = options.wordstat.query + u" out="_qs + options.wordstat.out;
        break;
    default:
        break;
    }
    QCOMPARE(seen, summary);
}

void CommandLineTest::usageErrors_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing to do")
        << QStringList{u"--force"_qs}
        << u"нужен --batch FILE, --check TEXT --brief BRIEF.json, --cluster FILE или --wordstat QUERY"_qs;
    QTest::newRow("unknown option") << QStringList{u"--batch"_qs, u"q"_qs, u"--fast"_qs}
                                    << u"Unknown option 'fast'."_qs;
    QTest::newRow("no value") << QStringList{u"--batch"_qs} << u"Missing value after '--batch'."_qs;
    QTest::newRow("stray word") << QStringList{u"--batch"_qs, u"q"_qs, u"окна"_qs} << u"лишние аргументы: окна"_qs;
    QTest::newRow("two commands") << QStringList{u"--batch"_qs, u"q"_qs, u"--cluster"_qs, u"k"_qs}
                                  << u"--batch, --check, --cluster и --wordstat запускаются порознь"_qs;
    QTest::newRow("pause nan") << QStringList{u"--cluster"_qs, u"k"_qs, u"--pause"_qs, u"nan"_qs}
                               << u"--pause: нужно число секунд от 0 до 86400, а не «nan»"_qs;
    QTest::newRow("terms of another command")
        << QStringList{u"--cluster"_qs, u"k"_qs, u"--terms"_qs, u"3"_qs} << u"--terms — для --batch FILE"_qs;
    QTest::newRow("plan of another kind")
        << QStringList{u"--batch"_qs, u"q"_qs, u"--plan"_qs, u"all"_qs} << u"--plan: themes, а не «all»"_qs;
    QTest::newRow("terms below 0") << QStringList{u"--batch"_qs, u"q"_qs, u"--terms"_qs, u"-1"_qs}
                                   << u"--terms: нужно целое число от 0, а не «-1»"_qs;
    QTest::newRow("method of another command") << QStringList{u"--batch"_qs, u"q"_qs, u"--method"_qs, u"hard"_qs}
                                               << u"--method, --shared и --out — для --cluster FILE"_qs;
    QTest::newRow("method unknown") << QStringList{u"--cluster"_qs, u"k"_qs, u"--method"_qs, u"fuzzy"_qs}
                                    << u"--method: soft или hard, а не «fuzzy»"_qs;
    QTest::newRow("shared out of range") << QStringList{u"--cluster"_qs, u"k"_qs, u"--shared"_qs, u"10"_qs}
                                         << u"--shared: число от 2 до 9, а не «10»"_qs;
    QTest::newRow("check without a brief")
        << QStringList{u"--check"_qs, u"t"_qs} << u"нужны --check TEXT и --brief BRIEF.json"_qs;
    QTest::newRow("check with a pause") << QStringList{u"--check"_qs, u"t"_qs,       u"--brief"_qs,
                                                       u"b"_qs,       u"--pause"_qs, u"1"_qs}
                                        << u"--force и --pause — для --batch и --cluster"_qs;
}

void CommandLineTest::usageErrors()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QString error = u"(no error)"_qs;
    try {
        parsed(arguments);
    } catch (const UsageError &usage) {
        error = usage.message;
    }
    QCOMPARE(error, message);
}

void CommandLineTest::helpAndVersion()
{
    const CommandLineOptions help = parsed({u"--help"_qs});
    QCOMPARE(help.command, CommandLineOptions::Command::Help);
    QVERIFY(help.text.startsWith(u"Usage: "_qs));
    for (const char *option : {"--batch", "--pause", "--terms", "--check", "--json", "--cluster", "--shared", "--out"})
        QVERIFY2(help.text.contains(QString::fromLatin1(option)), option);
    const CommandLineOptions version = parsed({u"--version"_qs, u"--batch"_qs, u"q"_qs});
    QCOMPARE(version.command, CommandLineOptions::Command::Version);
    QCOMPARE(version.text, u"lorvane 1.0\n"_qs);
}

void CommandLineTest::checkRunsOnItsOptions()
{
    TempFolders dirs;
    QVERIFY(QFile::link(QStringLiteral(LORVANE_PROGRAM_DIR "/morphology"), dirs.program(u"morphology"_qs)));
    BriefData brief;
    brief.title = u"окна"_qs;
    brief.size = 10;
    writeBytes(dirs.work(u"b.json"_qs), briefJson(brief));
    writeBytes(dirs.work(u"t.txt"_qs), u"Окна служат долго."_qs.toUtf8());
    QTemporaryFile out;
    QVERIFY(out.open());
    std::FILE *file = ::fdopen(::dup(out.handle()), "w");
    const CommandLineOptions options =
        parsed({u"--check"_qs, dirs.work(u"t.txt"_qs), u"--brief"_qs, dirs.work(u"b.json"_qs), u"--json"_qs});
    QCOMPARE(CheckCommand(options.check).run(file), 1); // 16 characters where the brief asks for 10
    std::fclose(file);
    out.seek(0);
    const QByteArray json = out.readAll();
    QVERIFY2(json.startsWith("{") && json.contains("\"characters\": 16"), json.constData());
}

void CommandLineTest::batchRunsOnItsOptions()
{
    // An empty list is done at once, and sends nothing: no service need be set.
    TempFolders dirs;
    writeBytes(dirs.work(u"q.txt"_qs), "\xEF\xBB\xBF\r\n");
    QTemporaryFile out;
    QVERIFY(out.open());
    std::FILE *file = ::fdopen(::dup(out.handle()), "w");
    const CommandLineOptions options = parsed({u"--batch"_qs, dirs.work(u"q.txt"_qs)});
    QCOMPARE(BatchCommand(options.batch).run(file), 0);
    std::fclose(file);
    out.seek(0);
    QCOMPARE(out.readAll(), QByteArray("Готово: 0, пропущено: 0, ошибок: 0\n"));
}

void CommandLineTest::wordstatRunsOnItsOptions()
{
    TempFolders dirs;
    HttpsServer server;
    server.writeServices(dirs.program(),
                         "[searchapi]\r\napi_base=" + server.base().toUtf8() + "\r\nfolder_id=f\r\napi_key=k\r\n");
    server.answer("/v2/wordstat/topRequests",
                  {R"({"totalCount": "10", "results": [{"phrase": "окна; пвх", "count": "10"}],
                      "associations": [{"phrase": "двери", "count": "4"}]})",
                   "application/json"});
    const CommandLineOptions options = parsed({u"--wordstat"_qs, u"окна"_qs, u"--out"_qs, u"w.csv"_qs});
    QCOMPARE(WordstatCommand(options.wordstat).run(), 0);
    QCOMPARE(readBytes(dirs.work(u"w.csv"_qs)),
             u"\uFEFFФраза;Показы;Тип\r\n\"окна; пвх\";10;запрос\r\nдвери;4;похожий\r\n"_qs.toUtf8());
    QCOMPARE(QJsonDocument::fromJson(server.requests.first().body).object().value(u"numPhrases"_qs).toString(),
             u"200"_qs);
    // A refused key: status 1, the setting named.
    server.answer("/v2/wordstat/topRequests", {R"({"message": "bad key"})", "application/json", 401, "Unauthorized"});
    QCOMPARE(WordstatCommand(options.wordstat).run(), 1);
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_commandline.moc"
