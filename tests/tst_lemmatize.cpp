/*
 * Tests the way from a list of words through an external analyser program to their lemmas, and the
 * main window's commands that use the result. Lemmatize() writes the words to in.txt, starts the
 * analyser on it and turns the lines of out.txt into a sorted list without duplicates. The first
 * tests call it directly; the later ones create the forms and press Button3, which also needs
 * stop.txt, or Button4, which needs only stop.txt. A shell script can take the analyser's place to
 * be slow, to fail or to leave a file named ran as proof that it was started. Files must therefore
 * be in place before the call or the click.
 */
#include "blocking/blocking.h"
#include "error.h"
#include "morphology/lemmatiser.h"
#include "seams/dialogs.h"
#include "testsupport.h"
#include "testwindows.h"
#include "windows/createforms.h"
#include "windows/memolines.h"

#include <QFile>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

const QString realAnalyser = QStringLiteral(LORVANE_PROGRAM_DIR "/mystem.exe");
// Heads the stop lists written here and is expected at the head of in.txt, even when no words
// follow.
const QByteArray bom("\xEF\xBB\xBF");

// Puts an analyser into the program folder: the real one, or a shell script.
void installAnalyser(const TempFolders &dirs, const QByteArray &script = QByteArray())
{
    const QString path = dirs.program(u"mystem.exe"_qs);
    if (script.isEmpty()) {
        QVERIFY(QFile::link(realAnalyser, path));
        return;
    }
    writeBytes(path, "#!/bin/sh\n" + script + "\n");
    // The system starts the script through its first line, whatever the file is called. That takes
    // the execute right, and the shell needs the read right.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Adds no line break of its own, so a caller can also test a last line without one.
void writeStopList(const TempFolders &dirs, const QString &lines)
{
    writeBytes(dirs.work(u"stop.txt"_qs), bom + lines.toUtf8());
}

} // namespace

class LemmatizeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void exchangeFilesAndResult();
    void emptyListStillRunsAnalyser();
    void answerLinesDeduplicatedAndSorted();
    void slowAnalyserDeliversEverything();
    void analyserFailures_data();
    void analyserFailures();
    void unwritableInputFile();
    void uniqueWordsOfKeysEndToEnd();
    void uniqueWordsKeepWordListOnFailure_data();
    void uniqueWordsKeepWordListOnFailure();
    void stopWordsCommand();
    void noBreakSpacesStayInsideWordsAndLines();
    void wordListTakesNoTypingDuringTheWait();
    void emptyKeysStillCleanWordList();

private:
    std::unique_ptr<TempFolders> m_dirs;
};

void LemmatizeTest::init()
{
    m_dirs = std::make_unique<TempFolders>();
    Dialogs::setScripted(true);
}

// Runs after the tests without a window as well, so destroyForms() has to accept that there are no
// forms.
void LemmatizeTest::cleanup()
{
    destroyForms();
    m_dirs.reset();
}

void LemmatizeTest::exchangeFilesAndResult()
{
    installAnalyser(*m_dirs);
    // The last word is in no dictionary and must come back unchanged instead of being dropped.
    const TextList lemmas = Lemmatize({u"Купил"_qs, u"окна"_qs, u"пластиковые"_qs, u"фывап"_qs});
    QCOMPARE(lemmas.entries(), (QStringList{u"купить"_qs, u"окно"_qs, u"пластиковый"_qs, u"фывап"_qs}));
    // in.txt stays in the working folder, out.txt is gone, nothing lands in the program folder.
    QCOMPARE(readBytes(m_dirs->work(u"in.txt"_qs)), bom + u"Купил\r\nокна\r\nпластиковые\r\nфывап\r\n"_qs.toUtf8());
    QVERIFY(!QFile::exists(m_dirs->work(u"out.txt"_qs)));
    QVERIFY(!QFile::exists(m_dirs->program(u"in.txt"_qs)));
    QVERIFY(!QFile::exists(m_dirs->program(u"out.txt"_qs)));
}

