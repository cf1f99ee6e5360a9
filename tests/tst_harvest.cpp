/*
 * Checks the steps that turn a search answer into a list of page headings, without any network.
 * Addresses are pulled out of the answer's XML and filtered by stop lines, then joined into one
 * request address; the reply is freed of a server warning and walked for headings, which are
 * cleaned of stop phrases. Encoding a text for an address and splitting a query into words are
 * tested on their own. Nearly all tests are table-driven, with a _data() function supplying the
 * rows.
 */
#include "error.h"
#include "query/harvest.h"
#include "testsupport.h"
#include "web/kodirovka.h"
#include "web/parser.h"

#include <QTest>

class HarvestTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void urlEncode_data();
    void urlEncode();
    void parsXmlArr_data();
    void parsXmlArr();
    void extractUrlsDecodesReferences();
    void extractUrlsNeedsWellFormedXml();
    void hlwordTexts();
    void filterUrls_data();
    void filterUrls();
    void headingsAddress_data();
    void headingsAddress();
    void warningRemoval_data();
    void warningRemoval();
    void walk_data();
    void walk();
    void cleanHeadings_data();
    void cleanHeadings();
    void splitQuery_data();
    void splitQuery();
};

// Works on bytes: ASCII letters, digits and the underscore stay, a space becomes a plus, and any
// other byte becomes a percent sign with two upper-case hex digits. A Cyrillic letter is two bytes
// in UTF-8 and so gives two groups, as "о" gives %D0%BE.
void HarvestTest::urlEncode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("cyrillic and space") << u"окна пвх"_qs << u"%D0%BE%D0%BA%D0%BD%D0%B0+%D0%BF%D0%B2%D1%85"_qs;
    QTest::newRow("hyphen and dot") << u"a-b.c"_qs << u"a%2Db%2Ec"_qs;
    QTest::newRow("plus and ampersand") << u"A+B & C"_qs << u"A%2BB+%26+C"_qs;
    QTest::newRow("percent") << u"100%"_qs << u"100%25"_qs;
    QTest::newRow("three spaces") << u"   "_qs << u"+++"_qs;
    QTest::newRow("kept bytes") << u"azAZ09_"_qs << u"azAZ09_"_qs;
    QTest::newRow("tilde, star, equals") << u"~*="_qs << u"%7E%2A%3D"_qs;
    QTest::newRow("empty") << QString() << QString();
}

void HarvestTest::urlEncode()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(UrlEncode(text.toUtf8()), encoded);
}

// This is a search for tags in plain text and not an XML parser, so the rows pin what it does with
// input that a parser would read differently.
void HarvestTest::parsXmlArr_data()
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("two elements") << u"<url>a</url><url>b</url>"_qs << QStringList{u"a"_qs, u"b"_qs};
    // The value runs from the first opening tag to the first closing tag, so the inner opening tag
    // ends up in it.
    QTest::newRow("nested") << u"<url><url>x</url></url>"_qs << QStringList{u"<url>x"_qs};
    // A tag with an attribute is not taken for an opening tag. Its own text "p" is lost, and the
    // value of the next plain element is found twice.
    QTest::newRow("attribute first") << u"<url id='1'>p</url><url>q</url>"_qs << QStringList{u"q"_qs, u"q"_qs};
    QTest::newRow("other case") << u"<URL>x</URL>"_qs << QStringList();
    QTest::newRow("empty element") << u"<url/>"_qs << QStringList();
    // References stay encoded here; extractUrls() is the one that decodes them.
    QTest::newRow("reference kept") << u"<url>/page?b=1&amp;c=2</url>"_qs << QStringList{u"/page?b=1&amp;c=2"_qs};
    QTest::newRow("not trimmed, markup kept") << u"<url> <b>x</b> </url>"_qs << QStringList{u" <b>x</b> "_qs};
    // The last opening tag has no closing tag, so everything up to the end of the text becomes the
    // final value.
    QTest::newRow("opening tag without closing tag ends the scan")
        << u"<url>a</url><!-- <url>rest"_qs << QStringList{u"a"_qs, u"rest"_qs};
}

void HarvestTest::parsXmlArr()
{
    QFETCH(QString, xml);
    QFETCH(QStringList, values);
    QCOMPARE(TParserXML::ParsXMLArr(xml, u"url"_qs), values);
}

