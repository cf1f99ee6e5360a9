// What an editor checks besides the brief: sentences and readability,
// uniqueness against the brief's pages, style words, how the keys are
// spread; each on a text counted by hand.
#include "brief/briefdata.h"
#include "check/checkreport.h"
#include "check/textcheck.h"
#include "morphology/morphology.h"
#include "query/analysis.h"
#include "seams/dialogs.h"
#include "settings/folders.h"
#include "testsupport.h"
#include "testwindows.h"
#include "text/sentences.h"
#include "text/shingles.h"
#include "text/words.h"
#include "web/pages.h"
#include "windowcheck.h"
#include "windows/createforms.h"
#include "windows/textcheckwindow.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolTip>

namespace {

const QString dictionary = QStringLiteral(LORVANE_PROGRAM_DIR "/morphology");

// Cuts the text by start and length, so a comparison of these strings checks both ends of each
// span.
QStringList sentenceTexts(const QString &text)
{
    QStringList texts;
    for (const TextSpan &span : sentencesOf(text))
        texts << text.mid(span.start, span.length);
    return texts;
}

// A sentence of `count` words of one syllable each: "Кот кот … кот."
QString sentence(int count)
{
    // The first word is written out and the others repeated, so sentence(25) is "Кот", 24 times "
    // кот" and the full stop. A count below 1 would still give one word.
    return u"Кот"_qs + QString(u" кот"_qs).repeated(count - 1) + u"."_qs;
}

// Keeps the order of the check's marks, which the tests compare.
QList<TextMark> marksOf(const TextCheck &check, MarkKind kind)
{
    QList<TextMark> marks;
    for (const TextMark &mark : check.marks) {
        if (mark.kind == kind)
            marks << mark;
    }
    return marks;
}

} // namespace

class EditorCheckTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void sentences_data();
    void sentences();
    void editableAbbreviations();
    void readabilityCountedByHand();
    void longSentencesAndParagraphs_data();
    void longSentencesAndParagraphs();
    void uniquenessOfATextCopyingFromOnePage();
    void briefWithoutPages();
    void noFalseFigures_data();
    void noFalseFigures();
    void pagesOfABriefOnDisk();
    void styleEntries();
    void styleEntriesByPartOfSpeech();
    void keysSpread_data();
    void keysSpread();
    void reportAndJson();
    void window();

private:
    // One dictionary serves all the tests. The checkers are built on it, so it has to outlive
    // them, which a member of the test object does.
    std::unique_ptr<Morphology> m_morphology;
};

// Qt Test calls this once before the first test. Loading here spares a load for each row.
void EditorCheckTest::initTestCase()
{
    m_morphology = std::make_unique<Morphology>(dictionary);
}

