/*
 * Checks how runCommand() turns a thrown Error into a false result and one shown message, and the
 * rule by which withFullStop() ends such a message.
 */
#include "error.h"
#include "seams/command.h"
#include "seams/dialogs.h"

#include <QApplication>
#include <QTest>

class CommandTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and each data row. successShowsNothing() follows a test that
    // shows an error, so it relies on this call for an empty record.
    void init() { Dialogs::setScripted(true); }
    void fullStopRule_data();
    void fullStopRule();
    void errorEndsCommandAndIsShown();
    void successShowsNothing();
};

void CommandTest::fullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter gets a stop") << u"Permission denied"_qs << u"Permission denied."_qs;
    QTest::newRow("cyrillic gets a stop") << u"Нет файла"_qs << u"Нет файла."_qs;
    QTest::newRow("quote is below the stop") << u"Cannot open file \"x\""_qs << u"Cannot open file \"x\""_qs;
    QTest::newRow("full stop stays single") << u"Done."_qs << u"Done."_qs;
    QTest::newRow("comma is below the stop") << u"a,"_qs << u"a,"_qs;
    QTest::newRow("blank is below the stop") << u"a "_qs << u"a "_qs;
    QTest::newRow("exclamation is below the stop") << u"a!"_qs << u"a!"_qs;
    // "/" has the code just after ".", so it marks the edge: 0x2F gets a stop, while "," at 0x2C
    // does not.
    QTest::newRow("slash is above the stop") << u"a/"_qs << u"a/."_qs;
    QTest::newRow("empty stays empty") << QString() << QString();
}

void CommandTest::fullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(withFullStop(message), shown);
}

void CommandTest::errorEndsCommandAndIsShown()
{
    QStringList done;
    const bool ok = runCommand([&] {
        done << u"before"_qs;
        // The throw leaves the lambda at once, so "after" is not added and done keeps its single
        // entry.
        throw Error(u"Cannot open file \"/w/stop.txt\". No such file or directory"_qs);
        done << u"after"_qs;
    });
    QVERIFY(!ok);
    QCOMPARE(done, QStringList{u"before"_qs});
    // The message ends in a letter, so it gains a full stop after the "error: " prefix.
    QCOMPARE(Dialogs::shown(), QStringList{u"error: Cannot open file \"/w/stop.txt\". No such file or directory."_qs});
}

void CommandTest::successShowsNothing()
{
    QVERIFY(runCommand([] {}));
    QVERIFY(Dialogs::shown().isEmpty());
}

QTEST_MAIN(CommandTest)
#include "tst_command.moc"