void HarvestTest::extractUrlsDecodesReferences()
{
    const QByteArray answer = "<?xml version=\"1.0\" encoding=\"utf-8\"?><yandexsearch><response><results><grouping>"
                              "<group><doc><url>https://a.example/p?b=1&amp;c=2</url></doc></group>"
                              "<group><doc><url>https://b.example/&#1086;</url></doc></group>"
                              "<group><doc><url id=\"x\">skipped</url></doc></group>"
                              "</grouping></results></response></yandexsearch>";
    // The first address gets its plain ampersand back, and character 1086 is the Cyrillic "о". The
    // third element has an attribute and no plain one after it, so it adds nothing.
    QCOMPARE(extractUrls(serialisedAnswer(answer)),
             (QStringList{u"https://a.example/p?b=1&c=2"_qs, u"https://b.example/о"_qs}));
    // Hexadecimal 41 is 65, the letter A. An unknown name and a lone ampersand pass through
    // untouched instead of failing.
    QCOMPARE(decodeXmlReferences(u"&lt;&gt;&quot;&apos;&#x41;&unknown; & x"_qs), u"<>\"'A&unknown; & x"_qs);
}

void HarvestTest::extractUrlsNeedsWellFormedXml()
{
    // The p element is still open when body closes, so parsing must throw. An error page is thus
    // reported and not mistaken for an answer without addresses.
    const QString error = errorOf([&] { serialisedAnswer("<html><body><p>Error</body></html>"); });
    QVERIFY(error.startsWith(u"Ошибка XML"_qs));
}

void HarvestTest::hlwordTexts()
{
    const QByteArray xml =
        "<r><p><hlword>Окна</hlword> и <hlword>ок<i>на</i></hlword></p><x><hlword>пвх</hlword></x></r>";
    // Matches are found at any depth and in document order, and text split by inner markup is
    // joined: "ок" and "на" give "окна".
    QCOMPARE(elementTexts(xml, u"hlword"_qs), (QStringList{u"Окна"_qs, u"окна"_qs, u"пвх"_qs}));
    // Broken input gives an empty list here, whereas serialisedAnswer() throws on it.
    QCOMPARE(elementTexts("<html><p>broken", u"hlword"_qs), QStringList());
}

void HarvestTest::filterUrls_data()
{
    QTest::addColumn<QStringList>("stop");
    QTest::addColumn<QStringList>("kept");
    const QStringList urls{u"https://a.example/forum/1"_qs, u"https://b.example/Forum/2"_qs, u"https://c.example/"_qs,
                           u"https://c.example/"_qs};
    // The stop line is sought anywhere in the address with case respected, so "/Forum/" stays. The
    // repeated last address stays twice, as the filter removes no duplicates.
    QTest::newRow("case-sensitive fragment") << QStringList{u"/forum/"_qs} << urls.mid(1);
    // An empty string is contained in every address, so without special care a blank stop line
    // would drop the whole list.
    QTest::newRow("empty lines match nothing") << QStringList{QString(), QString()} << urls;
    QTest::newRow("no stop lines") << QStringList() << urls;
    QTest::newRow("domain") << QStringList{u"c.example"_qs, u"a.example"_qs} << QStringList{urls[1]};
    // Stop lines are not trimmed: with its trailing blank this one matches none of the addresses.
    QTest::newRow("blank is part of the line") << QStringList{u"c.example "_qs} << urls;
}

void HarvestTest::filterUrls()
{
    QFETCH(QStringList, stop);
    QFETCH(QStringList, kept);
    const QStringList urls{u"https://a.example/forum/1"_qs, u"https://b.example/Forum/2"_qs, u"https://c.example/"_qs,
                           u"https://c.example/"_qs};
    // The leading colons are needed because the test method of the same name hides the function
    // under test.
    QCOMPARE(::filterUrls(urls, stop), kept);
}

