/*
 * Table-driven Qt tests pin down the results of the functions that split text, filter stop
 * entries, extract a lemma and remove words from a list. A _data slot fills a table of named rows,
 * and Qt Test runs the slot of the same name once per row. QFETCH finds a column by its name, so
 * names and types must agree between the two slots. The last test has no table and checks a wait
 * against the event loop instead.
 */
#include "blocking/blocking.h"
#include "morphology/lemmatiser.h"
#include "text/words.h"

#include <QTest>
#include <QTimer>

// Qt Test finds the tests through the meta-object, so a test has to be a private slot, and the
// suffix _data ties a table to its test. Because the class is declared in a .cpp file, its moc
// output is included at the end.
class WordsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void splitWords_data();
    void splitWords();
    void stopEntries_data();
    void stopEntries();
    void extractLemma_data();
    void extractLemma();
    void removeWords_data();
    void removeWords();
    void delayProcessesPendingMessages();
};

void WordsTest::splitWords_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unique"); // into a sorted list that ignores duplicates, else a plain one
    QTest::addColumn<QStringList>("words");
    // The text ends in two delimiters, yet no empty word follows "кг".
    QTest::newRow("hyphen, full stop and question mark never reach a word")
        << u"Кто-то купил 2 кг.?"_qs << false << QStringList{u"Кто"_qs, u"то"_qs, u"купил"_qs, u"2"_qs, u"кг"_qs};
    QTest::newRow("case variants: first one stays") << u"купить Купить КУПИТЬ"_qs << true << QStringList{u"купить"_qs};
    QTest::newRow("apostrophe splits") << u"д'Артаньян"_qs << false << QStringList{u"д"_qs, u"Артаньян"_qs};
    QTest::newRow("parentheses belong to the word") << u"(купить)"_qs << false << QStringList{u"(купить)"_qs};
    // The second "окна" is dropped and the rest comes out sorted, not in the order of the text.
    QTest::newRow("lines, tabs and delimiter runs")
        << u"  окна,\r\n\tцена!!;:\"двери\" окна"_qs << true << QStringList{u"двери"_qs, u"окна"_qs, u"цена"_qs};
    QTest::newRow("no-break space, slash, plus, underscore, guillemets are word characters")
        << u"a\u00A0b c/d e+f g_h «и»"_qs << false
        << QStringList{u"a\u00A0b"_qs, u"c/d"_qs, u"e+f"_qs, u"g_h"_qs, u"«и»"_qs};
    QTest::newRow("delimiters only") << u" -.,?"_qs << false << QStringList();
    QTest::newRow("empty") << QString() << false << QStringList();
    QTest::newRow("last word without delimiter") << u"a b"_qs << false << QStringList{u"a"_qs, u"b"_qs};
}

void WordsTest::splitWords()
{
    QFETCH(QString, text);
    QFETCH(bool, unique);
    QFETCH(QStringList, words);
    // The kind of list decides about order and duplicates; the call to SplitWords is the same for
    // both.
    TextList list = unique ? TextList::sortedUnique() : TextList();
    SplitWords(text, list);
    QCOMPARE(list.entries(), words);
}

void WordsTest::stopEntries_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("stop");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("case-insensitive whole match")
        << QStringList{u"и"_qs, u"окно"_qs, u"в"_qs} << QStringList{u"И"_qs, u"В"_qs} << QStringList{u"окно"_qs};
    // Entries are compared as they stand, without trimming: "и " differs from "и", so both lines
    // stay.
    QTest::newRow("entry with a trailing blank never matches")
        << QStringList{u"и"_qs, u"окно"_qs} << QStringList{u"и "_qs} << QStringList{u"и"_qs, u"окно"_qs};
    QTest::newRow("empty stop entry removes empty lines")
        << QStringList{u"a"_qs, QString(), u"b"_qs, QString()} << QStringList{u"x"_qs, QString(), u"y"_qs}
        << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("no empty entry keeps empty lines")
        << QStringList{u"a"_qs, QString()} << QStringList{u"x"_qs} << QStringList{u"a"_qs, QString()};
    QTest::newRow("duplicates all go, order kept") << QStringList{u"быть"_qs, u"окно"_qs, u"Быть"_qs, u"цена"_qs}
                                                   << QStringList{u"быть"_qs} << QStringList{u"окно"_qs, u"цена"_qs};
    QTest::newRow("part of a line does not match")
        << QStringList{u"купить окна"_qs} << QStringList{u"окна"_qs} << QStringList{u"купить окна"_qs};
}

