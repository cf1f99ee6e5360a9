// "Проверка текста": the figures on a text counted by hand, the brief as
// data, documents, the window and the command line.
#include "brief/briefdata.h"
#include "check/checkreport.h"
#include "check/textcheck.h"
#include "morphology/morphology.h"
#include "seams/dialogs.h"
#include "testsupport.h"
#include "testwindows.h"
#include "text/documents.h"
#include "text/shingles.h"
#include "text/textfile.h"
#include "text/words.h"
#include "windows/createforms.h"
#include "windows/textcheckwindow.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <zip.h>

namespace {

// Compares the text analysis with figures worked out by hand. Many tests build a BriefData, run
// TextChecker over a short Russian text and compare counts, ranges, states and the score; others
// read documents or JSON put together on the spot, damaged ones among them. The constant text and
// handBrief() feed the direct checks, the command line process and the window alike, so the
// expected 73 of 100 turns up in several tests and a change to either input moves all of those
// figures. The dictionary is loaded once, before the first test, and the checkers of later tests
// share it.
const QString dictionary = QStringLiteral(LORVANE_PROGRAM_DIR "/morphology");

// Counted by hand (see the figures below).
const QString text = u"Как выбрать окна\n"
                     "Пластиковые окна — «окна» служат долго, и пластиковое окно не боится влаги.\n"
                     "Цены\n"
                     "Купить окна в Москве: окна, окна и окна."_qs;

// Returns a fresh BriefData on each call, so a test may alter its copy: statesInRussian() changes
// the size, termsMissingByZone() adds pages and terms. Checked against text, its four words come
// out as too many, within range, too few and without a state, which is what the report and window
// tests rely on.
BriefData handBrief()
{
    BriefData brief;
    brief.title = u"Пластиковые окна"_qs;
    // The range is a tenth either way: 100 accepts 90 to 110 characters without spaces.
    brief.size = 100;
    // The numbers are the recommended count and the number of pages. Empty braces leave them
    // unset, which differs from 0: цена then gets no range and no state, and the report just says
    // whether it is there.
    brief.words = {{u"окно"_qs, 3, 5}, {u"пластиковый"_qs, 1, 3}, {u"монтаж"_qs, 2, 2}, {u"цена"_qs, {}, {}}};
    brief.keys = {u"пластиковые окна"_qs, u"купить окна"_qs};
    // "Цены:" carries a colon that the text's line "Цены" lacks, so it matches only if the final
    // colon is set aside. "Монтаж окон" stands nowhere in the text and is the one plan line
    // expected to be absent.
    brief.plan = {u"Как выбрать окна"_qs, u"Цены:"_qs, u"Монтаж окон"_qs};
    return brief;
}

// A zip archive of the given parts, as office programs write documents.
void writeZip(const QString &path, const QList<std::pair<QByteArray, QByteArray>> &parts)
{
    int error = 0;
    // An archive already at this path is replaced, not added to. encodeName() turns the path into
    // the form the file system expects, as libzip takes bytes and not a QString.
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    QVERIFY(zip);
    // The pairs are bound by reference because libzip keeps pointers to their bytes; copies made
    // inside the loop would be gone before the archive is written.
    for (const auto &[name, bytes] : parts) {
        // The final 0 leaves the buffer with the caller: libzip neither copies nor frees it and
        // reads it in zip_close(). The parts therefore have to stay alive and unchanged until the
        // end of this function, which the const reference parameter ensures.
        zip_source_t *source = zip_source_buffer(zip, bytes.constData(), zip_uint64_t(bytes.size()), 0);
        QVERIFY(zip_file_add(zip, name.constData(), source, ZIP_FL_ENC_UTF_8) >= 0);
    }
    // This is where the archive is really written, so a full disk or an unwritable path shows here
    // and not in the calls above. QCOMPARE and QVERIFY leave a function with a plain return, which
    // is why this helper returns void; a failure ends the helper and marks the running test as
    // failed.
    QCOMPARE(zip_close(zip), 0);
}

// The heading is split over two runs, and its first run ends in a space that has to survive: the
// expected line is "Как выбрать окна". The newline between the first two paragraphs lies outside
// any run and must not become text. The deleted run has to vanish, and the paragraph in the table
// cell has to come out as a line of its own.
const QByteArray docxBody =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
    "<w:p><w:pPr><w:pStyle w:val=\"Heading2\"/></w:pPr><w:r><w:t xml:space=\"preserve\">Как выбрать </w:t>"
    "</w:r><w:r><w:rPr><w:b/></w:rPr><w:t>окна</w:t></w:r></w:p>\n"
    "<w:p><w:r><w:t>Пластиковые окна</w:t></w:r><w:r><w:tab/><w:t>служат</w:t></w:r>"
    "<w:del><w:r><w:delText>удалено</w:delText></w:r></w:del><w:r><w:br/><w:t>долго</w:t></w:r></w:p>"
    "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Цены</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
    "</w:body></w:document>"_qs.toUtf8();

// Carries nearly the same words as docxBody in the other format. The heading's last word sits in a
// nested span, and text:s with a count of 2 stands for two spaces, hence "Цены  ниже" in the
// expected lines.
const QByteArray odtBody = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                           "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:text>"
                           "<text:h text:outline-level=\"2\">Как выбрать <text:span>окна</text:span></text:h>"
                           "<text:p>Пластиковые окна<text:tab/>служат<text:line-break/>долго</text:p>"
                           "<text:p>Цены<text:s text:c=\"2\"/>ниже</text:p>"
                           "</office:text></office:body></office:document-content>"_qs.toUtf8();

// The lines expected from odtBody, short of its last one, which the tests append. The tab stays a
// tab and the line break starts a new line; for the .docx body the break is expected to stay
// within its paragraph's line instead.
const QStringList documentText{u"Как выбрать окна"_qs, u"Пластиковые окна\tслужат"_qs, u"долго"_qs};

// What a reader does not see, as Word writes it: a text box twice (its picture
// for old readers), a tracked move at its old place, a deletion, hidden text;
// a non-breaking hyphen that is text.
const QByteArray docxTracked =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" "
    "xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\" "
    "xmlns:v=\"urn:schemas-microsoft-com:vml\"><w:body>"
    "<w:p><w:r><w:t>Интернет</w:t></w:r><w:r><w:noBreakHyphen/><w:t>магазин окон</w:t></w:r>"
    "<w:r><w:rPr><w:vanish/></w:rPr><w:t>скрыто</w:t></w:r><w:r><w:t xml:space=\"preserve\"> работает</w:t></w:r></w:p>"
    "<w:p><w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx><w:txbxContent>"
    "<w:p><w:r><w:t>В рамке</w:t></w:r></w:p></w:txbxContent></wps:txbx></w:drawing></mc:Choice>"
    "<mc:Fallback><w:pict><v:shape><v:textbox><w:txbxContent><w:p><w:r><w:t>В рамке</w:t></w:r></w:p>"
    "</w:txbxContent></v:textbox></v:shape></w:pict></mc:Fallback></mc:AlternateContent></w:r></w:p>"
    "<w:p><w:moveFrom w:id=\"1\" w:author=\"Иван\"><w:r><w:t>Перенесено</w:t></w:r></w:moveFrom>"
    "<w:r><w:t>Было</w:t></w:r><w:del w:id=\"2\"><w:r><w:delText> удалено</w:delText></w:r></w:del></w:p>"
    "<w:p><w:moveTo w:id=\"3\" w:author=\"Иван\"><w:r><w:t>Перенесено</w:t></w:r></w:moveTo>"
    "<w:r><w:t xml:space=\"preserve\"> стало</w:t></w:r><w:r><w:footnoteReference w:id=\"1\"/></w:r></w:p>"
    "</w:body></w:document>"_qs.toUtf8();

// The same as LibreOffice writes it: tracked changes with their deleted text,
// a comment with its author and date, a footnote, a frame's description.
const QByteArray odtTracked =
    u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"><office:body><office:text>"
    "<text:tracked-changes><text:changed-region text:id=\"c1\"><text:deletion><office:change-info>"
    "<dc:creator>Иван</dc:creator><dc:date>2026-12-01T10:00:00</dc:date></office:change-info>"
    "<text:p>Удалённый абзац</text:p></text:deletion></text:changed-region></text:tracked-changes>"
    "<text:p>Окно<text:note text:note-class=\"footnote\"><text:note-citation>1</text:note-citation>"
    "<text:note-body><text:p>Сноска о профиле</text:p></text:note-body></text:note> служит"
    "<office:annotation><dc:creator>Мария</dc:creator><dc:date>2026-12-02T11:00:00</dc:date>"
    "<text:p>Проверить цифры</text:p></office:annotation> долго<text:change text:change-id=\"c1\"/>.</text:p>"
    "<text:p><draw:frame><svg:title>Схема</svg:title><svg:desc>Окно в разрезе</svg:desc><draw:text-box>"
    "<text:p>В рамке</text:p></draw:text-box></draw:frame>Конец</text:p>"
    "</office:text></office:body></office:document-content>"_qs.toUtf8();

} // namespace