void HarvestTest::headingsAddress_data()
{
    QTest::addColumn<QStringList>("urls");
    QTest::addColumn<QString>("address");
    // Sites are numbered from 1 in list order. An empty list still gives a valid address with no
    // site in it.
    QTest::newRow("two urls") << QStringList{u"u1"_qs, u"u2"_qs} << u"B/parser/parser.php?const=2&site1=u1&site2=u2"_qs;
    QTest::newRow("none") << QStringList() << u"B/parser/parser.php?const=2"_qs;
    // Without encoding, the ampersand would start a new parameter of the request and the hash sign
    // would cut off the rest.
    QTest::newRow("url parameters stay inside their value")
        << QStringList{u"https://a.example/p?x=1&y=2#top"_qs}
        << u"B/parser/parser.php?const=2&site1=https%3A%2F%2Fa.example%2Fp%3Fx%3D1%26y%3D2%23top"_qs;
}

void HarvestTest::headingsAddress()
{
    QFETCH(QStringList, urls);
    QFETCH(QString, address);
    QCOMPARE(headingsRequestAddress(u"B"_qs, urls), address);
}

// Besides removing the warning, the function rewrites all line ends as CR LF and ends the last
// line with one, which is why the expected bytes differ even where no warning is found.
void HarvestTest::warningRemoval_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("cleaned");
    const QString warning = serverWarning(u"/srv/parser/parser.php"_qs);
    QTest::newRow("8-bit, any case, line ends made CR LF")
        << (u"<r>\n"_qs + warning.toUpper() + u"<s/>\r"_qs + warning + u"</r>"_qs).toLatin1()
        << QByteArray("<r>\r\n<s/>\r\n</r>\r\n");
    QTest::newRow("utf-8 mark kept") << "\xEF\xBB\xBF" + (u"<r>Цена"_qs + warning + u"</r>\r\n"_qs).toUtf8()
                                     << "\xEF\xBB\xBF" + u"<r>Цена</r>\r\n"_qs.toUtf8();
    // The search cannot run on the raw bytes here, as each character takes two of them. The result
    // has to go back to the same encoding with its mark.
    QTest::newRow("utf-16 kept") << "\xFF\xFE" + utf16(u"<r>"_qs + warning + u"</r>"_qs, true)
                                 << "\xFF\xFE" + utf16(u"<r></r>\r\n"_qs, true);
    // The path in the warning must be that of the given script; this one names another and stays.
    QTest::newRow("another script's warning stays") << serverWarning(u"/other/parser.php"_qs).toLatin1()
                                                    << serverWarning(u"/other/parser.php"_qs).toLatin1() + "\r\n";
}

void HarvestTest::warningRemoval()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, cleaned);
    QCOMPARE(withoutServerWarning(file, u"/srv/parser/parser.php"_qs), cleaned);
}

void HarvestTest::walk_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("error");
    const QString warning = serverWarning(u"/var/www/parser/parser.php"_qs).toUpper();
    // Each site gives its address first and then its headings. An empty heading gives an empty
    // line, and a site without headings still gives its address.
    QTest::newRow("three headings and an empty one")
        << QByteArray("<r><s><h>Один</h><h/><h><![CDATA[Три & <b>]]></h></s><s></s></r>")
        << QStringList{u"u1"_qs, u"Один"_qs, QString(), u"Три & <b>"_qs, u"u2"_qs} << QString();
    // The heading "b" holds an inner element, so the walk ends with an error there: "a" was
    // already collected, and "d" is not reached.
    QTest::newRow("complex heading stops the walk")
        << QByteArray("<r><s><h>a</h><h>b<i>c</i></h><h>d</h></s></r>") << QStringList{u"u1"_qs, u"a"_qs}
        << u"Element does not contain a single text node"_qs;
    // Two addresses are passed in, so the third site asks for index 2 and fails before anything is
    // added for it.
    QTest::newRow("more sites than urls")
        << QByteArray("<r><s><h>a</h></s><s><h>b</h></s><s><h>c</h></s></r>")
        << QStringList{u"u1"_qs, u"a"_qs, u"u2"_qs, u"b"_qs} << u"List index out of bounds (2)"_qs;
    QTest::newRow("warning removed, upper case, between children")
        << (u"<r><s><h>a</h></s>"_qs + warning + u"<s><h>b</h></s></r>"_qs).toUtf8()
        << QStringList{u"u1"_qs, u"a"_qs, u"u2"_qs, u"b"_qs} << QString();
}