// Rows of a text and the sentences it must be cut into. Most of them turn on one question: does a
// full stop after a short word end the sentence or belong to an abbreviation?
void EditorCheckTest::sentences_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("sentences");
    QTest::newRow("full stop and exclamation")
        << u"Окна служат долго. Их ставят летом!"_qs << QStringList{u"Окна служат долго."_qs, u"Их ставят летом!"_qs};
    // A single capital with a full stop is an initial, so neither "А." nor "С." ends anything,
    // though a capital follows each.
    QTest::newRow("initials") << u"Писал А. С. Пушкин. Читали все."_qs
                              << QStringList{u"Писал А. С. Пушкин."_qs, u"Читали все."_qs};
    // This row and the next differ in what follows "т. д.": a capital letter starts a new
    // sentence, a small one continues the old.
    QTest::newRow("и т. д. before a capital ends one")
        << u"Окна, двери и т. д. Потом монтаж."_qs << QStringList{u"Окна, двери и т. д."_qs, u"Потом монтаж."_qs};
    QTest::newRow("и т. д. before a small letter goes on")
        << u"Окна, двери и т. д. и т. п. в одном месте."_qs
        << QStringList{u"Окна, двери и т. д. и т. п. в одном месте."_qs};
    // These abbreviations stand before a name or between words. "г. Москва" goes on although a
    // capital follows, because here "г." introduces the name.
    QTest::newRow("abbreviations inside a sentence")
        << u"В г. Москва и ул. Ленина, им. Гагарина, 5 руб. за штуку. Конец."_qs
        << QStringList{u"В г. Москва и ул. Ленина, им. Гагарина, 5 руб. за штуку."_qs, u"Конец."_qs};
    // An abbreviation that ends a number phrase ends the sentence before a capital letter.
    for (const QString &amount : {u"9900 руб."_qs, u"70 см."_qs, u"2005 г."_qs, u"5 тыс."_qs, u"2 ч."_qs, u"10 шт."_qs,
                                  u"3 мм."_qs, u"XX в."_qs}) {
        QTest::addRow("%s, then a capital", qPrintable(amount))
            << u"Окно стоит "_qs + amount + u" Замер бесплатный."_qs
            << QStringList{u"Окно стоит "_qs + amount, u"Замер бесплатный."_qs};
    }
    // "д." and "кв." wait for the number after them. The full stop behind the 3 belongs to no
    // abbreviation and ends the sentence.
    QTest::newRow("an address is one sentence")
        << u"Ул. Ленина, д. 5, кв. 3. Приезжайте."_qs << QStringList{u"Ул. Ленина, д. 5, кв. 3."_qs, u"Приезжайте."_qs};
    // "янв." is followed by a number and goes on; "г." closes the date and a capital follows, so
    // it ends the sentence.
    QTest::newRow("a date is one sentence")
        << u"Скидка до 1 янв. 2025 г. Звоните."_qs << QStringList{u"Скидка до 1 янв. 2025 г."_qs, u"Звоните."_qs};
    QTest::newRow("a figure and a page") << u"См. рис. 3 на с. 25. Там всё."_qs
                                         << QStringList{u"См. рис. 3 на с. 25."_qs, u"Там всё."_qs};
    // The counterpart of "2005 г." above: with no number in front, "г." before a capital is a city
    // and does not end the sentence.
    QTest::newRow("a city, not a year") << u"Монтаж в г. Тверь и в г. Клин. Звоните."_qs
                                        << QStringList{u"Монтаж в г. Тверь и в г. Клин."_qs, u"Звоните."_qs};
    QTest::newRow("и др. before a capital")
        << u"Окна, двери и др. Всё в наличии."_qs << QStringList{u"Окна, двери и др."_qs, u"Всё в наличии."_qs};
    QTest::newRow("a number phrase going on") << u"Стоит 9900 руб. за окно и 500 руб. за монтаж."_qs
                                              << QStringList{u"Стоит 9900 руб. за окно и 500 руб. за монтаж."_qs};
    // Four closings in a row, each a number with its unit before a capital, so one wrong decision
    // would join two sentences.
    QTest::newRow("four price sentences") << u"Окно 9900 руб. Монтаж 2 ч. Откос 70 см. Гарантия с 2005 г. Звоните."_qs
                                          << QStringList{u"Окно 9900 руб."_qs, u"Монтаж 2 ч."_qs, u"Откос 70 см."_qs,
                                                         u"Гарантия с 2005 г."_qs, u"Звоните."_qs};
    // The points inside 3.5 and okna.ru have no space after them and cut nothing. The
    // one-character ellipsis ends a sentence as a full stop does.
    QTest::newRow("numbers and addresses") << u"Версия 3.5 вышла. Сайт okna.ru открыт…"_qs
                                           << QStringList{u"Версия 3.5 вышла."_qs, u"Сайт okna.ru открыт…"_qs};
    // A run of marks is one end and stays whole: "Где?!" is not cut between its two marks.
    QTest::newRow("runs of marks") << u"Что? Где?! Когда... Вот."_qs
                                   << QStringList{u"Что?"_qs, u"Где?!"_qs, u"Когда..."_qs, u"Вот."_qs};
    // A line end closes a sentence even without a full stop, as headings need, and an empty line
    // adds no empty sentence.
    QTest::newRow("line ends") << u"Заголовок\nПервая строка\n\nВторая."_qs
                               << QStringList{u"Заголовок"_qs, u"Первая строка"_qs, u"Вторая."_qs};
    // The closing quote and bracket belong to the sentence they close, not to the start of the
    // next.
    QTest::newRow("closing quotes and brackets stay")
        << u"Он сказал: «Окна служат долго.» (Так и есть.) Конец."_qs
        << QStringList{u"Он сказал: «Окна служат долго.»"_qs, u"(Так и есть.)"_qs, u"Конец."_qs};
    // A line of stars or a lone dash holds no word and is left out instead of being counted.
    QTest::newRow("no word, no sentence") << u"***\n— \nТекст."_qs << QStringList{u"Текст."_qs};
}

