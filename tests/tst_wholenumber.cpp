/*
 * Pins down which strings the integer parsers accept and how they report failure. Each `_data`
 * slot fills a table that Qt Test feeds row by row to the slot of the same name, so column names
 * and types must match its QFETCH calls. One table drives three 32-bit entry points that fail
 * differently: an empty optional, the caller's default or a thrown Error. Counts have a separate
 * table, since they allow grouped digits and 64-bit results but refuse a minus sign.
 */
#include "error.h"
#include "testsupport.h"
#include "text/wholenumber.h"

#include <QTest>

class WholeNumberTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void strictFailureMessage();
    void counts_data();
    void counts();
};

void WholeNumberTest::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << u"1000"_qs << true << 1000;
    QTest::newRow("leading blanks") << u"   42"_qs << true << 42;
    QTest::newRow("plus") << u"+7"_qs << true << 7;
    QTest::newRow("minus") << u"-15"_qs << true << -15;
    QTest::newRow("dollar hex") << u"$1F"_qs << true << 31;
    QTest::newRow("0x hex") << u"0x1f"_qs << true << 31;
    QTest::newRow("0X hex") << u"0XFF"_qs << true << 255;
    QTest::newRow("negative hex") << u"-$10"_qs << true << -16;
    QTest::newRow("max") << u"2147483647"_qs << true << 2147483647;
    // 2147483648 does not fit an int, so the minus is applied to a 64-bit literal and the result,
    // which does fit, is cast to the column's type.
    QTest::newRow("min") << u"-2147483648"_qs << true << int(-2147483648LL);
    // Rejected rows carry 0 as filler; parse() reads value only when valid is true.
    QTest::newRow("over max") << u"2147483648"_qs << false << 0;
    QTest::newRow("under min") << u"-2147483649"_qs << false << 0;
    // This equals 2147483648, one above the maximum: hex input is range-checked as a number, not
    // wrapped to a negative bit pattern.
    QTest::newRow("hex over max") << u"$80000000"_qs << false << 0;
    QTest::newRow("huge") << u"99999999999999999999"_qs << false << 0;
    QTest::newRow("empty") << QString() << false << 0;
    QTest::newRow("blanks only") << u"   "_qs << false << 0;
    QTest::newRow("sign only") << u"-"_qs << false << 0;
    QTest::newRow("prefix only") << u"$"_qs << false << 0;
    QTest::newRow("trailing blank") << u"12 "_qs << false << 0;
    QTest::newRow("decimal point") << u"1.5"_qs << false << 0;
    QTest::newRow("hex digit in decimal") << u"1F"_qs << false << 0;
    QTest::newRow("frequency with spaces") << u"1 000"_qs << false << 0;
    // Unicode classes this character and the next row's as decimal digits, so a check built on
    // QChar::isDigit would wrongly let both through.
    QTest::newRow("arabic-indic digit") << u"١"_qs << false << 0;
    QTest::newRow("fullwidth digit") << u"５"_qs << false << 0;
}

void WholeNumberTest::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    QCOMPARE(parseWholeNumber(text).has_value(), valid);
    // No row expects -99, so a returned default cannot be mistaken for a parsed number.
    QCOMPARE(strToIntDef(text, -99), valid ? value : -99);
    if (valid)
        QCOMPARE(strToInt(text), value);
    else
        QVERIFY_THROWS_EXCEPTION(Error, strToInt(text));
}

void WholeNumberTest::strictFailureMessage()
{
    const QString error = errorOf([&] { strToInt(u"12a"_qs); });
    QCOMPARE(error, u"'12a' is not a valid integer value"_qs);
}

void WholeNumberTest::counts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value"); // -1: no count
    QTest::newRow("plain") << u"1500"_qs << qint64(1500);
    QTest::newRow("a space between thousands") << u"1 500"_qs << qint64(1500);
    QTest::newRow("no-break spaces, trimmed") << u" 12\u00A0000\u00A0000 "_qs << qint64(12000000);
    // The groups are 2, 500 and 1; the last is not three digits long, so there is no count.
    QTest::newRow("narrow no-break and thin spaces") << u"2\u202F500\u20091"_qs << qint64(-1);
    QTest::newRow("a narrow no-break space") << u"2\u202F500"_qs << qint64(2500);
    QTest::newRow("groups not of three") << u"1 50"_qs << qint64(-1);
    // Four digits are fine undivided, as in "1500", but not in front of a separator.
    QTest::newRow("a first group too long") << u"1500 000"_qs << qint64(-1);
    QTest::newRow("a word") << u"двери"_qs << qint64(-1);
    QTest::newRow("a sign") << u"-5"_qs << qint64(-1);
    QTest::newRow("beyond 64 bits") << u"99999999999999999999"_qs << qint64(-1);
    QTest::newRow("empty") << QString() << qint64(-1);
}

void WholeNumberTest::counts()
{
    QFETCH(QString, text);
    QFETCH(qint64, value);
    // A missing count becomes -1, which no valid row uses.
    QCOMPARE(parseCount(text).value_or(-1), value);
}

QTEST_GUILESS_MAIN(WholeNumberTest)
#include "tst_wholenumber.moc"