void HarvestTest::walk()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, lines);
    QFETCH(QString, error);
    const QByteArray cleaned = withoutServerWarning(xml, u"/var/www/parser/parser.php"_qs);
    QStringList found;
    try {
        // The tab in the first address is dropped on output, which is why the expected lines say
        // "u1".
        walkHeadings(loadXmlDocument(cleaned), {u"u\t1"_qs, u"u2"_qs}, found);
        // Reached when nothing was thrown, so a row that expects an error fails here.
        QVERIFY(error.isEmpty());
    } catch (const Error &e) {
        QCOMPARE(e.message(), error);
    }
    // Checked after an error as well: the list is filled as the walk goes, and what was found
    // before the failure must remain.
    QCOMPARE(found, lines);
}

void HarvestTest::cleanHeadings_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("phrases");
    QTest::addColumn<QString>("cleaned");
    // Nothing closes the gap: the blanks on both sides of the removed word remain, so two stand
    // between "Где" and "окна".
    QTest::newRow("first occurrence only, inner blanks kept")
        << u"Где купить окна купить"_qs << QStringList{u"купить"_qs} << u"Где  окна купить"_qs;
    QTest::newRow("whole heading") << u"Отзывы"_qs << QStringList{u"Отзывы"_qs} << QString();
    QTest::newRow("case-sensitive") << u"Отзывы"_qs << QStringList{u"отзывы"_qs} << u"Отзывы"_qs;
    // An empty stop line changes nothing at all; even the outer blanks stay.
    QTest::newRow("empty stop line") << u" Отзывы "_qs << QStringList{QString()} << u" Отзывы "_qs;
    // Phrases apply in order: removing "b" leaves "a  c" with two blanks, which the second phrase
    // then matches in full.
    QTest::newRow("later phrase sees the earlier result")
        << u"a b c"_qs << QStringList{u"b"_qs, u"a  c"_qs} << QString();
    // Removing "y" leaves a tab, "x", a blank and a tab, and trimming cuts this down to "x".
    QTest::newRow("trim takes tabs") << u"\tx y\t"_qs << QStringList{u"y"_qs} << u"x"_qs;
}

void HarvestTest::cleanHeadings()
{
    QFETCH(QString, heading);
    QFETCH(QStringList, phrases);
    QFETCH(QString, cleaned);
    // The second line contains none of the phrases and shows that other headings are left alone.
    QStringList lines{heading, u"другая"_qs};
    ::cleanHeadings(lines, phrases);
    QCOMPARE(lines, (QStringList{cleaned, u"другая"_qs}));
}

// Blanks and commas both separate, but not alike: a run of blanks counts as one break and adds no
// item, also after a comma, while each further comma adds an empty item.
void HarvestTest::splitQuery_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("words and a comma") << u"купить окна, пвх"_qs << QStringList{u"купить"_qs, u"окна"_qs, u"пвх"_qs};
    QTest::newRow("two commas") << u"a,,b"_qs << QStringList{u"a"_qs, QString(), u"b"_qs};
    QTest::newRow("final comma") << u"a,"_qs << QStringList{u"a"_qs, QString()};
    QTest::newRow("spaces only") << u"   "_qs << QStringList();
    // Inside quotes a blank does not split, and two quotes in a row stand for one, so the first
    // item is окна "пвх" with its inner quotes.
    QTest::newRow("quoted with a doubled quote")
        << u"\"окна \"\"пвх\"\"\" цена"_qs << QStringList{u"окна \"пвх\""_qs, u"цена"_qs};
    QTest::newRow("unclosed quote runs to the end") << u"a \"b c"_qs << QStringList{u"a"_qs, u"b c"_qs};
    QTest::newRow("tabs and line breaks") << u"\ta\r\nb\t"_qs << QStringList{u"a"_qs, u"b"_qs};
    QTest::newRow("empty") << QString() << QStringList();
    // The literal keeps its full length with the nul inside, so it is the splitting that stops
    // there and drops the "c".
    QTest::newRow("ends at a nul") << u"a b\u0000c"_qs << QStringList{u"a"_qs, u"b"_qs};
}

void HarvestTest::splitQuery()
{
    QFETCH(QString, query);
    QFETCH(QStringList, items);
    QCOMPARE(::splitQuery(query), items);
}

// No windows are made here, so the test runs with a core application and needs no display.
QTEST_GUILESS_MAIN(HarvestTest)
#include "tst_harvest.moc"