// QTest keeps the cells of its data tables as metatypes, and this makes BriefData usable in
// addColumn() and QFETCH(). The macro has to stand at global scope, after the anonymous namespace
// is closed.
Q_DECLARE_METATYPE(BriefData)

class TextCheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest knows this name and runs it once before the other slots, which then run in the order
    // of their declaration.
    void initTestCase();
    void figuresCountedByHand();
    // A slot ending in _data fills the table for the slot of the same name without the ending.
    // QtTest calls it first and then runs the test once for each row, so the two names have to
    // change together, as do the column names and the QFETCH() lines that read them.
    void score_data();
    void score();
    void scoreWithoutFloatingPointLoss_data();
    void scoreWithoutFloatingPointLoss();
    void exactIsAlwaysSomeForm();
    void briefWordsReadAsLemmas_data();
    void briefWordsReadAsLemmas();
    void invisibleMarksBelongToTheirWord_data();
    void invisibleMarksBelongToTheirWord();
    void statesInRussian();
    void briefDataRoundTrip();
    void phraseOfTheWordList_data();
    void phraseOfTheWordList();
    void handWrittenBrief_data();
    void handWrittenBrief();
    void documents_data();
    void documents();
    void damagedDocuments_data();
    void damagedDocuments();
    void documentsAsTheirProgramsShowThem_data();
    void documentsAsTheirProgramsShowThem();
    void draftOutlines_data();
    void draftOutlines();
    void termsMissingByZone();
    void commandLine();
    void window();

private:
    // Filled by initTestCase() and shared by the tests that call TextChecker directly.
    // commandLine() and window() leave it alone and use the program's own loading of the
    // dictionary.
    std::unique_ptr<Morphology> m_morphology;
};

// Loads the dictionary once for the whole run; every test that dereferences m_morphology depends
// on this having succeeded.
void TextCheckTest::initTestCase()
{
    m_morphology = std::make_unique<Morphology>(dictionary);
}

void TextCheckTest::figuresCountedByHand()
{
    TextChecker checker(*m_morphology);
    const TextCheck check = checker.check(text, handBrief());

    // Characters without spaces: 14 + 64 + 4 + 33.
    QCOMPARE(check.size.characters, 115);
    // The limits and the state are optionals, dereferenced here because handBrief() sets a size.
    // With no size in the brief there would be nothing to compare with.
    QCOMPARE(*check.size.min, 90);
    QCOMPARE(*check.size.max, 110);
    QCOMPARE(*check.size.state, CheckState::High);

    // 23 words; окно 8 times in its forms, «окна», окна… and "окна," among them.
    QCOMPARE(check.totalWords, 23);
    QCOMPARE(check.words.size(), 4);
    const WordCheck &window = check.words[0];
    // All forms count towards the lemma: one in the first line, three in the second (two of them
    // "окна", one in quotation marks, and one "окно"), four in the last.
    QCOMPARE(window.count, 8);
    // A recommendation of 3 accepts 2 to 4. The ranges in these tests agree with 30 % either way,
    // the lower end rounded and the upper one rounded up: 1 gives 1 to 2, 2 gives 1 to 3, 7 gives
    // 5 to 10 and 20 gives 14 to 26.
    QCOMPARE(*window.min, 2);
    QCOMPARE(*window.max, 4);
    QCOMPARE(*window.state, CheckState::High);
    QCOMPARE(check.words[1].count, 2); // пластиковые, пластиковое: 1 to 2 is ok
    QCOMPARE(*check.words[1].state, CheckState::Ok);
    QCOMPARE(check.words[2].count, 0); // монтаж, 1 to 3
    QCOMPARE(*check.words[2].state, CheckState::Low);
    QCOMPARE(check.words[3].count, 1); // цена, no recommendation
    // The word does occur, yet with no recommendation there is nothing to judge it by, so the
    // state has to be unset and not Ok.
    QVERIFY(!check.words[3].state);

    // Keys: exactly, and in any form (пластиковое окно).
    QCOMPARE(check.keys.size(), 2);
    QCOMPARE(check.keys[0].exact, 1);
    // The count in any form includes the exact one: "Пластиковые окна" and "пластиковое окно" make
    // 2. The capital letter does not keep the first from being exact.
    QCOMPARE(check.keys[0].forms, 2);
    QCOMPARE(check.keys[1].exact, 1);
    QCOMPARE(check.keys[1].forms, 1);

    // Plan lines as heading lines of the text, a final colon aside.
    QCOMPARE(check.plan.size(), 3);
    QVERIFY(check.plan[0].present);
    QVERIFY(check.plan[1].present);
    QVERIFY(!check.plan[2].present);

    // Water: как, и, не, в, и of 23 words.
    QCOMPARE(russianDecimal(check.water), u"21,7"_qs);
    // Nausea: √8 for окно; then пластиковый twice, then the first of those met once.
    QCOMPARE(russianDecimal(check.nausea, 2), u"2,83"_qs);
    // The list stops at five although ten lemmas could stand in it.
    QCOMPARE(check.top.size(), 5);
    QCOMPARE(check.top[0].lemma, u"окно"_qs);
    QCOMPARE(russianDecimal(check.top[0].share), u"34,8"_qs);
    QCOMPARE(check.top[1].lemma, u"пластиковый"_qs);
    QCOMPARE(russianDecimal(check.top[1].share), u"8,7"_qs);
    // Eight lemmas occur once. "бояться" leads them although "выбрать" comes earlier in the text,
    // so ties are not settled by position; of the eight it is the first in the alphabet.
    QCOMPARE(check.top[2].lemma, u"бояться"_qs);
    // The ten are окно, пластиковый and the eight lemmas met once. The five water words are not
    // among them, since 8 + 2 + 8 + 5 makes up all 23 words.
    QCOMPARE(check.overused.size(), 10); // in 23 words, once is 4.3 %

    // Size 110/115 of 30, words (1/2 + 1 + 0)/3 of 50, keys 20: 73.7.
    QCOMPARE(check.score, 73);
    QVERIFY(!check.withinBrief());
}

void TextCheckTest::score_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<BriefData>("brief");
    QTest::addColumn<int>("score");
    // An empty text has to give 0 against a full brief, with no division by its zero counts
    // getting in the way.
    QTest::newRow("nothing written yet") << QString() << handBrief() << 0;
    // This one brief is altered between the rows. Each row keeps its own copy from the moment it
    // is streamed in, so a later change leaves the earlier rows as they were; the order of these
    // statements matters.
    BriefData met;
    // 115 is exactly the length of text, and the accepted range is 104 to 127.
    met.size = 115;
    // Eight is the exact count of окно. цена is there to show that a word without a recommendation
    // does not pull the score below 100.
    met.words = {{u"окно"_qs, 8, 5}, {u"цена"_qs, {}, {}}};
    met.keys = {u"пластиковые окна"_qs};
    QTest::newRow("everything within range") << text << met << 100;
    met.words.first().recommended = 7; // 5 to 10: still ok
    QTest::newRow("a word near its recommendation") << text << met << 100;
    met.words.first().recommended = 20;                     // 14 to 26: 8 of 14
    // Below the range a word earns count over minimum, 8/14. 50 × 8/14 = 28.57, and 78.57 is cut
    // to 78; rounding to the nearest would give 79.
    QTest::newRow("one word too few") << text << met << 78; // 30 + 50 * 8/14 + 20 = 78.6, of 100
    QTest::newRow("the text checked with the hand brief") << text << handBrief() << 73;
}

void TextCheckTest::score()
{
    QFETCH(QString, written);
    QFETCH(BriefData, brief);
    QFETCH(int, score);
    TextChecker checker(*m_morphology);
    const TextCheck check = checker.check(written, brief);
    QCOMPARE(check.score, score);
    // Ties the two verdicts together: 100 has to mean that the text meets the brief, and anything
    // less that it does not. The exit status of the command line is tested on such a pair in
    // commandLine().
    QCOMPARE(check.withinBrief(), score == 100);
}