void LemmatizeTest::emptyListStillRunsAnalyser()
{
    // The script notes its working directory and its arguments beside itself, then creates an
    // empty output file. The arguments are -n, -e, utf-8, the input and the output, which makes
    // the output $5.
    installAnalyser(*m_dirs,
                    "pwd > \"$(dirname \"$0\")/ran\"; printf '%s\\n' \"$*\" >> \"$(dirname \"$0\")/ran\"; : > \"$5\"");
    QVERIFY(Lemmatize({}).isEmpty());
    QCOMPARE(readBytes(m_dirs->work(u"in.txt"_qs)), bom);
    const QString ran = QString::fromUtf8(readBytes(m_dirs->program(u"ran"_qs)));
    // The first line shows that the analyser runs in the program folder, although both exchange
    // files are passed with their paths in the working folder.
    QCOMPARE(ran, QStringLiteral("%1\n-n -e utf-8 %2 %3\n")
                      .arg(m_dirs->program(), m_dirs->work(u"in.txt"_qs), m_dirs->work(u"out.txt"_qs)));
}

void LemmatizeTest::answerLinesDeduplicatedAndSorted()
{
    // Lines may end in CR LF, LF or a lone CR. The three окно become one. Of Мыло|мыть only the
    // first reading counts, and the later мыло is the same lemma in another case, so the first
    // spelling stays. Empty braces give an empty lemma, which sorts first.
    installAnalyser(*m_dirs,
                    "printf 'Окна{окно}\\r\\nокна{окно}\\nокно{окно}\\rМыла{Мыло|мыть}\\nмыло{мыло}\\n{}\\n' > \"$5\"");
    const TextList lemmas = Lemmatize({u"x"_qs});
    QCOMPARE(lemmas.entries(), (QStringList{QString(), u"Мыло"_qs, u"окно"_qs}));
}

void LemmatizeTest::slowAnalyserDeliversEverything()
{
    // The real analyser takes over after three seconds with the same arguments, so the result must
    // not be read before the process has ended.
    installAnalyser(*m_dirs, "sleep 3\nexec '" + realAnalyser.toUtf8() + "' \"$@\"");
    QStringList words;
    for (int i = 0; i < 200; ++i)
        words << u"окна"_qs << u"купил"_qs << u"слово%1"_qs.arg(i);
    const TextList lemmas = Lemmatize(words);
    // The 600 words hold 200 different numbered ones plus two that repeat, so 200 + 2 = 202 lemmas
    // remain.
    QCOMPARE(lemmas.size(), 202);
    QVERIFY(lemmas.contains(u"окно"_qs));
    QVERIFY(lemmas.contains(u"купить"_qs));
}

void LemmatizeTest::analyserFailures_data()
{
    QTest::addColumn<QByteArray>("script"); // empty: no analyser at all
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QByteArray() << 30000 << u"не удалось запустить"_qs;
    // Both the exit code and what the analyser wrote to its error output must reach the message.
    QTest::newRow("exits with an error") << QByteArray("echo 'dictionary missing' >&2; exit 3") << 30000
                                         << u"(код 3): dictionary missing"_qs;
    // With exec the sleep is the started process itself and not a child of the shell. The limit of
    // 300 ms appears in the message as 0.3 s.
    QTest::newRow("runs past the time-out") << QByteArray("exec sleep 20") << 300 << u"не завершился за 0.3 с"_qs;
}