void EditorCheckTest::sentences()
{
    QFETCH(QString, text);
    QFETCH(QStringList, sentences);
    QCOMPARE(sentenceTexts(text), sentences);
}

// Cuts one text by a list made here and by the built-in one. The two cuts must differ only at
// "арт.".
void EditorCheckTest::editableAbbreviations()
{
    // A line of the list: "арт." stands before a number; the shipped "руб." is no more listed.
    const Abbreviations list = Abbreviations::fromLines(
        {u"# как записано"_qs, u"арт.\tперед"_qs, u"т. д.\tпосле"_qs, u"без вида"_qs, QString()});
    // By the list made here "арт." goes on to its number, "руб." ends as an ordinary word before a
    // capital, and "т. д." ends because "Всё" follows. That makes three sentences.
    const QString text = u"Окно арт. 55 за 9900 руб. Монтаж и т. д. Всё."_qs;
    QList<TextSpan> spans = sentencesOf(text, list);
    QCOMPARE(spans.size(), 3);
    QCOMPARE(text.mid(spans[0].start, spans[0].length), u"Окно арт. 55 за 9900 руб."_qs);
    QCOMPARE(text.mid(spans[1].start, spans[1].length), u"Монтаж и т. д."_qs);
    spans = sentencesOf(text);
    // Without "арт." in the list its full stop ends a sentence, so the cuts are "Окно арт.", "55
    // за 9900 руб.", "Монтаж и т. д." and "Всё."
    QCOMPARE(spans.size(), 4); // the shipped list knows no "арт."
}

void EditorCheckTest::readabilityCountedByHand()
{
    // 6 words in 2 sentences; syllables: Окна 2, служат 2, долго 2, Их 1, ставят 2, летом 2 = 11.
    // 206.835 − 1.3 × 3 − 60.1 × 11/6 = 92.7516…
    TextChecker checker(*m_morphology);
    const TextCheck check = checker.check(u"Окна служат долго. Их ставят летом."_qs, BriefData());
    QCOMPARE(check.readability.sentences, 2);
    // Compared within a tiny margin, as the order of floating-point steps may differ. 60.1 × 11 is
    // worked out first, so 11/6 is not cut to a whole number.
    QVERIFY(qAbs(*check.readability.flesch - (206.835 - 1.3 * 3 - 60.1 * 11 / 6)) < 1e-9);
    QCOMPARE(readabilityLine(check.readability),
             u"Читаемость: индекс Флеша 92,8 (очень легко); предложений: 2, длиннее 25 слов: 0; абзацев длиннее "
             "150 слов: 0"_qs);
    // A text without words has no index at all. An empty value is not the same as 0, and nothing
    // is divided by a count of zero.
    QVERIFY(!checker.check(u"— …"_qs, BriefData()).readability.flesch);
}

// The limits themselves are still allowed: 25 words in a sentence and 150 in a paragraph are fine,
// one more is long. Each limit has a row on either side.
void EditorCheckTest::longSentencesAndParagraphs_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("longSentences");
    QTest::addColumn<int>("longParagraphs");
    QTest::newRow("25 words") << sentence(25) << 0 << 0;
    QTest::newRow("26 words") << sentence(26) << 1 << 0;
    // 150 words in six sentences of 25; then 151 in one paragraph.
    QTest::newRow("150 words in a paragraph") << (sentence(25) + u" "_qs).repeated(6).trimmed() << 0 << 0;
    // One word over the limit, added as a sentence of its own so that no sentence becomes long.
    QTest::newRow("151 words in a paragraph") << (sentence(25) + u" "_qs).repeated(6) + u"Кот."_qs << 0 << 1;
    // The same 151 words, but the line end puts the last one into a second paragraph, and neither
    // is too long.
    QTest::newRow("151 words in two paragraphs") << (sentence(25) + u" "_qs).repeated(6) + u"\nКот."_qs << 0 << 0;
}

void EditorCheckTest::longSentencesAndParagraphs()
{
    QFETCH(QString, text);
    QFETCH(int, longSentences);
    QFETCH(int, longParagraphs);
    TextChecker checker(*m_morphology);
    const TextCheck check = checker.check(text, BriefData());
    QCOMPARE(check.readability.longSentences, longSentences);
    QCOMPARE(check.readability.longParagraphs, longParagraphs);
    // Each long sentence counted has one mark, so the figure and the coloured places in the text
    // cannot drift apart.
    QCOMPARE(marksOf(check, MarkKind::LongSentence).size(), longSentences);
    const QList<TextMark> paragraphs = marksOf(check, MarkKind::LongParagraph);
    QCOMPARE(paragraphs.size(), longParagraphs);
    if (longParagraphs == 1)
        QCOMPARE(paragraphs.first().span, (TextSpan{0, text.size()}));
}