// Both rows have an exact whole number as their answer, reached through a fraction that binary
// floating point cannot hold. As the score is cut and not rounded, a result of 95.999 in place of
// 96 would lose a point. Each brief has one part alone, and that part then counts for the full
// 100.
void TextCheckTest::scoreWithoutFloatingPointLoss_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<BriefData>("brief");
    QTest::addColumn<int>("score");
    BriefData size;
    // A tenth either way of 28 is 25.2 to 30.8, rounded to 25 and 31. The 24 letters miss the
    // lower limit by one, so the score is 24 × 100 / 25 = 96 exactly.
    size.size = 28; // 25 to 31: 24 characters are 24/25 of the least
    QTest::newRow("a size just short") << u"абвгдежзийклмнопрстуфхцч"_qs << size << 96;
    BriefData keys;
    keys.keys = u"окно дверь стол стул дом кот лес река гора мост сад луг поле море небо город улица книга ручка "
                "лампа чашка ложка вилка тарелка полка"_qs.split(u' ');
    // The text is the first 23 keys, parted by full stops so that they do not run together into
    // phrases. 23 of 25 is 92 exactly.
    QTest::newRow("23 keys of 25") << keys.keys.mid(0, 23).join(u". "_qs) << keys << 92;
}

void TextCheckTest::scoreWithoutFloatingPointLoss()
{
    QFETCH(QString, written);
    QFETCH(BriefData, brief);
    QFETCH(int, score);
    TextChecker checker(*m_morphology);
    QCOMPARE(checker.check(written, brief).score, score);
}

// The two counts of a key come from different comparisons, by spelling and by lemma, and the lemma
// comparison alone would miss this key. The test holds the rule that forms is never below exact,
// so that a key found word for word cannot be reported as absent in any form.
void TextCheckTest::exactIsAlwaysSomeForm()
{
    // "осел" alone reads as осесть; written with "ё" it is the animal. An exact occurrence is an occurrence.
    BriefData brief;
    brief.keys = {u"упрямый осел"_qs};
    TextChecker checker(*m_morphology);
    const TextCheck check = checker.check(u"Упрямый осёл стоял."_qs, brief);
    QCOMPARE(check.keys.first().exact, 1);
    QCOMPARE(check.keys.first().forms, 1);
    QVERIFY(check.keys.first().ok());
}

// A brief may name a word in any form, with a capital, with stray spaces or with "е" for "ё", and
// still has to count the same lemma. In the row with "осел" the brief's word must stay the animal,
// although the bare spelling could also be read as a verb form.
void TextCheckTest::briefWordsReadAsLemmas_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("count");
    QTest::newRow("a form") << u"окна"_qs << u"Окна и окна."_qs << 2;
    QTest::newRow("a capital") << u"Окна"_qs << u"Окна и окна."_qs << 2;
    QTest::newRow("a trailing space") << u"окно "_qs << u"Окна и окна."_qs << 2;
    QTest::newRow("a lemma stays the lemma it is") << u"осел"_qs << u"Осёл и ослы."_qs << 2;
    QTest::newRow("ё written as е") << u"елка"_qs << u"Ёлки и ёлка."_qs << 2;
}

void TextCheckTest::briefWordsReadAsLemmas()
{
    QFETCH(QString, word);
    QFETCH(QString, written);
    QFETCH(int, count);
    BriefData brief;
    brief.words = {{word, {}, {}}};
    TextChecker checker(*m_morphology);
    QCOMPARE(checker.check(written, brief).words.first().count, count);
    // The window colours what the table counts.
    QCOMPARE(checker.listLemma(word), checker.lemmaOf(written.split(u' ').first().remove(u'.')));
}

// Each row hides characters in a word that a reader does not see, or uses a different hyphen, and
// gives the figures for the plain spelling. "Город Тюмень." is 5 + 6 + 1 = 12 characters with the
// stress mark left out. A hidden mark must neither be counted, nor split its word, nor keep the
// key from matching exactly.
void TextCheckTest::invisibleMarksBelongToTheirWord_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("words");
    QTest::addColumn<QString>("key");
    QTest::newRow("a stress mark") << u"Город Тюме\u0301нь."_qs << 12 << 2 << u"город Тюмень"_qs;
    QTest::newRow("soft hyphens") << u"пласти\u00ADковые ок\u00ADна"_qs << 15 << 2 << u"пластиковые окна"_qs;
    QTest::newRow("zero-width space, joiners, word joiner")
        << u"пласти\u200Bковые о\u200Cк\u200Dн\u2060а"_qs << 15 << 2 << u"пластиковые окна"_qs;
    QTest::newRow("a non-breaking hyphen is a hyphen")
        << u"интернет\u2011магазин окон"_qs << 20 << 2 << u"интернет-магазин окон"_qs;
}

void TextCheckTest::invisibleMarksBelongToTheirWord()
{
    QFETCH(QString, written);
    QFETCH(int, characters);
    QFETCH(int, words);
    QFETCH(QString, key);
    BriefData brief;
    brief.keys = {key};
    TextChecker checker(*m_morphology);
    const TextCheck check = checker.check(written, brief);
    QCOMPARE(check.size.characters, characters);
    QCOMPARE(check.totalWords, words);
    QCOMPARE(check.keys.first().exact, 1);
    QCOMPARE(check.keys.first().forms, 1);
}

void TextCheckTest::statesInRussian()
{
    TextChecker checker(*m_morphology);
    BriefData brief = handBrief();
    // A tenth either way of 115 is 103.5 to 126.5; the halves go up, so the line reads 104 to 127.
    brief.size = 115;
    const QStringList lines = reportLines(checker.check(text, brief), u"x"_qs);
    QVERIFY2(lines.contains(u"Объём: 115 знаков без пробелов, по ТЗ 115 (от 104 до 127) — в норме"_qs),
             qPrintable(lines.join(u'\n')));
    QVERIFY(lines.contains(u"  пластиковые окна — точно: 1, в любой форме: 2 — в норме"_qs));
    // The state has a short machine name in the JSON and a Russian wording in the report. No line
    // may let the English one through.
    QVERIFY(std::none_of(lines.cbegin(), lines.cend(), [](const QString &line) { return line.contains(u"ok"_qs); }));
}

// Writes a brief and reads it back, checking the JSON itself in between. Comparing whole objects
// pins the field names as well as the values, so a renamed, added or dropped field in a word, a
// term or meta fails here even if reading and writing still agree with each other.
void TextCheckTest::briefDataRoundTrip()
{
    BriefData brief = handBrief();
    brief.program = u"Lorvane 1.0"_qs;
    brief.created = QDateTime(QDate(2026, 12, 14), QTime(10, 30), Qt::UTC);
    brief.query = u"пластиковые окна"_qs;
    brief.sources = {u"https://okna.example/"_qs};
    brief.requirements = {u"Без воды"_qs};
    // After the term come pages, headings, the rate per 1000 words, recommended, min, max, the
    // count in titles and the count in h1. The second term leaves min and max unset to follow that
    // case through the file.
    brief.terms = {{u"монтажная пена"_qs, 8, 3, 1.26, 4, 2, 6, 5, 2}, {u"фурнитура"_qs, 5, 0, 0.5, 0, {}, {}, 0, 0}};
    // pageDescriptions is left untouched on purpose of the comparison below: its median has to be
    // written as null and its words as an empty list, with both names still present.
    brief.pageTitles = {55, {u"окно"_qs, u"пластиковый"_qs}};
    const QByteArray json = briefJson(brief);
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    QCOMPARE(object.value(u"format"_qs).toInt(), 1);
    QCOMPARE(object.value(u"created"_qs).toString(), u"2026-12-14T10:30:00Z"_qs);
    QCOMPARE(object.value(u"size"_qs).toInt(), 100);
    QCOMPARE(object.value(u"words"_qs).toArray().at(3).toObject(),
             (QJsonObject{{u"word"_qs, u"цена"_qs}, {u"recommended"_qs, QJsonValue()}, {u"pages"_qs, QJsonValue()}}));
    QCOMPARE(object.value(u"terms"_qs).toArray().at(0).toObject(), (QJsonObject{{u"term"_qs, u"монтажная пена"_qs},
                                                                                {u"pages"_qs, 8},
                                                                                {u"headings"_qs, 3},
                                                                                {u"per1000"_qs, 1.3},
                                                                                {u"recommended"_qs, 4},
                                                                                {u"min"_qs, 2},
                                                                                {u"max"_qs, 6},
                                                                                {u"in_title"_qs, 5},
                                                                                {u"in_h1"_qs, 2}}));
    // A missing name would read as undefined, which is not equal to null, so this proves that
    // "min" is really written.
    QCOMPARE(object.value(u"terms"_qs).toArray().at(1).toObject().value(u"min"_qs), QJsonValue());
    QCOMPARE(
        object.value(u"meta"_qs).toObject(),
        (QJsonObject{
            {u"title"_qs, QJsonObject{{u"median"_qs, 55}, {u"words"_qs, QJsonArray{u"окно"_qs, u"пластиковый"_qs}}}},
            {u"description"_qs, QJsonObject{{u"median"_qs, QJsonValue()}, {u"words"_qs, QJsonArray()}}}}));
    const BriefData read = readBriefJson(json, u"x.json"_qs);
    QCOMPARE(read.title, brief.title);
    QCOMPARE(read.created, brief.created);
    QCOMPARE(read.plan, brief.plan);
    QCOMPARE(read.keys, brief.keys);
    QCOMPARE(read.sources, brief.sources);
    QCOMPARE(read.requirements, brief.requirements);
    QCOMPARE(read.words.size(), 4);
    QCOMPARE(*read.words[0].recommended, 3);
    QCOMPARE(*read.words[0].pages, 5);
    QVERIFY(!read.words[3].recommended);
    QCOMPARE(read.terms.size(), 2);
    QCOMPARE(read.terms[0].term, u"монтажная пена"_qs);
    QCOMPARE(read.terms[0].headings, 3);
    // The rate is rounded to one decimal when written: 1.26 goes in and 1.3 comes back. The round
    // trip is exact for the other fields compared here, but not for this one.
    QCOMPARE(read.terms[0].per1000, 1.3);
    QCOMPARE(*read.terms[0].max, 6);
    QCOMPARE(read.terms[0].inTitle, 5);
    QCOMPARE(read.terms[0].inH1, 2);
    QVERIFY(!read.terms[1].min);
    QCOMPARE(*read.pageTitles.median, 55);
    QCOMPARE(read.pageTitles.words, brief.pageTitles.words);
    QVERIFY(!read.pageDescriptions.median);
}

