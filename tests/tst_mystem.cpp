/*
 * Starts the analyser as a separate process and checks what a caller can see of it: exit code,
 * standard output, standard error and the output file. The table-driven tests go through one
 * helper that hands back the first three together. The dictionary test starts its own process,
 * since it needs a copy of the program in another folder.
 */
#include "testsupport.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

const QString analyser = QStringLiteral(LORVANE_PROGRAM_DIR "/mystem.exe");

struct Run {
    int exitCode;
    QByteArray out;
    QByteArray err;
};

Run runAnalyser(const QStringList &args, const QByteArray &input = QByteArray(),
                const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(analyser, args);
    process.write(input);
    // Gives the program its end of input; one that reads to the end would otherwise wait until the
    // limit below.
    process.closeWriteChannel();
    process.waitForFinished(30000);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

} // namespace

class MystemTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void analysesWords_data();
    void analysesWords();
    void fileInterface();
    void missingDictionaryFails();
    void badArguments_data();
    void badArguments();
};

void MystemTest::analysesWords_data()
{
    QTest::addColumn<QString>("input");
    // The outputs accepted for the input: a row passes when the whole output equals one of them.
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("verb") << u"купил"_qs << QStringList{u"купил{купить}"_qs};
    QTest::newRow("noun") << u"окна"_qs << QStringList{u"окна{окно}"_qs};
    QTest::newRow("two lemmas, likeliest first") << u"стали"_qs << QStringList{u"стали{стать|сталь}"_qs};
    QTest::newRow("guessed from the ending") << u"фывап"_qs << QStringList{u"фывап{фывап?|фывапый?}"_qs};
    QTest::newRow("capitalised word, lower-case lemma") << u"Купил"_qs << QStringList{u"Купил{купить}"_qs};
    QTest::newRow("unknown latin word") << u"SEO"_qs << QStringList{u"SEO{seo??}"_qs};
}

void MystemTest::analysesWords()
{
    QFETCH(QString, input);
    QFETCH(QStringList, lines);
    const Run run = runAnalyser({u"-n"_qs, u"-e"_qs, u"utf-8"_qs}, input.toUtf8());
    QCOMPARE(run.exitCode, 0);
    const QString out = QString::fromUtf8(run.out);
    // Only the ends are trimmed, so a second line of output would fail the comparison.
    QVERIFY2(lines.contains(out.trimmed()), qPrintable(out));
}

void MystemTest::fileInterface()
{
    TempFolders dirs;
    // The byte order mark, the CRLF line ends, the comma and the full stop must leave no trace in
    // the output, while the number 2 gets a line like any word.
    writeBytes(dirs.work(u"in.txt"_qs), "\xEF\xBB\xBF" + u"Купил пластиковые окна,\r\nбыло 2 кг.\r\n"_qs.toUtf8());
    const Run run = runAnalyser({u"-n"_qs, u"-e"_qs, u"utf-8"_qs, dirs.work(u"in.txt"_qs), dirs.work(u"out.txt"_qs)});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(QString::fromUtf8(readBytes(dirs.work(u"out.txt"_qs))),
             u"Купил{купить}\nпластиковые{пластиковый}\nокна{окно}\nбыло{быть|было}\n2{2??}\nкг{килограмм}\n"_qs);
}

void MystemTest::missingDictionaryFails()
{
    // The analyser alone, without its folder "morphology" beside it.
    TempFolders dirs;
    const QString alone = dirs.program(u"mystem.exe"_qs);
    QVERIFY(QFile::copy(analyser, alone));
    QProcess process;
    process.start(alone, {});
    process.write("окна");
    process.closeWriteChannel();
    // A run that never ends fails here, before its exit code is read.
    QVERIFY(process.waitForFinished(30000));
    QVERIFY(process.exitCode() != 0);
    QVERIFY(process.readAllStandardOutput().isEmpty());
    const QString err = QString::fromUtf8(process.readAllStandardError());
    // Naming the folder beside the copy proves that the dictionary is looked for next to the
    // running program.
    QVERIFY2(err.startsWith(u"mystem.exe: Словарь морфологии: "_qs) && err.contains(dirs.program(u"morphology"_qs)),
             qPrintable(err));
}

void MystemTest::badArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("other encoding") << QStringList{u"-e"_qs, u"cp1251"_qs};
    QTest::newRow("unknown option") << QStringList{u"-z"_qs};
    // One more than the input and output files the program takes.
    QTest::newRow("three files") << QStringList{u"a"_qs, u"b"_qs, u"c"_qs};
    QTest::newRow("missing input file") << QStringList{u"/nonexistent/in.txt"_qs};
}

void MystemTest::badArguments()
{
    QFETCH(QStringList, args);
    const Run run = runAnalyser(args);
    QVERIFY(run.exitCode != 0);
    QVERIFY(run.err.startsWith("mystem.exe: "));
}

QTEST_GUILESS_MAIN(MystemTest)
#include "tst_mystem.moc"