// A shingle is five words in a row. The text has 8 + 6 = 14 words, which makes 14 − 5 + 1 = 10
// shingles, and the copied eight give 8 − 5 + 1 = 4 of them.
void EditorCheckTest::uniquenessOfATextCopyingFromOnePage()
{
    // Eight words in a row of the first page, then six of the writer's: of the
    // text's 10 shingles the first 4 stand on the page.
    const QStringList page =
        u"мы ставим пластиковые окна в квартирах и домах по всей области с гарантией"_qs.split(u' ');
    // The capital letter and the ellipsis must not matter: shingles are built from words, and they
    // run on across the end of a sentence.
    const QString text = u"Пластиковые окна в квартирах и домах по всей… Мастер приедет завтра утром без опозданий."_qs;
    BriefData brief;
    // The second page shares no shingle with the text and is there to show a page at 0 %.
    brief.pages = {{u"https://copied.example/"_qs, shingleSet(page)},
                   {u"https://other.example/"_qs, shingleSet(u"совсем другой текст о дверях и замках"_qs.split(u' '))}};
    TextChecker checker(*m_morphology);
    const TextCheck check = checker.check(text, brief);
    QVERIFY(check.uniqueness);
    QCOMPARE(check.uniqueness->shingles, 10);
    // Six of the ten shingles stand on no page, so 60 % is the text's own.
    QCOMPARE(check.uniqueness->percent, 60);
    QCOMPARE(check.uniqueness->pages.size(), 2);
    QCOMPARE(check.uniqueness->pages[0].percent, 40);
    QCOMPARE(check.uniqueness->pages[1].percent, 0);
    const QList<TextMark> copied = marksOf(check, MarkKind::Copied);
    QCOMPARE(copied.size(), 1);
    // The four overlapping shingles become one mark, which ends with the last copied word and
    // leaves the ellipsis out.
    QCOMPARE(text.mid(copied.first().span.start, copied.first().span.length),
             u"Пластиковые окна в квартирах и домах по всей"_qs);
    QCOMPARE(copied.first().note, u"https://copied.example/"_qs);
    // The page at 0 % is counted but gets no line of its own.
    QCOMPARE(uniquenessLines(check),
             (QStringList{u"Уникальность относительно конкурентов: 60 %"_qs, u"  https://copied.example/ — 40 %"_qs}));
}

// With no pages to compare against there is no figure. Showing 100 % would praise a text nobody
// compared, so the line says why it is missing.
void EditorCheckTest::briefWithoutPages()
{
    TextChecker checker(*m_morphology);
    const TextCheck check = checker.check(u"Пластиковые окна в квартирах и домах по всей области."_qs, BriefData());
    QVERIFY(!check.uniqueness);
    QCOMPARE(uniquenessLines(check),
             QStringList{u"Уникальность относительно конкурентов: — (в ТЗ нет страниц конкурентов)"_qs});
    QVERIFY(marksOf(check, MarkKind::Copied).isEmpty());
}

// Texts at the edge of what can be measured. Four words hold no shingle of five, so uniqueness has
// no figure, while five words hold exactly one.
void EditorCheckTest::noFalseFigures_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("uniqueness");
    QTest::addColumn<QString>("readability");
    QTest::newRow("empty") << QString() << u"Уникальность относительно конкурентов: — (в тексте меньше 5 слов)"_qs
                           << u"Читаемость: — (в тексте нет предложений)"_qs;
    QTest::newRow("four words") << u"Пластиковые окна от завода."_qs
                                << u"Уникальность относительно конкурентов: — (в тексте меньше 5 слов)"_qs
                                << u"Читаемость: индекс Флеша"_qs;
    // The single shingle is not on the page, so 100 % is a true figure here.
    QTest::newRow("five words") << u"Пластиковые окна прямо от завода."_qs
                                << u"Уникальность относительно конкурентов: 100 %"_qs << u"Читаемость: индекс Флеша"_qs;
}