void TextCheckTest::phraseOfTheWordList_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<int>("count");
    QTest::newRow("in any form") << u"Монтажной пеной заделали шов; монтажная пена сохнет."_qs << 2;
    QTest::newRow("punctuation does not part the words") << u"Монтажная, пена."_qs << 1;
    // Both lemmas are present in this text, but never next to each other in the phrase's order, so
    // the count has to be 0.
    QTest::newRow("the words apart, or in another order") << u"Пена монтажная; монтажный шов и пена."_qs << 0;
}

void TextCheckTest::phraseOfTheWordList()
{
    // A phrase of the word list is counted by its lemmas in a row, as a key in any form.
    QFETCH(QString, written);
    QFETCH(int, count);
    BriefData brief;
    brief.words = {{u"монтажная пена"_qs, 2, 4}};
    TextChecker checker(*m_morphology);
    const TextCheck check = checker.check(written, brief);
    QCOMPARE(check.words.first().count, count);
    // A recommendation of 2 accepts 1 to 3, so the rows with 1 and 2 are Ok and the row with 0 is
    // Low.
    QCOMPARE(*check.words.first().state, count >= 1 && count <= 3 ? CheckState::Ok : CheckState::Low);
}

void TextCheckTest::handWrittenBrief_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error"); // empty: read
    QTest::newRow("the least a person writes")
        << QByteArray("{\"size\": 3000, \"words\": [\"окно\", {\"word\": \"цена\", \"recommended\": 4}]}") << QString();
    QTest::newRow("not JSON") << QByteArray("size=3000") << u"ТЗ x.json: не объект JSON"_qs;
    QTest::newRow("a list") << QByteArray("[1, 2]") << u"ТЗ x.json: не объект JSON (не объект)"_qs;
    QTest::newRow("another format") << QByteArray("{\"format\": 2}") << u"ТЗ x.json: формат 2"_qs;
    QTest::newRow("a format of null")
        << QByteArray("{\"format\": null}")
        << u"ТЗ x.json: поле «format» должно быть числом (этой программе понятен формат 1), а в файле null"_qs;
    QTest::newRow("a format written as a string")
        << QByteArray("{\"format\": \"1\"}")
        << u"ТЗ x.json: поле «format» должно быть числом (этой программе понятен формат 1), а в файле строка «1»"_qs;
    QTest::newRow("a fractional format") << QByteArray("{\"format\": 1.5}")
                                         << u"ТЗ x.json: формат 1.5, этой программе понятен формат 1"_qs;
    QTest::newRow("a size that is no whole number")
        << QByteArray("{\"size\": \"3000\"}")
        << u"ТЗ x.json: поле «size» должно быть целым числом не меньше 0 или null, а в файле строка «3000»"_qs;
    QTest::newRow("a size beyond any whole number type")
        << QByteArray("{\"size\": 3e81}") << u"ТЗ x.json: поле «size» должно быть целым числом"_qs;
    QTest::newRow("a fraction") << QByteArray("{\"size\": 2.5}")
                                << u"ТЗ x.json: поле «size» должно быть целым числом"_qs;
    QTest::newRow("keys that are no strings")
        << QByteArray("{\"keys\": [1]}") << u"ТЗ x.json: поле «keys» должно быть списком строк, а в файле число 1"_qs;
    QTest::newRow("terms that are no objects")
        << QByteArray("{\"terms\": [\"окно\"]}") << u"ТЗ x.json: в «terms» каждый элемент — объект"_qs;
    QTest::newRow("a term's count below 0") << QByteArray("{\"terms\": [{\"term\": \"окно\", \"per1000\": -1}]}")
                                            << u"ТЗ x.json: поле «per1000» должно быть числом не меньше 0"_qs;
    QTest::newRow("meta that is no object")
        << QByteArray("{\"meta\": [1]}") << u"ТЗ x.json: поле «meta» должно быть объектом"_qs;
    QTest::newRow("words of the titles that are no strings")
        << QByteArray("{\"meta\": {\"title\": {\"words\": [1]}}}")
        << u"ТЗ x.json: поле «meta.title.words» должно быть списком строк"_qs;
}

void TextCheckTest::handWrittenBrief()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    // errorOf() runs the lambda and hands back the message of the error it ends in, or "(no
    // error)". The comparisons inside matter for the row that is read; in the rows with an error
    // readBriefJson() throws before reaching them. A failing QCOMPARE returns from the lambda
    // alone, so the lambda has to return nothing.
    const QString message = errorOf([&] {
        const BriefData brief = readBriefJson(json, u"x.json"_qs);
        QCOMPARE(*brief.size, 3000);
        QCOMPARE(brief.words.size(), 2);
        QCOMPARE(brief.words[0].word, u"окно"_qs);
        QCOMPARE(*brief.words[1].recommended, 4);
    });
    if (error.isEmpty())
        QCOMPARE(message, u"(no error)"_qs);
    else
        QVERIFY2(message.startsWith(error), qPrintable(message));
}

void TextCheckTest::documents_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("part"); // empty: the bytes are the file
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("docx: runs, a tab, a break, a deletion, a table")
        << u"text.docx"_qs << QByteArray("word/document.xml") << docxBody
        << QStringList{u"Как выбрать окна"_qs, u"Пластиковые окна служат долго"_qs, u"Цены"_qs};
    QTest::newRow("odt: a heading, spans, a tab, spaces, a line break")
        << u"text.odt"_qs << QByteArray("content.xml") << odtBody << (documentText + QStringList{u"Цены  ниже"_qs});
    QTest::newRow("docx: changes accepted, a text box once, hidden text out, a non-breaking hyphen")
        << u"tracked.docx"_qs << QByteArray("word/document.xml") << docxTracked
        << QStringList{u"Интернет-магазин окон работает"_qs, u"В рамке"_qs, QString(), u"Было"_qs,
                       u"Перенесено стало"_qs};
    QTest::newRow("odt: changes accepted, comments and notes out, a frame's text once")
        << u"tracked.odt"_qs << QByteArray("content.xml") << odtTracked
        << QStringList{u"Окно служит долго."_qs, u"В рамке"_qs, u"Конец"_qs};
    QTest::newRow("txt in UTF-8 without a mark")
        << u"text.txt"_qs << QByteArray() << u"окна\nцены"_qs.toUtf8() << QStringList{u"окна"_qs, u"цены"_qs};
    // The letters are not valid UTF-8, so the encoding has to be recognised from the bytes. The
    // last line end closes "цены" and does not add an empty line.
    QTest::newRow("txt in Windows-1251") << u"text.txt"_qs << QByteArray() << cp1251(u"окна\r\nцены\r\n"_qs)
                                         << QStringList{u"окна"_qs, u"цены"_qs};
    QTest::newRow("txt in UTF-16 by its mark")
        << u"text.txt"_qs << QByteArray() << QByteArray("\xFF\xFE") + utf16(u"окна"_qs, true)
        << QStringList{u"окна"_qs};
}