void LemmatizeTest::analyserFailures()
{
    QFETCH(QByteArray, script);
    QFETCH(int, timeoutMs);
    QFETCH(QString, reason);
    if (!script.isEmpty())
        installAnalyser(*m_dirs, script);
    const QString error = errorOf([&] { Lemmatize({u"окна"_qs}, timeoutMs); });
    QVERIFY2(error.startsWith(u"Ошибка лемматизации: "_qs), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void LemmatizeTest::unwritableInputFile()
{
    installAnalyser(*m_dirs, "touch \"$(dirname \"$0\")/ran\"");
    writeBytes(m_dirs->work(u"in.txt"_qs), "old");
    // Makes the write fail while the file exists. This depends on an ordinary user account, as
    // permission bits do not hold back root.
    QFile::setPermissions(m_dirs->work(u"in.txt"_qs), QFile::ReadOwner);
    QVERIFY_THROWS_EXCEPTION(Error, Lemmatize({u"окна"_qs}));
    // The analyser must not start after a failed write: it would work on the old content of in.txt
    // and give lemmas for the wrong words.
    QVERIFY(!QFile::exists(m_dirs->program(u"ran"_qs)));
}

void LemmatizeTest::uniqueWordsOfKeysEndToEnd()
{
    installAnalyser(*m_dirs);
    writeStopList(*m_dirs, u"быть\r\n"_qs);
    createForms();
    const MainControls fUi = mainUi();
    fUi.Memo1->setPlainText(u"Купил пластиковые окна\nбыло"_qs);
    // The capital in Быть shows that the word list is matched against stop.txt without regard to
    // case.
    fUi.Memo2->setPlainText(u"цена\nБыть\n"_qs);
    clickAndWait(fUi.Button3);
    QCOMPARE(Dialogs::shown(), QStringList());
    // "было" passes the stop test as an inflected word; its lemma goes at the end with the old stop line.
    QCOMPARE(memoLines(fUi.Memo2), (QStringList{u"цена"_qs, u"купить"_qs, u"окно"_qs, u"пластиковый"_qs}));
    QCOMPARE(memoLines(fUi.Memo3), QStringList{u"быть"_qs});
}

void LemmatizeTest::uniqueWordsKeepWordListOnFailure_data()
{
    QTest::addColumn<bool>("stopListPresent");
    QTest::addColumn<QString>("message");
    // The analyser is missing in this case too, yet the message is about the file, so the stop
    // list is opened before the analyser is started.
    QTest::newRow("no stop.txt") << false << u"error: Cannot open file \""_qs;
    QTest::newRow("no analyser") << true << u"error: Ошибка лемматизации: "_qs;
}

void LemmatizeTest::uniqueWordsKeepWordListOnFailure()
{
    QFETCH(bool, stopListPresent);
    QFETCH(QString, message);
    if (stopListPresent)
        writeStopList(*m_dirs, u"и\r\n"_qs);
    createForms();
    const MainControls fUi = mainUi();
    fUi.Memo1->setPlainText(u"купить окна"_qs);
    fUi.Memo2->setPlainText(u"и\nцена"_qs);
    clickAndWait(fUi.Button3);
    // The first line is a stop word, so the unchanged text proves that the list is not cleaned
    // before the lemmas have arrived.
    QCOMPARE(fUi.Memo2->toPlainText(), u"и\nцена"_qs);
    QCOMPARE(Dialogs::shown().size(), 1);
    QVERIFY2(Dialogs::shown().first().startsWith(message), qPrintable(Dialogs::shown().first()));
}

void LemmatizeTest::stopWordsCommand()
{
    // The capital И removes и, and the last line removes НА though no line break ends it. The
    // entry with a trailing space does not match в, which stays because nothing is trimmed. The
    // empty line of the word list goes too.
    writeStopList(*m_dirs, u"И\r\nв \r\n\r\nна"_qs);
    createForms();
    const MainControls fUi = mainUi();
    fUi.Memo2->setPlainText(u"и\nв\n\nокно\nНА\nцена\n"_qs);
    QTest::mouseClick(fUi.Button4, Qt::LeftButton);
    QCOMPARE(memoLines(fUi.Memo2), (QStringList{u"в"_qs, u"окно"_qs, u"цена"_qs}));
    // A word list without stop words stays exactly as it is.
    fUi.Memo2->setPlainText(u"окно\nцена"_qs);
    QTest::mouseClick(fUi.Button4, Qt::LeftButton);
    // The exact text is compared because a rewritten list would end in a line break, as it does in
    // noBreakSpacesStayInsideWordsAndLines().
    QCOMPARE(fUi.Memo2->toPlainText(), u"окно\nцена"_qs);
    QVERIFY(Dialogs::shown().isEmpty());
}

void LemmatizeTest::emptyKeysStillCleanWordList()
{
    // This script leaves a mark and writes no output. A run that ends without error and without
    // output counts as no lemmas, and the word list is still cleaned.
    installAnalyser(*m_dirs, "touch \"$(dirname \"$0\")/ran\"");
    writeStopList(*m_dirs, u"и\r\n"_qs);
    createForms();
    const MainControls fUi = mainUi();
    fUi.Memo2->setPlainText(u"и\nцена\n"_qs);
    clickAndWait(fUi.Button3);
    QVERIFY(QFile::exists(m_dirs->program(u"ran"_qs)));
    QCOMPARE(readBytes(m_dirs->work(u"in.txt"_qs)), bom);
    QCOMPARE(memoLines(fUi.Memo2), QStringList{u"цена"_qs});
}

void LemmatizeTest::noBreakSpacesStayInsideWordsAndLines()
{
    installAnalyser(*m_dirs, "true");
    writeStopList(*m_dirs, u"и\r\n"_qs);
    createForms();
    const MainControls fUi = mainUi();
    // A no-break space is no delimiter: "купить окна" written with one is one word.
    fUi.Memo1->setPlainText(u"купить\u00A0окна\nдом"_qs);
    // The line separator U+2028 inside the last line is no line break here, so the list has three
    // lines and not four.
    fUi.Memo2->setPlainText(u"цена\u00A0окон\nи\nа\u2028б"_qs);
    clickAndWait(fUi.Button3);
    QCOMPARE(Dialogs::shown(), QStringList());
    // The words are sorted on their way into in.txt: дом comes first although it was typed last.
    QCOMPARE(readBytes(m_dirs->work(u"in.txt"_qs)), bom + u"дом\r\nкупить\u00A0окна\r\n"_qs.toUtf8());
    // The word list, rewritten without its stop word, keeps the other lines as they were.
    QCOMPARE(rawText(fUi.Memo2), u"цена\u00A0окон\nа\u2028б\n"_qs);
}

void LemmatizeTest::wordListTakesNoTypingDuringTheWait()
{
    installAnalyser(*m_dirs, "sleep 1");
    writeStopList(*m_dirs, u"и\r\n"_qs);
    createForms();
    QWidget *f = mainWindow();
    const MainControls fUi = mainUi();
    fUi.Memo1->setPlainText(u"купить окна"_qs);
    fUi.Memo2->setPlainText(u"цена"_qs);
    bool lockedDuringWait = false;
    // Fires inside the analyser's one-second sleep, so the typing meets the window in the middle
    // of the wait. The flag starts as false, so the test also fails if the callback does not run
    // in time.
    QTimer::singleShot(300, f, [&] {
        QTest::keyClicks(fUi.Memo2, "typed");
        lockedDuringWait = fUi.Memo2->isReadOnly() && fUi.Memo2->toPlainText() == u"цена"_qs;
    });
    clickAndWait(fUi.Button3);
    QVERIFY(lockedDuringWait);
    QVERIFY(!fUi.Memo2->isReadOnly());
    // The script yields no lemmas and the list holds no stop word, so any change to the text could
    // only come from the typing.
    QCOMPARE(fUi.Memo2->toPlainText(), u"цена"_qs);
    QVERIFY(!fUi.Memo1->isReadOnly()); // the keys are only read
}

QTEST_MAIN(LemmatizeTest)
#include "tst_lemmatize.moc"