void EditorCheckTest::noFalseFigures()
{
    QFETCH(QString, text);
    QFETCH(QString, uniqueness);
    QFETCH(QString, readability);
    BriefData brief;
    brief.pages = {
        {u"https://other.example/"_qs, shingleSet(analyserWords(u"Совсем другой текст о дверях и замках"_qs))}};
    TextChecker checker(*m_morphology);
    const TextCheck check = checker.check(text, brief);
    // Only the first line is the total; the lines after it would belong to single pages.
    QCOMPARE(uniquenessLines(check).first(), uniqueness);
    QVERIFY2(readabilityLine(check.readability).startsWith(readability),
             qPrintable(readabilityLine(check.readability)));
    // A missing figure is written as null. A key left out altogether would read back as undefined
    // and fail this comparison.
    if (!check.uniqueness)
        QCOMPARE(QJsonDocument::fromJson(reportJson(check)).object().value(u"uniqueness"_qs), QJsonValue());
}

// Follows the pages from the analysis through the files beside the brief and back into a check,
// then tries the wrong file, a damaged one and none.
void EditorCheckTest::pagesOfABriefOnDisk()
{
    // A brief made from pages keeps their shingles beside it; read back, the check finds them.
    TempFolders dirs;
    QDir(dirs.program()).mkdir(u"tz"_qs);
    const QString page = u"<p>Мы ставим пластиковые окна в квартирах и домах по всей области с гарантией.</p>"_qs;
    // The second page holds nothing but a menu, which is not counted as text, so it has no
    // shingles to keep.
    const CompetitorAnalysis analysis = analysePages(
        {Page{u"https://copied.example/"_qs, true, readPage(page.toUtf8(), "text/html; charset=utf-8"), QString()},
         Page{u"https://empty.example/"_qs, true, readPage("<nav>меню</nav>", "text/html"), QString()}},
        *m_morphology);
    BriefContent content;
    content.title = u"окна"_qs;
    writeBriefData(u"окна"_qs, briefData(content, u"окна"_qs, analysis, {}));
    const BriefData brief = readBriefFile(briefDataPath(u"окна"_qs));
    QCOMPARE(brief.pages.size(), 1); // the page with text only
    QCOMPARE(brief.pages.first().url, u"https://copied.example/"_qs);
    // The shingles read back must equal those computed from the page, or the check would compare
    // against something else than the page.
    QCOMPARE(brief.pages.first().shingles, pageShingles(analysis.pages.first()));
    TextChecker checker(*m_morphology);
    // Six words make two shingles and both stand on the page, so nothing is the text's own.
    QCOMPARE(checker.check(u"Мы ставим пластиковые окна в квартирах."_qs, brief).uniqueness->percent, 0);

    // The pages file is no brief: it is refused, naming the file to open.
    const QString pagesPath = briefPagesPath(briefDataPath(u"окна"_qs));
    // Both files are JSON and lie side by side, so it is easy to pick the wrong one. The message
    // therefore names the right one.
    QCOMPARE(errorOf([&] { readBriefFile(pagesPath); }),
             QDir::toNativeSeparators(pagesPath) + u" — страницы конкурентов ТЗ, а не ТЗ: откройте «окна.json»"_qs);

    // A damaged pages file is told; none at all is a brief without pages.
    writeBytes(briefPagesPath(briefDataPath(u"окна"_qs)), "{\"pages\": [{\"url\": \"x\", \"shingles\": \"AAA\"}]}");
    QVERIFY(errorOf([&] { readBriefFile(briefDataPath(u"окна"_qs)); }).startsWith(u"Страницы ТЗ"_qs));
    // From here on the brief itself is unchanged and only its companion is gone, which is allowed
    // and raises no error.
    QFile::remove(briefPagesPath(briefDataPath(u"окна"_qs)));
    QVERIFY(readBriefFile(briefDataPath(u"окна"_qs)).pages.isEmpty());
}