void TextCheckTest::documents()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, part);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    TempFolders dirs;
    const QString path = dirs.work(name);
    if (part.isEmpty())
        writeBytes(path, bytes);
    else
        writeZip(path, {{"mimetype", "application/x"}, {part, bytes}});
    QCOMPARE(readDocumentLines(path), lines);
}

void TextCheckTest::damagedDocuments_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // The length is given because the bytes contain a zero, at which the constructor without a
    // length would stop. The same holds for the binary file named txt.
    QTest::newRow("a cut docx") << u"cut.docx"_qs << QByteArray("PK\x03\x04\x14\x00garbage", 14)
                                << u"это не документ .docx или файл повреждён"_qs;
    QTest::newRow("a text named docx") << u"plain.docx"_qs << QByteArray("окна") << u"это не документ .docx"_qs;
    // The bytes stay empty because damagedDocuments() builds this archive itself and picks it by
    // name.
    QTest::newRow("a zip without its body")
        << u"empty.odt"_qs << QByteArray() << u"это не документ .odt: в нём нет content.xml"_qs;
    QTest::newRow("broken XML inside") << u"broken.docx"_qs << QByteArray("<w:document") << u"ошибка XML"_qs;
    QTest::newRow("a binary file named txt")
        << u"picture.txt"_qs << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11) << u"это не текст"_qs;
    // Any other kind, by its name or by its content, names the three the check reads.
    const QString others = u"это не .txt, .docx или .odt"_qs;
    QTest::newRow("rtf") << u"text.rtf"_qs << QByteArray("{\\rtf1\\ansi Окна}") << others;
    QTest::newRow("rtf named txt") << u"text.txt"_qs << QByteArray("{\\rtf1\\ansi Окна}") << others;
    QTest::newRow("pdf named txt") << u"text.txt"_qs << QByteArray("%PDF-1.7 Окна") << others;
    QTest::newRow("an old Word file") << u"text.doc"_qs << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) << others;
    QTest::newRow("markdown") << u"text.md"_qs << QByteArray("# Окна") << others;
}

void TextCheckTest::damagedDocuments()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    TempFolders dirs;
    const QString path = dirs.work(name);
    // Two rows are recognised by name and need a real archive: one without a body part, and one
    // whose body is XML cut short. Renaming such a row without changing this chain would write its
    // bytes as a plain file and bring out a different error.
    if (name == u"empty.odt")
        writeZip(path, {{"mimetype", "application/vnd.oasis.opendocument.text"}});
    else if (name == u"broken.docx")
        writeZip(path, {{"word/document.xml", bytes}});
    else
        writeBytes(path, bytes);
    const QString error = errorOf([&] { readDocumentLines(path); });
    // The message has to begin with the document's full path and then give the reason, which may
    // stand anywhere after it.
    QVERIFY2(error.startsWith(u"Не удалось прочитать документ \"%1\": "_qs.arg(path)) && error.contains(reason),
             qPrintable(error));
}

using ZipParts = QList<std::pair<QByteArray, QByteArray>>;

void TextCheckTest::documentsAsTheirProgramsShowThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ZipParts>("parts");
    QTest::addColumn<QStringList>("lines");
    // Counted on the expected lines: "Окна", "двери", "рамы" and "откосы" give 4 + 5 + 4 + 6 = 19.
    // The gaps made from the break and the tab add nothing.
    QTest::addColumn<int>("characters"); // without spaces, as the program shows them
    // Strict Open XML: Word's elements under purl.oclc.org names; w:cr and w:ptab part words.
    const QByteArray strict =
        "<w:document xmlns:w='http://purl.oclc.org/ooxml/wordprocessingml/main'><w:body>"
        "<w:p><w:r><w:t>Окна</w:t><w:cr/><w:t>двери</w:t></w:r></w:p>"
        "<w:p><w:r><w:t>рамы</w:t><w:ptab w:relativeTo='margin' w:alignment='right' w:leader='none'/><w:t>откосы</w:t>"
        "</w:r></w:p></w:body></w:document>";
    QTest::newRow("a Strict docx, w:cr and w:ptab") << u"strict.docx"_qs << ZipParts{{"word/document.xml", strict}}
                                                    << QStringList{u"Окна двери"_qs, u"рамы откосы"_qs} << 19;
    // A soft break keeps the sentence in its paragraph.
    const QByteArray soft =
        "<w:document xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main'><w:body>"
        "<w:p><w:r><w:t>Окно стоит</w:t><w:br/><w:t>недорого.</w:t></w:r></w:p></w:body></w:document>";
    QTest::newRow("a soft line break") << u"soft.docx"_qs << ZipParts{{"word/document.xml", soft}}
                                       << QStringList{u"Окно стоит недорого."_qs} << 18;
    // LibreOffice hides text of a style with text:display="none" (a named style of styles.xml and
    // an automatic one made from it), a paragraph its hidden-paragraph field hides, a hidden
    // section; a list's generated
    // numbers are no text. Shown: "Окна", "Двери", "Цены" (13 characters).
    const QByteArray styles =
        "<office:document-styles xmlns:office='urn:oasis:names:tc:opendocument:xmlns:office:1.0' "
        "xmlns:style='urn:oasis:names:tc:opendocument:xmlns:style:1.0' "
        "xmlns:text='urn:oasis:names:tc:opendocument:xmlns:text:1.0'><office:styles>"
        "<style:style style:name='Hidden' style:family='text'><style:text-properties text:display='none'/>"
        "</style:style></office:styles></office:document-styles>";
    const QByteArray content =
        "<office:document-content xmlns:office='urn:oasis:names:tc:opendocument:xmlns:office:1.0' "
        "xmlns:style='urn:oasis:names:tc:opendocument:xmlns:style:1.0' "
        "xmlns:text='urn:oasis:names:tc:opendocument:xmlns:text:1.0'><office:automatic-styles>"
        "<style:style style:name='T1' style:family='text' style:parent-style-name='Hidden'/>"
        "</office:automatic-styles><office:body><office:text>"
        "<text:p>Окна<text:span text:style-name='Hidden'> скрытые</text:span><text:span text:style-name='T1'> тоже"
        "</text:span></text:p>"
        "<text:list><text:list-item><text:number>1.</text:number><text:p>Двери</text:p></text:list-item></text:list>"
        "<text:p>Черновик<text:hidden-paragraph text:condition='ooow:1' text:is-hidden='true'/></text:p>"
        "<text:section text:name='S' text:display='none'><text:p>Спрятано</text:p></text:section>"
        "<text:p>Цены</text:p></office:text></office:body></office:document-content>";
    QTest::newRow("odt: a hidden style, a hidden section, list numbers")
        << u"hidden.odt"_qs << ZipParts{{"content.xml", content}, {"styles.xml", styles}}
        << QStringList{u"Окна"_qs, u"Двери"_qs, u"Цены"_qs} << 13;
}

void TextCheckTest::documentsAsTheirProgramsShowThem()
{
    QFETCH(QString, name);
    // The alias is needed here: QFETCH is a macro and would take the comma inside std::pair<...>
    // as a break between its arguments.
    QFETCH(ZipParts, parts);
    QFETCH(QStringList, lines);
    QFETCH(int, characters);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    writeZip(path, parts);
    QCOMPARE(readDocumentLines(path), lines);
    TextChecker checker(*m_morphology);
    // The lines read have just been found equal to the expected ones, so counting the latter
    // counts the document. The brief has no influence on the number of characters.
    QCOMPARE(checker.check(lines.join(u'\n'), handBrief()).size.characters, characters);
}

