/*
 * Checks the order, duplicate handling and lookup of TextList. Entries are compared without regard
 * to case but with blanks significant, and this one rule serves sorting, uniqueness and indexOf
 * alike. Sorted-unique, sorted with duplicates and unsorted lists are covered, and the last test
 * mixes removal with lookup and adding.
 */
#include "text/textlist.h"

#include <QTest>

class TextListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sortedUniqueOrderAndFirstVariant_data();
    void sortedUniqueOrderAndFirstVariant();
    void sortedKeepingDuplicatesKeepsAdditionOrder();
    void lookupMatchesWholeEntriesWithoutTrimming();
    void unsortedKeepsOrderAndDuplicates();
    void removeAtKeepsLookupConsistent();
};

void TextListTest::sortedUniqueOrderAndFirstVariant_data()
{
    QTest::addColumn<QStringList>("added");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("case variants: first stays")
        << QStringList{u"купить"_qs, u"Купить"_qs, u"КУПИТЬ"_qs} << QStringList{u"купить"_qs};
    QTest::newRow("upper case first stays") << QStringList{u"Окно"_qs, u"окно"_qs} << QStringList{u"Окно"_qs};
    QTest::newRow("latin case-insensitive") << QStringList{u"SEO"_qs, u"seo"_qs, u"Seo"_qs} << QStringList{u"SEO"_qs};
    QTest::newRow("russian alphabet order ignores case")
        << QStringList{u"яблоко"_qs, u"Вишня"_qs, u"арбуз"_qs, u"Банан"_qs}
        << QStringList{u"арбуз"_qs, u"Банан"_qs, u"Вишня"_qs, u"яблоко"_qs};
    // An empty string is an entry like the others: it sorts first, and its second copy is dropped.
    QTest::newRow("empty entry is kept once")
        << QStringList{QString(), u"а"_qs, QString()} << QStringList{QString(), u"а"_qs};
    QTest::newRow("trailing blank is another entry")
        << QStringList{u"и"_qs, u"и "_qs} << QStringList{u"и"_qs, u"и "_qs};
}

void TextListTest::sortedUniqueOrderAndFirstVariant()
{
    QFETCH(QStringList, added);
    QFETCH(QStringList, expected);
    TextList list = TextList::sortedUnique();
    list.addAll(added);
    QCOMPARE(list.entries(), expected);
}

void TextListTest::sortedKeepingDuplicatesKeepsAdditionOrder()
{
    TextList list(TextList::Order::Sorted, TextList::Duplicates::Keep);
    list.addAll({u"б"_qs, u"А"_qs, u"а"_qs, u"Б"_qs});
    // Entries equal but for case stay in the order they were added: "А" came before "а", but "б"
    // before "Б".
    QCOMPARE(list.entries(), (QStringList{u"А"_qs, u"а"_qs, u"б"_qs, u"Б"_qs}));
}

void TextListTest::lookupMatchesWholeEntriesWithoutTrimming()
{
    // The loop variable is a copy because the elements of an initializer list are const and addAll
    // changes the list.
    for (TextList list : {TextList::sortedUnique(), TextList()}) {
        list.addAll({u"цена"_qs, u"пластиковые окна"_qs});
        // The position differs between the two lists, 1 when sorted and 0 when not, so the test
        // asks just for a hit.
        QCOMPARE(list.indexOf(u"ЦЕНА"_qs) >= 0, true);
        QVERIFY(list.contains(u"Пластиковые Окна"_qs));
        QVERIFY(!list.contains(u"цена "_qs));
        QVERIFY(!list.contains(u"цен"_qs));
        QVERIFY(!list.contains(u"окна"_qs));
    }
}

void TextListTest::unsortedKeepsOrderAndDuplicates()
{
    TextList list;
    list.addAll({u"в"_qs, u"а"_qs, u"В"_qs});
    QCOMPARE(list.entries(), (QStringList{u"в"_qs, u"а"_qs, u"В"_qs}));
    // With duplicates the first match is returned: "В" finds the "в" at 0, not its exact spelling
    // at 2.
    QCOMPARE(list.indexOf(u"В"_qs), 0);
}

void TextListTest::removeAtKeepsLookupConsistent()
{
    TextList list = TextList::sortedUnique({u"а"_qs, u"б"_qs, u"в"_qs});
    list.removeAt(1);
    QVERIFY(!list.contains(u"б"_qs));
    // Entries after the removed one move down, here from 2 to 1.
    QCOMPARE(list.indexOf(u"в"_qs), 1);
    // Were "б" still remembered, this variant would be refused as a duplicate. The new spelling
    // takes the old place.
    QVERIFY(list.add(u"Б"_qs));
    QCOMPARE(list.entries(), (QStringList{u"а"_qs, u"Б"_qs, u"в"_qs}));
}

QTEST_GUILESS_MAIN(TextListTest)
#include "tst_textlist.moc"