void WordsTest::stopEntries()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, stop);
    QFETCH(QStringList, kept);
    QCOMPARE(withoutStopEntries(lines, stop), kept);
}

void WordsTest::extractLemma_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("lemma");
    QTest::newRow("several lemmas") << u"стали{сталь|становиться}"_qs << u"сталь"_qs;
    QTest::newRow("two lemmas") << u"мыла{мыло|мыть}"_qs << u"мыло"_qs;
    QTest::newRow("unknown word") << u"фывап{фывап??}"_qs << u"фывап"_qs;
    QTest::newRow("no braces") << u"слово"_qs << u"слово"_qs;
    // The bar cuts the text even where there are no braces.
    QTest::newRow("bar without braces") << u"а|б"_qs << u"а"_qs;
    QTest::newRow("no closing brace") << u"x{y"_qs << u"x{y"_qs;
    // QString() compares equal to an empty string, so a null and an empty result both pass.
    QTest::newRow("empty braces") << u"{}"_qs << QString();
    // Between the braces stands "c?d|e"; the part before the bar is "c?d", and without its
    // question mark "cd" is left.
    QTest::newRow("question marks inside a lemma") << u"ab{c?d|e}"_qs << u"cd"_qs;
    // Both braces are there, but in the wrong order they enclose nothing, so the line comes back
    // unchanged.
    QTest::newRow("closing brace before opening") << u"}a{b"_qs << u"}a{b"_qs;
    QTest::newRow("text after the braces is dropped") << u"a{b}c"_qs << u"b"_qs;
}

void WordsTest::extractLemma()
{
    QFETCH(QString, line);
    QFETCH(QString, lemma);
    QCOMPARE(ExtractLemma(line), lemma);
}

void WordsTest::removeWords_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QStringList>("left");
    // "купить" stands here twice so that the rows can tell removing one match from removing all of
    // them.
    const QStringList list{u"купить"_qs, u"цена"_qs, u"купить"_qs};
    QTest::newRow("first entry only") << QStringList{u"купить"_qs} << list << QStringList{u"цена"_qs, u"купить"_qs};
    QTest::newRow("twice removes two") << QStringList{u"купить"_qs, u"купить"_qs} << list << QStringList{u"цена"_qs};
    QTest::newRow("ignores case") << QStringList{u"Цена"_qs} << list << QStringList{u"купить"_qs, u"купить"_qs};
    QTest::newRow("absent word changes nothing") << QStringList{u"окно"_qs} << list << list;
}

void WordsTest::removeWords()
{
    QFETCH(QStringList, words);
    QFETCH(QStringList, list);
    QFETCH(QStringList, left);
    // Copied before the call, to show afterwards that RemoveWords changes only the list and not
    // the words it is given.
    const QStringList wordsBefore = words;
    RemoveWords(words, list);
    QCOMPARE(list, left);
    QCOMPARE(words, wordsBefore);
}

void WordsTest::delayProcessesPendingMessages()
{
    // Zero is tried as well: even then pending events have to be handled before the call returns.
    for (quint32 duration : {0u, 15u}) {
        bool delivered = false;
        // A zero timer fires only once the event loop runs, so the flag turns true only if Delay
        // processes events.
        QTimer::singleShot(0, this, [&] { delivered = true; });
        Delay(duration);
        QVERIFY(delivered);
    }
}

// Supplies main() with an application object, which the timer test needs for its event loop.
QTEST_MAIN(WordsTest)
#include "tst_words.moc"