void TextCheckTest::draftOutlines_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<ZipParts>("parts"); // none: a .txt of `text`
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("headings");
    // Title and headings are expected without their # marks. The sentences end in a full stop and
    // are no headings, and neither is the short last line "Цена за всё.", for the same reason.
    const QString plain = u"# Пластиковые окна\nОкна стоят дорого, но служат долго.\nМонтаж и отлив\n"
                          "## Москитная сетка\nСетка защищает от мух и держит кошку, если её поставить летом.\n"
                          "Цена за всё."_qs;
    QTest::newRow("txt: the first line, short lines without a full stop, ## lines")
        << u"draft.txt"_qs << ZipParts() << plain << u"Пластиковые окна"_qs
        << QStringList{u"Монтаж и отлив"_qs, u"Москитная сетка"_qs};
    // A Russian Word names its styles "1", "2", "a3": styles.xml says what they are.
    const QByteArray styles = "<w:styles xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main'>"
                              "<w:style w:styleId='a3'><w:name w:val='Title'/></w:style>"
                              "<w:style w:styleId='1'><w:name w:val='heading 1'/></w:style>"
                              "<w:style w:styleId='2'><w:name w:val='heading 2'/></w:style>"
                              "<w:style w:styleId='30'><w:name w:val='heading 3'/></w:style></w:styles>";
    // Builds one paragraph of a given style. The text goes in unescaped, so it must not contain &
    // or <. The leading QByteArray makes each + join byte arrays, as two plain literals cannot be
    // added.
    const auto paragraph = [](const char *style, const QString &text) {
        return QByteArray("<w:p><w:pPr><w:pStyle w:val='") + style + "'/></w:pPr><w:r><w:t>" + text.toUtf8()
               + "</w:t></w:r></w:p>";
    };
    const QByteArray document =
        "<w:document xmlns:w='http://schemas.openxmlformats.org/wordprocessingml/2006/main'><w:body>"
        + paragraph("1", u"Окна для дома"_qs) + paragraph("a3", u"Пластиковые окна"_qs) + paragraph("2", u"Монтаж"_qs)
        + paragraph("Normal", u"Короткая строка"_qs) + paragraph("30", u"Двухкамерный стеклопакет"_qs)
        + "</w:body></w:document>";
    QTest::newRow("docx: the Title before a Heading 1, Heading 2 and 3")
        << u"draft.docx"_qs << ZipParts{{"word/document.xml", document}, {"word/styles.xml", styles}} << QString()
        << u"Пластиковые окна"_qs << QStringList{u"Монтаж"_qs, u"Двухкамерный стеклопакет"_qs};
    const QByteArray content =
        "<office:document-content xmlns:office='urn:oasis:names:tc:opendocument:xmlns:office:1.0' "
        "xmlns:style='urn:oasis:names:tc:opendocument:xmlns:style:1.0' "
        "xmlns:text='urn:oasis:names:tc:opendocument:xmlns:text:1.0'><office:automatic-styles>"
        "<style:style style:name='P1' style:parent-style-name='Title'/></office:automatic-styles>"
        "<office:body><office:text><text:p text:style-name='P1'>Пластиковые окна</text:p>"
        "<text:p>Текст.</text:p><text:h text:outline-level='2'>Монтаж</text:h>"
        "<text:h text:outline-level='4'>Мелочи</text:h></office:text></office:body></office:document-content>";
    QTest::newRow("odt: a paragraph of a style made from Title, headings by level")
        << u"draft.odt"_qs << ZipParts{{"content.xml", content}} << QString() << u"Пластиковые окна"_qs
        << QStringList{u"Монтаж"_qs};
}

void TextCheckTest::draftOutlines()
{
    QFETCH(QString, name);
    QFETCH(ZipParts, parts);
    // This local hides the constant text of the same name: here it is the row's own draft, and it
    // is empty where the row brings parts.
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QStringList, headings);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (parts.isEmpty())
        writeBytes(path, text.toUtf8());
    else
        writeZip(path, parts);
    // The outline is taken from paragraphs and not from plain lines, because the style and level
    // of each one are needed to tell a title or heading from ordinary text.
    const DraftOutline outline = draftOutline(readDocumentParagraphs(path));
    QCOMPARE(outline.title, title);
    QCOMPARE(outline.headings, headings);
}

void TextCheckTest::termsMissingByZone()
{
    // Four pages: "двухкамерный стеклопакет" in the title of 3 and the headings of 2, "отлив" in
    // the headings of 1, "монтаж" in the title of 2. The draft's title has "монтаж", its headings
    // "стеклопакет" alone: "двухкамерный стеклопакет" is missing in both zones.
    BriefData brief = handBrief();
    // The number of pages is what the shares are taken of: with four pages, a term needs two to
    // reach half. The empty braces leave each page without shingles.
    brief.pages = {{u"https://a/"_qs, {}}, {u"https://b/"_qs, {}}, {u"https://c/"_qs, {}}, {u"https://d/"_qs, {}}};
    // The last two numbers are the counts in titles and in h1, the second one after the term is
    // the count in headings. Headings: 2 of 4 is enough and 1 of 4 (отлив) is not. Titles: 3 of 4
    // and 2 of 4 (монтаж) are enough.
    brief.terms = {{u"двухкамерный стеклопакет"_qs, 4, 2, 1.0, 1, 1, 2, 3, 0},
                   {u"отлив"_qs, 3, 1, 1.0, 1, 1, 2, 0, 0},
                   {u"монтаж"_qs, 4, 0, 1.0, 1, 1, 2, 2, 0}};
    // "стеклопакет" in the heading and "стеклопакетах" in the body do not make up for the phrase:
    // it has to stand in the zone as a whole.
    const QString draft = u"Монтаж пластиковых окон\n## Какой стеклопакет выбрать\nТекст о стеклопакетах."_qs;
    TextChecker checker(*m_morphology);
    const TextCheck check = checker.check(draft, brief);
    QCOMPARE(check.zones.missingInTitle, QStringList{u"двухкамерный стеклопакет"_qs});
    QCOMPARE(check.zones.missingInHeadings, QStringList{u"двухкамерный стеклопакет"_qs});
    const QJsonObject zones = QJsonDocument::fromJson(reportJson(check)).object().value(u"zones"_qs).toObject();
    QCOMPARE(zones.value(u"title"_qs).toObject().value(u"missing"_qs).toArray(),
             QJsonArray{u"двухкамерный стеклопакет"_qs});
    QCOMPARE(zones.value(u"headings"_qs).toObject().value(u"missing"_qs).toArray(),
             QJsonArray{u"двухкамерный стеклопакет"_qs});
    QVERIFY(reportLines(check, u"x"_qs)
                .contains(u"Нет в подзаголовках (у половины конкурентов есть в h2–h3): двухкамерный стеклопакет"_qs));
    // The headings of the styles win over the lines' look.
    const TextCheck styled = checker.check(
        draft, brief, std::nullopt, DraftOutline{u"Двухкамерный стеклопакет"_qs, {u"Двухкамерный стеклопакет"_qs}});
    // The outline handed in replaces what the draft's lines would give. "Монтаж" still opens the
    // draft, but the title is now another, so the term counts as missing; half of the titles is
    // enough for that.
    QCOMPARE(styled.zones.missingInTitle, QStringList{u"монтаж"_qs});
    QCOMPARE(styled.zones.missingInHeadings, QStringList());
}