// An entry of the list is matched by its word and part of speech, not by its letters alone. The
// look-alikes in the text must not be counted.
void EditorCheckTest::styleEntriesByPartOfSpeech()
{
    // By hand: "данный" the adjective beside its noun (Данный вопрос, данном случае), not the
    // noun "данные" of "данные клиентов"; "спешите" the imperative (Спешите), not "спешил"
    // nor "не спеша"; "осуществлять" any form of the verb (осуществляем, осуществлял).
    const QString text = u"Данные клиентов хранятся. Данный вопрос важен. В данном случае всё просто. Он спешил "
                         "и шёл не спеша. Спешите купить! Мы осуществляем монтаж, он осуществлял замер."_qs;
    TextChecker checker(*m_morphology);
    const TextCheck check =
        checker.check(text, BriefData(), QStringList{u"данный"_qs, u"спешите"_qs, u"осуществлять"_qs});
    QStringList hits;
    // Each hit is turned into "entry count", so a wrong number shows up in the comparison as
    // clearly as a wrong entry.
    for (const StyleHit &hit : *check.style)
        hits << u"%1 %2"_qs.arg(hit.entry).arg(hit.count);
    // Sorted, because this test is about the counts and not about the order of the hits.
    hits.sort();
    QCOMPARE(hits, (QStringList{u"данный 2"_qs, u"осуществлять 2"_qs, u"спешите 1"_qs}));
}

// Reads the list from the working folder, checks a text with it and looks at the hits, the marks
// and the line in the report, then does it again without the file.
void EditorCheckTest::styleEntries()
{
    // является (является, являемся), в рамках (в рамках), широкий ассортимент (широкого ассортимента).
    TempFolders dirs;
    // The mark at the start, the comment line and the empty line must all vanish, which leaves
    // four entries.
    writeBytes(dirs.work(u"stil.txt"_qs), "\xEF\xBB\xBF# канцелярит\r\nявляется\r\n\r\nв рамках\r\n"
                                          "широкий ассортимент\r\nуникальный\r\n");
    const std::optional<QStringList> style = readStyleList();
    QCOMPARE(style, (QStringList{u"является"_qs, u"в рамках"_qs, u"широкий ассортимент"_qs, u"уникальный"_qs}));
    const QString text =
        u"Компания является лидером. В рамках проекта мы являемся партнёром. Широкого ассортимента нет."_qs;
    TextChecker checker(*m_morphology);
    const TextCheck check = checker.check(text, BriefData(), style);
    QVERIFY(check.style);
    // Three hits for four entries: "уникальный" does not occur in the text and is left out instead
    // of being listed with 0.
    QCOMPARE(check.style->size(), 3);
    QCOMPARE(check.style->at(0).entry, u"является"_qs);
    QCOMPARE(check.style->at(0).count, 2);
    QCOMPARE(check.style->at(1).entry, u"в рамках"_qs);
    QCOMPARE(check.style->at(2).entry, u"широкий ассортимент"_qs);
    QStringList marked;
    for (const TextMark &mark : marksOf(check, MarkKind::Style))
        marked << text.mid(mark.span.start, mark.span.length);
    // The marks follow the text while the hits follow the list, so "В рамках" stands here between
    // the two forms of "является".
    QCOMPARE(marked, (QStringList{u"является"_qs, u"В рамках"_qs, u"являемся"_qs, u"Широкого ассортимента"_qs}));
    QCOMPARE(styleLine(check.style), u"Стиль (stil.txt): является — 2, в рамках — 1, широкий ассортимент — 1"_qs);

    QFile::remove(dirs.work(u"stil.txt"_qs));
    // No file is an empty optional, which the report tells apart from a list that found nothing.
    QVERIFY(!readStyleList());
    QCOMPARE(styleLine(checker.check(text, BriefData(), readStyleList()).style),
             u"Стиль: нет файла stil.txt в рабочей папке"_qs);
}

// The key is found in any form: "пластиковом окне" in the fifth sentence counts as "пластиковые
// окна". The longest stretch without it is sentences 3 and 4, and 2 of 5 is 40 %.
void EditorCheckTest::keysSpread_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    // Five sentences; the key in the 2nd and the 5th: none in the 1st, the 3rd and 4th.
    QTest::newRow("two keys")
        << u"Начало. Пластиковые окна хороши. Дальше. Ещё дальше. О пластиковом окне."_qs
        << u"Ключи по тексту: первый — в предложении 2 из 5; самый длинный отрезок без ключей — 2 из 5 предложений (40,0 %)"_qs;
    QTest::newRow("no key") << u"Начало. Конец."_qs << u"Ключи по тексту: ни одного ключа (предложений: 2)"_qs;
}

void EditorCheckTest::keysSpread()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    BriefData brief;
    brief.keys = {u"пластиковые окна"_qs};
    TextChecker checker(*m_morphology);
    const TextCheck check = checker.check(text, brief);
    QCOMPARE(spreadLine(check.spread, check.readability.sentences), std::optional<QString>(line));
    // The same text, but with no keys there is nothing to spread, so the value is missing and not
    // zero.
    QVERIFY(!checker.check(text, BriefData()).spread); // a brief without keys
}

// One check is written out twice, as JSON and as lines of text, and both must carry the same
// figures.
void EditorCheckTest::reportAndJson()
{
    BriefData brief;
    brief.keys = {u"пластиковые окна"_qs};
    brief.pages = {
        {u"https://copied.example/"_qs, shingleSet(u"пластиковые окна служат долго и хорошо"_qs.split(u' '))}};
    TextChecker checker(*m_morphology);
    // By hand: 6 + 3 = 9 words make 5 shingles. The page's six words make 2, and both are in the
    // text, so 40 % is copied and 60 % is its own.
    const TextCheck check =
        checker.check(u"Пластиковые окна служат долго и хорошо. Это очень важно."_qs, brief, QStringList{u"очень"_qs});
    const QJsonObject json = QJsonDocument::fromJson(reportJson(check)).object();
    QCOMPARE(json.value(u"readability"_qs).toObject().value(u"sentences"_qs).toInt(), 2);
    QCOMPARE(json.value(u"readability"_qs).toObject().value(u"long_sentences"_qs).toInt(), 0);
    QCOMPARE(json.value(u"readability"_qs).toObject().value(u"long_paragraphs"_qs).toInt(), 0);
    QVERIFY(json.value(u"readability"_qs).toObject().value(u"flesch"_qs).isDouble());
    // 5 shingles: the first 2 stand on the page.
    QCOMPARE(json.value(u"uniqueness"_qs).toObject(),
             (QJsonObject{{u"percent"_qs, 60},
                          {u"pages"_qs,
                           QJsonArray{QJsonObject{{u"url"_qs, u"https://copied.example/"_qs}, {u"percent"_qs, 40}}}}}));
    QCOMPARE(json.value(u"style"_qs).toArray(),
             (QJsonArray{QJsonObject{{u"entry"_qs, u"очень"_qs}, {u"count"_qs, 1}}}));
    // The key stands in the first of two sentences. The second has none, so the longest gap is one
    // of two, 50 %.
    QCOMPARE(json.value(u"spread"_qs).toObject(),
             (QJsonObject{{u"first_key_sentence"_qs, 1}, {u"longest_gap"_qs, 50}}));
    const QStringList lines = reportLines(check, u"x"_qs);
    QVERIFY(lines.contains(readabilityLine(check.readability)));
    QVERIFY(lines.contains(u"Уникальность относительно конкурентов: 60 %"_qs));
    QVERIFY(lines.contains(u"Стиль (stil.txt): очень — 1"_qs));
    QVERIFY(lines.contains(
        u"Ключи по тексту: первый — в предложении 1 из 2; самый длинный отрезок без ключей — 1 из 2 предложений (50,0 %)"_qs));
    // Without pages and keys, those are null.
    const QJsonObject plain = QJsonDocument::fromJson(reportJson(checker.check(u"Текст."_qs, BriefData()))).object();
    QCOMPARE(plain.value(u"uniqueness"_qs), QJsonValue(QJsonValue::Null));
    QCOMPARE(plain.value(u"spread"_qs), QJsonValue(QJsonValue::Null));
    QCOMPARE(plain.value(u"style"_qs).toArray(), QJsonArray());
}