// Runs the real program as a separate process and checks what a script would see: the exit status,
// the report or JSON on standard output and the messages on standard error. The status is 0 for a
// text that meets its brief, 1 for one that does not and 2 when no result could be given.
void TextCheckTest::commandLine()
{
    TempFolders dirs;
    // The program folder of the program that runs: its dictionary beside it.
    const QString program = QStringLiteral(LORVANE_PROGRAM_DIR "/lorvane");
    writeBytes(dirs.work(u"text.txt"_qs), text.toUtf8());
    writeBytes(dirs.work(u"brief.json"_qs), briefJson(handBrief()));
    // Asks for the size alone, and 115 is the exact length of text, so this brief is met and the
    // runs with it can be told from failures by status 0.
    BriefData met;
    met.size = 115;
    writeBytes(dirs.work(u"met.json"_qs), briefJson(met));
    // Runs the program to its end and returns its exit status, or -1 after a crash, which none of
    // the expected statuses equals. Output is handed over through the optional pointers; if
    // outFile is given, standard output goes to that file and out receives nothing.
    const auto run = [&](const QStringList &args, QByteArray *out = nullptr, QByteArray *err = nullptr,
                         const QString &outFile = QString()) {
        QProcess process;
        if (!outFile.isEmpty())
            process.setStandardOutputFile(outFile);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With neither variable set, the check has to work where there is no display at all, as in
        // a script on a server.
        env.remove(u"DISPLAY"_qs);
        env.remove(u"QT_QPA_PLATFORM"_qs);
        process.setProcessEnvironment(env);
        // The file names in the arguments are relative to this folder, and so is stil.txt, which
        // is looked for in the working folder.
        process.setWorkingDirectory(dirs.work());
        process.start(program, args);
        process.waitForFinished(60000);
        if (out)
            *out = process.readAllStandardOutput();
        if (err)
            *err = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    QByteArray out, err;
    QCOMPARE(run({u"--check"_qs, u"text.txt"_qs, u"--brief"_qs, u"brief.json"_qs}, &out), 1);
    const QStringList lines = QString::fromUtf8(out).split(u'\n');
    QCOMPARE(lines[0], u"Проверка текста по ТЗ: файл brief.json"_qs);
    QCOMPARE(lines[1], u"Оценка: 73 из 100"_qs);
    QCOMPARE(lines[2], u"Объём: 115 знаков без пробелов, по ТЗ 100 (от 90 до 110) — много"_qs);
    QVERIFY(lines.contains(u"  окно — 8, рекомендуется 3 (от 2 до 4) — много"_qs));
    QVERIFY(lines.contains(u"  цена — есть"_qs));
    QVERIFY(lines.contains(u"  пластиковые окна — точно: 1, в любой форме: 2 — в норме"_qs));
    QVERIFY(lines.contains(u"  Монтаж окон — нет"_qs));
    QVERIFY(lines.contains(u"Вода: 21,7 %"_qs));

    QCOMPARE(run({u"--check"_qs, u"text.txt"_qs, u"--brief"_qs, u"brief.json"_qs, u"--json"_qs}, &out), 1);
    const QJsonObject json = QJsonDocument::fromJson(out).object();
    QCOMPARE(json.value(u"score"_qs).toInt(), 73);
    QCOMPARE(json.value(u"size"_qs).toObject(), (QJsonObject{{u"characters"_qs, 115},
                                                             {u"target"_qs, 100},
                                                             {u"min"_qs, 90},
                                                             {u"max"_qs, 110},
                                                             {u"state"_qs, u"high"_qs}}));
    QCOMPARE(json.value(u"words"_qs).toArray().at(0).toObject(), (QJsonObject{{u"word"_qs, u"окно"_qs},
                                                                              {u"count"_qs, 8},
                                                                              {u"recommended"_qs, 3},
                                                                              {u"min"_qs, 2},
                                                                              {u"max"_qs, 4},
                                                                              {u"state"_qs, u"high"_qs}}));
    // The state of a word without a recommendation is written as null, not left out.
    QCOMPARE(json.value(u"words"_qs).toArray().at(3).toObject().value(u"state"_qs), QJsonValue());
    QCOMPARE(json.value(u"keys"_qs).toArray().at(0).toObject(),
             (QJsonObject{{u"key"_qs, u"пластиковые окна"_qs}, {u"exact"_qs, 1}, {u"forms"_qs, 2}}));
    QCOMPARE(json.value(u"plan"_qs).toArray().at(2).toObject(),
             (QJsonObject{{u"line"_qs, u"Монтаж окон"_qs}, {u"present"_qs, false}}));
    // The JSON carries two decimals where the report shows one: 5 of 23 is 21.74 here and 21,7
    // there.
    QCOMPARE(json.value(u"water"_qs).toDouble(), 21.74);
    QCOMPARE(json.value(u"nausea"_qs).toObject().value(u"classic"_qs).toDouble(), 2.83);
    QCOMPARE(json.value(u"nausea"_qs).toObject().value(u"top"_qs).toArray().at(0).toObject(),
             (QJsonObject{{u"lemma"_qs, u"окно"_qs}, {u"share"_qs, 34.78}}));
    // No stil.txt in the working folder and no pages beside the brief.
    QCOMPARE(json.value(u"uniqueness"_qs), QJsonValue(QJsonValue::Null));
    QCOMPARE(json.value(u"style"_qs).toArray(), QJsonArray());
    // Each of the text's four lines counts as one sentence, the two headings included, though they
    // have no full stop.
    QCOMPARE(json.value(u"readability"_qs).toObject().value(u"sentences"_qs).toInt(), 4);

    // The style list of the working folder, the pages beside the brief.
    writeBytes(dirs.work(u"stil.txt"_qs), "\xEF\xBB\xBF" + u"Купить\r\n"_qs.toUtf8());
    // The name is that of the brief with .pages before .json, which is how the program finds it.
    // The page's five words make one shingle; the 23 words of text make 23 - 5 + 1 = 19, and 1 of
    // 19 is 5.26 %, given as 6.
    writeBytes(dirs.work(u"brief.pages.json"_qs),
               pagesJson({{u"https://okna.example/"_qs, shingleSet(analyserWords(u"Купить окна в Москве: окна"_qs))}}));
    QCOMPARE(run({u"--check"_qs, u"text.txt"_qs, u"--brief"_qs, u"brief.json"_qs, u"--json"_qs}, &out), 1);
    const QJsonObject withPages = QJsonDocument::fromJson(out).object();
    QCOMPARE(withPages.value(u"style"_qs).toArray(),
             (QJsonArray{QJsonObject{{u"entry"_qs, u"Купить"_qs}, {u"count"_qs, 1}}}));
    // One of the text's 19 shingles stands on the page: 5.3 %, rounded up.
    QCOMPARE(withPages.value(u"uniqueness"_qs)
                 .toObject()
                 .value(u"pages"_qs)
                 .toArray()
                 .at(0)
                 .toObject()
                 .value(u"percent"_qs)
                 .toInt(),
             6);
    QCOMPARE(run({u"--check"_qs, u"text.txt"_qs, u"--brief"_qs, u"brief.json"_qs}, &out), 1);
    QVERIFY(QString::fromUtf8(out).contains(u"\nСтиль (stil.txt): Купить — 1\n"_qs));

    QCOMPARE(run({u"--check"_qs, u"text.txt"_qs, u"--brief"_qs, u"met.json"_qs}), 0);
    // A UTF-8 text with a stray byte is still UTF-8, and the user is told where.
    QByteArray stray = text.toUtf8();
    // "Цены" occurs once, at the start of the third line, so the message has to name that line.
    // The byte turns into one replacement character, hence 116 characters, still within 104 to 127
    // and therefore status 0.
    stray.insert(stray.indexOf(u"Цены"_qs.toUtf8()), "\xB9");
    writeBytes(dirs.work(u"stray.txt"_qs), stray);
    QCOMPARE(run({u"--check"_qs, u"stray.txt"_qs, u"--brief"_qs, u"met.json"_qs, u"--json"_qs}, &out, &err), 0);
    QCOMPARE(QJsonDocument::fromJson(out).object().value(u"size"_qs).toObject().value(u"characters"_qs).toInt(), 116);
    QVERIFY2(
        QString::fromUtf8(err).contains(u"stray.txt» прочитан как UTF-8, но 1 байт не читается и заменён знаком «�»; "
                                        "первый — в строке 3"_qs),
        err.constData());
    // Its figures not written (a full disk) is no result: status 2, not 0 or 1.
    QCOMPARE(
        run({u"--check"_qs, u"text.txt"_qs, u"--brief"_qs, u"met.json"_qs, u"--json"_qs}, &out, &err, u"/dev/full"_qs),
        2);
    QVERIFY2(QString::fromUtf8(err).startsWith(u"lorvane: не удалось записать стандартный вывод: "_qs),
             err.constData());
    QCOMPARE(run({u"--check"_qs, u"missing.docx"_qs, u"--brief"_qs, u"brief.json"_qs}, &out, &err), 2);
    QVERIFY2(err.startsWith("lorvane: Cannot open file"), err.constData());
    QCOMPARE(run({u"--check"_qs, u"text.txt"_qs, u"--brief"_qs, u"text.txt"_qs}, &out, &err), 2);
    QVERIFY2(QString::fromUtf8(err).startsWith(u"lorvane: ТЗ text.txt: не объект JSON"_qs), err.constData());
    QCOMPARE(run({u"--check"_qs, u"text.txt"_qs}, &out, &err), 2);
    QVERIFY2(QString::fromUtf8(err).startsWith(u"lorvane: нужны --check TEXT и --brief BRIEF.json"_qs),
             err.constData());
    QCOMPARE(run({u"--check"_qs, u"text.txt"_qs, u"--brief"_qs, u"brief.json"_qs, u"--batch"_qs, u"l.txt"_qs}), 2);
}

// Drives the window as a user would, by typing and clicking, with file dialogs answered in
// advance. The steps build on one another: the brief opened last and the text in the box are what
// the next step starts from.
void TextCheckTest::window()
{
    TempFolders dirs;
    // Gives the temporary program folder a dictionary by a link, before the windows are created.
    QFile::link(dictionary, dirs.program(u"morphology"_qs));
    Dialogs::setScripted(true);
    createForms();
    // A failing comparison returns from the test at once, and the guard destroys the windows then
    // too. It is declared after dirs and so runs first, while the temporary folders still exist.
    const auto destroy = qScopeGuard(&destroyForms);
    // The brief the windows hold: key phrases, the plan, the size; no analysis, so no counts.
    mainUi().Memo2->setPlainText(u"окно\nцена\n"_qs);
    mainUi().Memo4->setPlainText(u"купить окна"_qs);
    headingsUi().Memo2->setPlainText(u"Цены\n"_qs);
    headingsUi().ComboBox2->setEditText(u"100"_qs);
    headingsUi().Edit1->setText(u"пластиковые окна"_qs);

    // From the headings window, the last stop of its tab order; and from "Опции".
    QPushButton *open = control<QPushButton>(headingsWindow(), "Button9");
    QCOMPARE(open->text(), u"Проверить текст"_qs);
    QCOMPARE(clippedCaptions(headingsWindow()), QStringList());
    QTest::mouseClick(open, Qt::LeftButton);
    QWidget *window = forms().textCheck;
    QVERIFY(window->isVisible());
    window->hide();
    // The second way in shows the same window object again, which was hidden just above so that
    // its visibility proves something.
    mainUi().N1->actions().at(2)->trigger();
    QCOMPARE(mainUi().N1->actions().at(2)->text(), u"Проверка текста"_qs);
    QVERIFY(window->isVisible());
    auto *checkWindow = static_cast<TextCheckWindow *>(window);
    QCOMPARE(control<QLabel>(window, "briefLabel")->text(), u"ТЗ: из окон программы, «пластиковые окна»"_qs);

    // Typing: the figures follow after the pause.
    QPlainTextEdit *box = control<QPlainTextEdit>(window, "textBox");
    box->setPlainText(text);
    // The figures follow after a pause in typing, so the label is polled until it agrees or the
    // time runs out. The later steps that open a brief compare at once, as a click is expected to
    // bring the figures up to date before it returns.
    QTRY_COMPARE(control<QLabel>(window, "sizeLabel")->text(),
                 u"Объём: 115 знаков без пробелов, по ТЗ 100 (норма 90–110) — много"_qs);
    // One key shows that Memo4 supplies the keys and the two lines of Memo2 the words; these have
    // no counts, so the table says just "есть".
    QCOMPARE(checkWindow->lastCheck().keys.size(), 1);
    QCOMPARE(checkWindow->lastCheck().keys[0].exact, 1);
    QCOMPARE(control<QTableWidget>(window, "wordsTable")->item(0, 4)->text(), u"есть"_qs);

    // A brief's data opened instead: its counts give states, and the words are coloured by them.
    const QString briefFile = dirs.program(u"brief.json"_qs);
    writeBytes(briefFile, briefJson(handBrief()));
    // The scripted dialog takes its answer from here while the click below is being handled, so
    // the name has to be set before each click that opens a dialog.
    Dialogs::setNextFileName(briefFile);
    QTest::mouseClick(control<QPushButton>(window, "openBriefButton"), Qt::LeftButton);
    QCOMPARE(control<QLabel>(window, "briefLabel")->text(), u"ТЗ: файл "_qs + briefFile);
    QCOMPARE(control<QLabel>(window, "scoreLabel")->text(), u"Оценка: 73 из 100"_qs);
    QTableWidget *words = control<QTableWidget>(window, "wordsTable");
    QCOMPARE(words->item(0, 0)->text(), u"окно"_qs);
    QCOMPARE(words->item(0, 2)->text(), u"2–4"_qs);
    QCOMPARE(words->item(0, 4)->text(), u"много"_qs);
    QCOMPARE(words->item(2, 4)->text(), u"мало"_qs);
    QCOMPARE(words->item(1, 4)->text(), u"в норме"_qs);
    // Returns the background at a column of a line, or an invalid colour where none is set. It
    // reads the formats of the block's layout, where highlighting is kept apart from the text's
    // own formats. A range covers start up to but not including start + length.
    const auto colourAt = [&](int line, int column) {
        for (const QTextLayout::FormatRange &range : box->document()->findBlockByNumber(line).layout()->formats()) {
            if (range.start <= column && column < range.start + range.length)
                return range.format.background().color();
        }
        return QColor();
    };
    // In "Как выбрать окна" the last word takes columns 12 to 15 and "выбрать" 4 to 10, counted
    // from 0, so 13 and 5 fall inside them.
    QCOMPARE(colourAt(0, 13), TextCheckWindow::stateColour(CheckState::High)); // окна: too many
    QCOMPARE(colourAt(1, 2), TextCheckWindow::stateColour(CheckState::Ok));    // Пластиковые
    QCOMPARE(colourAt(0, 5), QColor());                                        // выбрать: no word of the brief
    saveScreenshot(window, u"text-check"_qs);
    QCOMPARE(clippedCaptions(window).join(u'\n'), QString());
    QVERIFY(!control<QLabel>(window, "zonesLabel")->isVisible()); // the brief has no terms

    // A brief whose two pages both put "монтажная пена" in their title and headings: the text's
    // title and headings lack it, and the window says so.
    BriefData withTerms = handBrief();
    withTerms.terms = {{u"монтажная пена"_qs, 2, 2, 1.0, 1, 1, 2, 2, 0}};
    const QString termsFile = dirs.program(u"terms.json"_qs);
    writeBytes(termsFile, briefJson(withTerms));
    // The pages file has to be in place before the brief is opened. Two pages are listed, and the
    // term's counts in titles and headings are both 2, well over half.
    writeBytes(briefPagesPath(termsFile),
               pagesJson({{u"https://a.example/"_qs, {1}}, {u"https://b.example/"_qs, {2}}}));
    Dialogs::setNextFileName(termsFile);
    QTest::mouseClick(control<QPushButton>(window, "openBriefButton"), Qt::LeftButton);
    QCOMPARE(control<QLabel>(window, "zonesLabel")->text(),
             u"Нет в заголовке текста (у половины конкурентов есть в title): монтажная пена\n"
             "Нет в подзаголовках (у половины конкурентов есть в h2–h3): монтажная пена"_qs);
    QVERIFY(control<QLabel>(window, "zonesLabel")->isVisible());
    QCOMPARE(clippedCaptions(window).join(u'\n'), QString());
    saveScreenshot(window, u"text-check-zones"_qs);
    // The dialog lists the briefs of tz/, not their pages files.
    QDir(dirs.program()).mkdir(u"tz"_qs);
    writeBytes(dirs.program(u"tz/пластиковые окна.json"_qs), briefJson(handBrief()));
    writeBytes(dirs.program(u"tz/пластиковые окна.pages.json"_qs), pagesJson({}));
    // Remembers how many dialogs have been shown, so that the one opened next can be picked out
    // without clearing the record.
    const qsizetype before = Dialogs::shown().size();
    Dialogs::setNextFileName(briefFile); // the hand brief again, for what follows
    QTest::mouseClick(control<QPushButton>(window, "openBriefButton"), Qt::LeftButton);
    // The folder tz now exists and is where the dialog starts. The first filter names the brief
    // alone, with ? in place of the space, and so keeps its .pages.json neighbour out of the list.
    QCOMPARE(Dialogs::shown().mid(before).first(),
             u"open: ТЗ в данных|пластиковые?окна.json|Все .json|*.json | "_qs + dirs.program(u"tz"_qs));

    // A damaged file keeps the text; a good one takes its place.
    writeBytes(dirs.work(u"cut.docx"_qs), "PK\x03\x04 cut");
    Dialogs::clearShown();
    Dialogs::setNextFileName(dirs.work(u"cut.docx"_qs));
    QTest::mouseClick(control<QPushButton>(window, "openTextButton"), Qt::LeftButton);
    // The record was cleared just before, so the two entries are the open dialog and the error
    // message after it.
    QCOMPARE(Dialogs::shown().size(), 2);
    QVERIFY2(Dialogs::shown().last().startsWith(u"error: Не удалось прочитать документ"_qs),
             qPrintable(Dialogs::shown().last()));
    QCOMPARE(box->toPlainText(), text);
    writeZip(dirs.work(u"text.odt"_qs), {{"content.xml", odtBody}});
    Dialogs::setNextFileName(dirs.work(u"text.odt"_qs));
    QTest::mouseClick(control<QPushButton>(window, "openTextButton"), Qt::LeftButton);
    QCOMPARE(box->toPlainText(), (documentText + QStringList{u"Цены  ниже"_qs}).join(u'\n'));

    // The report: the command line's lines, in UTF-8.
    box->setPlainText(text);
    Dialogs::setNextFileName(dirs.work(u"report.txt"_qs));
    // There is no wait after setPlainText(), so the report is asked for before the typing pause is
    // over. It must still describe the new text: the 73 below belongs to text and not to the
    // document opened before.
    QTest::mouseClick(control<QPushButton>(window, "saveReportButton"), Qt::LeftButton);
    const QStringList report = readTextFile(dirs.work(u"report.txt"_qs)).lines;
    QCOMPARE(report.first(), u"Проверка текста по ТЗ: файл "_qs + briefFile);
    QCOMPARE(report[1], u"Оценка: 73 из 100"_qs);

    // Back to the windows' brief.
    QTest::mouseClick(control<QPushButton>(window, "windowsBriefButton"), Qt::LeftButton);
    QCOMPARE(control<QLabel>(window, "briefLabel")->text(), u"ТЗ: из окон программы, «пластиковые окна»"_qs);
}

// Supplies main() with the application object that the window test needs. The moc file has to be
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TextCheckTest)
#include "tst_textcheck.moc"