// Drives the window as a user would: open it from the menu, load a brief, put in a text, then
// compare labels, tables, colours and the tooltip with the check itself.
void EditorCheckTest::window()
{
    TempFolders dirs;
    // The window finds the dictionary in the program folder, which is a temporary one here, so the
    // real dictionary is linked into it before the forms are made.
    QFile::link(dictionary, dirs.program(u"morphology"_qs));
    QDir(dirs.program()).mkdir(u"tz"_qs);
    writeBytes(dirs.work(u"stil.txt"_qs), "\xEF\xBB\xBFв рамках\r\n");
    BriefData made;
    made.keys = {u"пластиковые окна"_qs};
    made.pages = {{u"https://copied.example/"_qs,
                   shingleSet(u"мы ставим пластиковые окна в квартирах и домах по всей области"_qs.split(u' '))}};
    // The brief has to be on disk before the button is pressed, as the window reads it from there.
    writeBriefData(u"окна"_qs, made);
    Dialogs::setScripted(true);
    createForms();
    const auto destroy = qScopeGuard(&destroyForms);
    mainUi().N1->actions().at(2)->trigger();
    auto *window = static_cast<TextCheckWindow *>(forms().textCheck);
    // The scripted file dialog takes this name when the click below opens it, so it must be set
    // first.
    Dialogs::setNextFileName(briefDataPath(u"окна"_qs));
    QTest::mouseClick(control<QPushButton>(window, "openBriefButton"), Qt::LeftButton);

    // A copied line, then a sentence of 26 words with a style entry in it.
    const QString copied = u"Пластиковые окна в квартирах и домах по всей области."_qs;
    // The line end separates the two parts even for the colours: block 0 is the copied line, block
    // 1 the long sentence.
    const QString text = copied + u"\nВ рамках замера "_qs + QString(u"кот "_qs).repeated(23) + u"кот."_qs;
    QPlainTextEdit *box = control<QPlainTextEdit>(window, "textBox");
    box->setPlainText(text);
    window->recheck();
    // The labels are compared with the lines built from the window's last check, so the window and
    // the report cannot word the same figure differently.
    QCOMPARE(control<QLabel>(window, "readabilityLabel")->text(), readabilityLine(window->lastCheck().readability));
    QVERIFY(control<QLabel>(window, "readabilityLabel")->text().contains(u"длиннее 25 слов: 1"_qs));
    QCOMPARE(control<QLabel>(window, "uniquenessLabel")->text(), uniquenessLines(window->lastCheck()).first());
    QCOMPARE(
        control<QLabel>(window, "spreadLabel")->text(),
        u"Ключи по тексту: первый — в предложении 1 из 2; самый длинный отрезок без ключей — 1 из 2 предложений (50,0 %)"_qs);
    QTableWidget *style = control<QTableWidget>(window, "styleTable");
    QCOMPARE(style->rowCount(), 1);
    QCOMPARE(style->item(0, 0)->text(), u"в рамках"_qs);
    QTableWidget *pages = control<QTableWidget>(window, "pagesTable");
    QCOMPARE(pages->item(0, 0)->text(), u"https://copied.example/"_qs);

    // The colours: the copied stretch, the long sentence, the style entry underlined over it.
    const auto formatAt = [&](int line, int column) {
        for (const QTextLayout::FormatRange &range : box->document()->findBlockByNumber(line).layout()->formats()) {
            if (range.start <= column && column < range.start + range.length)
                return range.format;
        }
        return QTextCharFormat();
    };
    QCOMPARE(formatAt(0, 3).background().color(), TextCheckWindow::markColour(MarkKind::Copied));
    // Column 20 lies beyond "В рамках замера ", which takes the first 16 columns, so only the long
    // sentence marks it.
    QCOMPARE(formatAt(1, 20).background().color(), TextCheckWindow::markColour(MarkKind::LongSentence));
    // Column 2 is the first letter of "рамках", where two marks meet. The background of the long
    // sentence and the underline of the style entry must both be there.
    QCOMPARE(formatAt(1, 2).background().color(), TextCheckWindow::markColour(MarkKind::LongSentence));
    QCOMPARE(formatAt(1, 2).underlineStyle(), QTextCharFormat::SpellCheckUnderline);
    // Column 12 is inside "замера", past the style entry, so the underline must have ended.
    QVERIFY(!formatAt(1, 12).hasProperty(QTextFormat::TextUnderlineStyle));

    // Over the copied stretch, the page's address.
    showWindow(window);
    // The window is shown first so that the text has its place on the screen. The cursor's
    // rectangle lies at the very edge of the first letter, and 8 pixels to the right the point is
    // inside the copied stretch.
    const QPoint point = box->cursorRect(QTextCursor(box->document()->findBlockByNumber(0))).center() + QPoint(8, 0);
    // The event goes to the viewport, since the point is measured in its coordinates.
    QHelpEvent help(QEvent::ToolTip, point, box->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(box->viewport(), &help);
    // Tried repeatedly, so a tooltip that appears a moment later still passes.
    QTRY_VERIFY(QToolTip::text().contains(u"https://copied.example/"_qs));
    // Compared as text, so a failure prints which captions do not fit.
    QCOMPARE(clippedCaptions(window).join(u'\n'), QString());
    saveScreenshot(window, u"editor-check"_qs);
}

QTEST_MAIN(EditorCheckTest)
#include "tst_editorcheck.moc"
